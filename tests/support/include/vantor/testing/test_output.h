#pragma once
// Per-test output folders: build/<config>/test-output/<Suite>.<Test>/, emptied when first asked
// for in a run, so the files a test wrote stay there for a person or another tool to open. A run
// holds its folder (a lock on a file in the `.locks` folder beside it) until it ends; a run that
// finds a test's folder held by another one still running uses `<Suite>.<Test>-run2/` (or -run3,
// ...) instead, so that two runs of a suite at once never share or empty each other's files.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

// The current test's output folder, created empty on the first call within the test (within the
// process: a test repeated in one process keeps one folder).
std::filesystem::path test_output_dir();

// The whole contents of a file (the test fails through ADD_FAILURE if it cannot be read).
std::vector<unsigned char> read_file(const std::filesystem::path& path);

// The whole contents of a file as text (the test fails through ADD_FAILURE if it cannot be read).
std::string read_text(const std::filesystem::path& path);

// The permission bits of the file at `path` (links followed) in octal, as "0644"; "missing" when
// it cannot be looked at.
std::string permission_text(const std::filesystem::path& path);

// The owner and group of the file at `path` (links followed) as numeric ids, as "1000:1000";
// "missing" when it cannot be looked at.
std::string owner_text(const std::filesystem::path& path);

// The folder of the committed test data (tests/data in the source tree).
std::filesystem::path test_data_dir();

// Runs `argv` (no shell) and returns its exit status and everything it printed to stdout and
// stderr; used to ask outside tools (pngcheck, python3, tiffinfo) about written files.
struct CommandResult {
  int status = -1;
  std::string output;
  bool timed_out = false;  // ended (with its process group) when the deadline passed
};
CommandResult run_command(const std::vector<std::string>& argv);
// How long an outside tool (xdotool, import, xclip) may take before a test calls it hung.
inline constexpr std::chrono::seconds TOOL_TIMEOUT{60};
// The same with a deadline only a hung command reaches: past it the command and everything it
// started are killed, and the result has status -1 and `timed_out`.
CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

}  // namespace vantor::testing
