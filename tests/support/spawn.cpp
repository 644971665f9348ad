#include "spawn.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::testing::detail {

pid_t spawn(char* const* argv, const SpawnOptions& options) {
  // Closed by a successful exec; a failed one writes a byte first.
  int exec_check[2] = {-1, -1};
  if (options.report_exec_failure && ::pipe2(exec_check, O_CLOEXEC) != 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (exec_check[1] >= 0) ::close(exec_check[1]);
    if (pid < 0) {
      if (exec_check[0] >= 0) ::close(exec_check[0]);
      return -1;
    }
    // Also here, so that the group exists whichever side runs first.
    ::setpgid(pid, pid);
    if (exec_check[0] < 0) return pid;
    char failed = 0;
    ssize_t n;
    while ((n = ::read(exec_check[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    ::close(exec_check[0]);
    if (n == 0) return pid;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  // The child: only async-signal-safe calls from here on.
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The test process may have died between the fork and the line above: then nobody would
  // end this child any more.
  if (::getppid() != parent) ::_exit(127);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal)
    if (::sigismember(&options.ignored_signals, signal) == 1) ::signal(signal, SIG_IGN);
  if (options.output_fd >= 0) {
    ::dup2(options.output_fd, 1);
    ::dup2(options.output_fd, 2);
  }
  if (options.inherit_fd >= 0) ::fcntl(options.inherit_fd, F_SETFD, 0);
  if (options.envp)
    ::execvpe(argv[0], argv, options.envp);
  else
    ::execvp(argv[0], argv);
  if (exec_check[1] >= 0) {
    const char failed = 1;
    (void)!::write(exec_check[1], &failed, 1);
  }
  ::_exit(127);
}

void kill_group_and_reap(pid_t pid) {
  if (pid <= 0) return;
  // The unreaped child still holds its group's id, so the id cannot name another group yet.
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace vantor::testing::detail
