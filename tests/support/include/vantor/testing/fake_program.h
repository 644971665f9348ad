#pragma once
// Fake helper programs for the tests: a script named like the real one (zenity, xdg-open) in a
// folder put first on PATH. It writes its argument vector, NUL-separated, to a record file
// and prints an answer file, then ends with a chosen status; all three are set by the test.
// Every start also adds a line to a count file.
// Held (`hold`), it instead stays until something ends it, as a dialog the user leaves open.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vantor/testing/environment.h"

namespace vantor::testing {

class FakeProgram {
 public:
  // Installs the fake `name` in `dir`/bin and puts that folder first on PATH (restored later).
  FakeProgram(const std::filesystem::path& dir, const std::string& name, EnvGuard& env)
      : record_(dir / (name + ".args")), answer_(dir / (name + ".answer")), status_(dir / (name + ".status")),
        hold_(dir / (name + ".hold")), pid_(dir / (name + ".pid")), runs_(dir / (name + ".runs")) {
    auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    auto script = bin / name;
    std::ofstream out(script);
    // The fake quotes every expansion: nothing it records or prints is ever run.
    out << "#!/bin/sh\n"
        << "echo run >> '" << runs_.native() << "'\n"
        << "printf '%s\\0' \"$@\" > '" << record_.native() << ".tmp'\n"
        << "mv '" << record_.native() << ".tmp' '" << record_.native() << "'\n"
        // Held: the script becomes a long sleep under its own process id, which it tells first.
        << "if [ -f '" << hold_.native() << "' ]; then\n"
        << "  echo $$ > '" << pid_.native() << ".tmp'\n"
        << "  mv '" << pid_.native() << ".tmp' '" << pid_.native() << "'\n"
        << "  exec sleep " << HELD_SECONDS << "\n"
        << "fi\n"
        << "[ -f '" << answer_.native() << "' ] && cat '" << answer_.native() << "'\n"
        << "[ -f '" << status_.native() << "' ] && exit \"$(cat '" << status_.native() << "')\"\n"
        << "exit 0\n";
    out.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    env.set("PATH", bin.native() + ":" + (path ? path : "/usr/bin:/bin"));
  }
  // Ends a held fake that is still there (the program under test did not end it).
  ~FakeProgram() {
    if (auto pid = held_process()) ::kill(*pid, SIGKILL);
  }
  FakeProgram(const FakeProgram&) = delete;
  FakeProgram& operator=(const FakeProgram&) = delete;

  // From now on the fake, once it has recorded its arguments, prints nothing and stays until it
  // is ended.
  void hold() { std::ofstream(hold_) << "hold"; }
  // The process id of the held fake once it has become its sleep (it tells its id a moment
  // before); waits up to `wait` for that.
  std::optional<pid_t> held_process(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const {
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      pid_t pid = 0;
      if ((std::ifstream(pid_) >> pid) && pid > 0 && held_process_runs(pid)) return pid;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Whether the held fake `pid` still runs (a process of that id that is its sleep).
  static bool held_process_runs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return cmdline == std::string("sleep\0", 6) + std::to_string(HELD_SECONDS) + std::string(1, '\0');
  }

  // What the fake prints to its standard output, and its exit status.
  void answer(const std::string& text, int status = 0) {
    std::ofstream(answer_, std::ios::binary) << text;
    std::ofstream(status_) << status;
  }
  // Whether the fake has run.
  bool ran() const { return std::filesystem::exists(record_); }
  // How many times the fake has been started.
  int runs() const {
    std::ifstream in(runs_);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }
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
  // Long enough for any test, short enough that a fake nothing ended does not stay for days.
  static constexpr int HELD_SECONDS = 3600;
  std::filesystem::path record_, answer_, status_, hold_, pid_, runs_;
};

}  // namespace vantor::testing
