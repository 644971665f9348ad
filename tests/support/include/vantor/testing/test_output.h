#pragma once
// Per-test output folders: build/test-output/<Suite>.<Test>/, emptied when first asked for in a
// run, so the files a test wrote stay there for a person or another tool to open.

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

// The current test's output folder, created empty on the first call within the test.
std::filesystem::path test_output_dir();

// The whole contents of a file (the test fails through ADD_FAILURE if it cannot be read).
std::vector<unsigned char> read_file(const std::filesystem::path& path);

// The whole contents of a file as text (the test fails through ADD_FAILURE if it cannot be read).
std::string read_text(const std::filesystem::path& path);

// The folder of the committed test data (tests/data in the source tree).
std::filesystem::path test_data_dir();

// Runs `argv` (no shell) and returns its exit status and everything it printed to stdout and
// stderr; used to ask outside tools (pngcheck, python3, tiffinfo) about written files.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult run_command(const std::vector<std::string>& argv);

}  // namespace vantor::testing
