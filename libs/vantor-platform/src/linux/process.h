#pragma once
// Starting helper programs (xdg-open, zenity) with an argument vector, never through a shell,
// and the registry of the dialog processes that must not outlive the program.

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vantor/core/error.h"

namespace vantor::platform::detail {

struct SpawnOptions {
  bool capture_stdout = false;  // give the child a pipe as standard output
  bool new_session = false;     // run it in a session of its own (it outlives ours)
  bool quiet_stderr = false;    // send its standard error to /dev/null
};

struct Spawned {
  pid_t pid = -1;
  int stdout_fd = -1;  // the read end of its standard output, when captured (close-on-exec)
};

// Starts argv[0], found on PATH, with `argv` as its argument vector and this process's
// environment; standard input is /dev/null. Fails with Unavailable when the program cannot be
// found, with Io for other failures, with InvalidArgument for an empty vector.
Result<Spawned> spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

// Reads `fd` to its end (at most `limit` bytes are kept; the rest is read and dropped) and
// closes it.
std::string read_all_and_close(int fd, std::size_t limit);

// Reaps the child on a detached thread when it ends, without waiting for it here.
void reap_in_background(pid_t pid);

// Children that are ended and reaped when the program ends. A child's pid stays registered
// until it is reaped under the registry's lock, so a pid is never signalled after the system
// could have given it to another process.
class ChildRegistry {
 public:
  // The process-wide registry of dialog processes.
  static ChildRegistry& dialogs();

  // Starts a child as `spawn` does and registers it. Fails with Unavailable once `end_all` ran.
  Result<Spawned> spawn(const std::vector<std::string>& argv, const SpawnOptions& options);
  // Waits for a registered child to end and reaps it: its exit status, or nothing when it was
  // ended by a signal or by `end_all`.
  std::optional<int> wait(pid_t pid);
  // Ends every registered child (SIGTERM, SIGKILL after `grace`), reaps them, and refuses new
  // children from then on. Waiters of ended children get nothing.
  void end_all(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
  // The number of registered children.
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::set<pid_t> children_;
  bool closed_ = false;
};

}  // namespace vantor::platform::detail
