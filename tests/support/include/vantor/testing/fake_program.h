#pragma once
// Fake helper programs for the tests: a script named like the real one (zenity, xdg-open) in a
// folder put first on PATH. It writes its argument vector, NUL-separated, to a record file
// and prints an answer file, then ends with a chosen status; all three are set by the test.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vantor/testing/environment.h"

namespace vantor::testing {

class FakeProgram {
 public:
  // Installs the fake `name` in `dir`/bin and puts that folder first on PATH (restored later).
  FakeProgram(const std::filesystem::path& dir, const std::string& name, EnvGuard& env)
      : record_(dir / (name + ".args")), answer_(dir / (name + ".answer")), status_(dir / (name + ".status")) {
    auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    auto script = bin / name;
    std::ofstream out(script);
    // The fake quotes every expansion: nothing it records or prints is ever run.
    out << "#!/bin/sh\n"
        << "printf '%s\\0' \"$@\" > '" << record_.native() << ".tmp'\n"
        << "mv '" << record_.native() << ".tmp' '" << record_.native() << "'\n"
        << "[ -f '" << answer_.native() << "' ] && cat '" << answer_.native() << "'\n"
        << "[ -f '" << status_.native() << "' ] && exit \"$(cat '" << status_.native() << "')\"\n"
        << "exit 0\n";
    out.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    env.set("PATH", bin.native() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  // What the fake prints to its standard output, and its exit status.
  void answer(const std::string& text, int status = 0) {
    std::ofstream(answer_, std::ios::binary) << text;
    std::ofstream(status_) << status;
  }
  // Whether the fake has run.
  bool ran() const { return std::filesystem::exists(record_); }
  // The argument vector of its last run (without argv[0]); waits up to `wait` for the first.
  std::vector<std::string> arguments(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const {
    auto until = std::chrono::steady_clock::now() + wait;
    while (!ran() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == '\0') {
        args.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    }
    return args;
  }

 private:
  std::filesystem::path record_, answer_, status_;
};

}  // namespace vantor::testing
