#pragma once
// Starting the outside programs of the tests (the X server, the program under test, the tools
// asked about windows and files) so that none outlives the test: each child leads a process
// group of its own (so that its own children can be ended with it), and the kernel kills it
// (SIGKILL) when the thread that started it ends, also when the test process is killed.

#include <signal.h>
#include <sys/types.h>

namespace vantor::testing::detail {

// No signal.
inline sigset_t empty_signal_set() {
  sigset_t none;
  ::sigemptyset(&none);
  return none;
}

struct SpawnOptions {
  // The child's environment (NULL-terminated); null: this process's.
  char* const* envp = nullptr;
  // Where the child's standard output and error go; -1: where this process's go.
  int output_fd = -1;
  // A descriptor the child keeps open across exec (its number is in the arguments); -1: none.
  int inherit_fd = -1;
  // Signals the child starts with ignored (SIG_IGN), as `nohup` or a script's background job
  // starts a program; the others keep this process's handling (handlers fall back to the default
  // at exec).
  sigset_t ignored_signals = empty_signal_set();
  // Whether a program that cannot be started makes `spawn` fail (-1, the child reaped) rather
  // than end the child with status 127.
  bool report_exec_failure = false;
};

// Starts `argv[0]` (searched on PATH) with `argv` (NULL-terminated, built by the caller: the
// child of a process with other threads must not allocate); its process id, or -1 when it
// could not fork. A program that cannot be started ends the child with status 127.
// The kill at the starting thread's end is the kernel's parent-death signal: a child started by
// a thread that ends before the test is done with it dies then.
pid_t spawn(char* const* argv, const SpawnOptions& options);

// Ends the process group led by the unreaped child `pid` (SIGKILL), then reaps the child:
// members of the group that are still running (children the child started) end with it.
void kill_group_and_reap(pid_t pid);

// The exit status of a reaped child (128 + the signal number when a signal ended it).
int exit_status(int wait_status);

}  // namespace vantor::testing::detail
