/*
 * Starts helper programs from an argument vector with posix_spawnp, never through a shell, reads a
 * captured standard output, and reaps children. The child gets /dev/null as standard input, a
 * clean signal state, and optionally a silenced standard error or a pipe as standard output.
 * ChildRegistry calls spawn under its mutex and records each pid in a set. wait reaps a child only
 * under that same lock, so end_all never signals a pid after it has been reaped. Once end_all has
 * set closed_, later spawns fail.
 */
#include "linux/process.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantor::platform::detail {

namespace {

// Closes a descriptor when it goes, unless released.
struct Fd {
  // -1 means no descriptor is owned, and the destructor then closes nothing.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // spawn uses this to hand the pipe's read end to the caller without the destructor closing it.
  int release() { return std::exchange(fd, -1); }
};

// Copies are deleted because a copy would destroy the same attribute and action objects twice.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

Result<Spawned> spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty() || argv[0].empty()) return fail(ErrorKind::InvalidArgument, 0, "empty argument vector");
  SpawnAttributes sa;
  // The child starts with no blocked signals and the default handlers, whatever this process
  // ignores (a program that ignores SIGPIPE must not pass that on).
  sigset_t none, defaults;
  sigemptyset(&none);
  // With POSIX_SPAWN_SETSIGDEF, this full set resets every signal to its default action in the
  // child.
  sigfillset(&defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setsigmask(&sa.attr, &none);
  posix_spawnattr_setsigdefault(&sa.attr, &defaults);
  posix_spawnattr_setflags(&sa.attr, flags);
  // Descriptor 0 in the child is /dev/null, so the child never reads this process's standard
  // input.
  posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.quiet_stderr) posix_spawn_file_actions_addopen(&sa.actions, 2, "/dev/null", O_WRONLY, 0);

  // write_end is closed in this process when spawn returns, so the reader sees end of file once
  // the child closes its standard output.
  Fd read_end, write_end;
  if (options.capture_stdout) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of any other child started meanwhile.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail_io(errno, "pipe");
    read_end.fd = fds[0];
    write_end.fd = fds[1];
    // dup2 onto 1 clears close-on-exec there; both pipe ends themselves close at exec.
    posix_spawn_file_actions_adddup2(&sa.actions, write_end.fd, 1);
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes char* const[]. The strings stay owned by the caller's vector for the whole
  // call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], &sa.actions, &sa.attr, args.data(), environ);
  // A program missing from PATH or not executable counts as Unavailable, with argv[0] as the
  // context.
  if (rc == ENOENT || rc == EACCES) return fail(ErrorKind::Unavailable, 0, argv[0]);
  if (rc != 0) return fail_io(rc, argv[0]);
  // On every earlier return, both Fd objects close the pipe.
  return Spawned{pid, read_end.release()};
}

// owned closes fd on every path out.
std::string read_all_and_close(int fd, std::size_t limit) {
  Fd owned{fd};
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // EINTR is retried. End of file and any other error stop the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // With limit 10, 8 bytes kept and 4096 read, keep is min(4096, 2) = 2. After that keep is 0,
    // but reading goes on so the child never blocks on a full pipe.
    std::size_t keep = std::min(static_cast<std::size_t>(n), limit - std::min(limit, out.size()));
    out.append(buffer, keep);
  }
  return out;
}

void reap_in_background(pid_t pid) {
  // The thread blocks in waitpid until the child ends, so it does not linger as a zombie. The
  // status is discarded.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

ChildRegistry& ChildRegistry::dialogs() {
  // Never destroyed: detached dialog threads may still wait on it while the program exits.
  static ChildRegistry* const registry = new ChildRegistry;
  return *registry;
}

Result<Spawned> ChildRegistry::spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // The lock spans the closed_ check, the spawn and the insert, so end_all cannot run in between
  // and miss a new child.
  std::lock_guard lock(mutex_);
  if (closed_) return fail(ErrorKind::Unavailable, 0, "the program is ending");
  auto child = detail::spawn(argv, options);
  if (child) children_.insert(child->pid);
  return child;
}

std::optional<int> ChildRegistry::wait(pid_t pid) {
  // Wait for the end without reaping: the pid stays this child's until the registry lets go.
  siginfo_t info{};
  // This wait runs outside the lock, so end_all can take the lock while the child runs. WNOWAIT
  // leaves the child waitable.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  auto it = children_.find(pid);
  if (it == children_.end()) return std::nullopt;  // ended and reaped by end_all
  int status = 0;
  // The child has already ended, so this returns at once.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  children_.erase(it);
  // A child ended by a signal gives nullopt, like one ended by end_all.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

void ChildRegistry::end_all(std::chrono::milliseconds grace) {
  std::lock_guard lock(mutex_);
  // closed_ is set under the same lock spawn checks, so no child starts after this point.
  closed_ = true;
  // Every child gets SIGTERM first, so all of them wind down in parallel within one deadline.
  for (pid_t pid : children_) ::kill(pid, SIGTERM);
  // The deadline is shared. With a grace of 2000 ms and three children that ignore SIGTERM, the
  // whole call waits about 2 s, not 6.
  auto deadline = std::chrono::steady_clock::now() + grace;
  for (pid_t pid : children_) {
    for (;;) {
      pid_t r = ::waitpid(pid, nullptr, WNOHANG);
      // Stops when the child is reaped, or when waitpid fails with anything but EINTR (such as
      // ECHILD).
      if (r == pid || (r < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      // Polls every 5 ms until the child ends or the deadline passes.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waiters woken by their child's end then find no entry and return nullopt.
  children_.clear();
}

std::size_t ChildRegistry::size() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

}  // namespace vantor::platform::detail
