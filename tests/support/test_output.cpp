/*
 * Gives each test its own output folder under the root, and lets tests read files, describe a
 * file's permissions or owner, and run outside commands. Folder choice relies on one lock file per
 * folder, held by an open descriptor for the life of the process, so a concurrent run falls back
 * to a `-runN` folder instead. Commands start through `detail::spawn`, with stdout and stderr
 * sharing one pipe that is read until end of file or the deadline. A command past its deadline is
 * killed with its whole process group.
 */
#include "vantor/testing/test_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "spawn.h"

namespace vantor::testing {

namespace {

// Turns a gtest name into a single path component, e.g. "When/ProcessesOfATest.EndWithIt/killed"
// becomes "When_ProcessesOfATest.EndWithIt_killed".
std::string safe_component(std::string s) {
  for (char& c : s) {
    if (c == '/' || c == '\\' || c == ':' || c == ' ') c = '_';
  }
  return s;
}

}  // namespace

std::filesystem::path test_output_dir() {
  const char* env = std::getenv("VANTOR_TEST_OUTPUT_DIR");
  // The environment variable wins only when it is set and non-empty.
  std::filesystem::path root = env && *env ? env : VANTOR_TEST_OUTPUT_DIR_DEFAULT;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? safe_component(std::string(info->test_suite_name()) + "." + info->name())
                          : std::string("no_test");
  // The folders this process holds, by test: held (their lock files open) until it ends.
  static std::mutex lock;
  static std::map<std::string, std::filesystem::path> held;
  std::lock_guard guard(lock);
  // A later call for the same name returns the held folder without emptying it, recreating it in
  // case the test removed it.
  if (auto it = held.find(name); it != held.end()) {
    std::filesystem::create_directories(it->second);
    return it->second;
  }
  std::filesystem::path locks = root / ".locks";
  std::filesystem::create_directories(locks);
  // Tries "S.T", then "S.T-run2", "S.T-run3" and so on until a lock is won.
  for (int run = 1;; ++run) {
    const std::string folder = run == 1 ? name : name + "-run" + std::to_string(run);
    const std::filesystem::path lock_file = locks / (folder + ".lock");
    // Never closed: the lock goes with the process, however it ends.
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      ADD_FAILURE() << "cannot open " << lock_file;
      return root / folder;
    }
    // Non-blocking, so a folder held by another live process is skipped instead of waited on.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // another run that is still going holds this folder
      continue;
    }
    std::filesystem::path dir = root / folder;
    // The folder is emptied only after its lock is won; emptying it earlier could wipe a
    // concurrent run's files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    held.emplace(name, dir);
    return dir;
  }
}

std::vector<unsigned char> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

std::string permission_text(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return "missing";
  char text[8];
  // Masking with perms::all keeps only the 0777 bits, so setuid, setgid and sticky never appear.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.permissions() & std::filesystem::perms::all));
  return text;
}

std::string owner_text(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

std::filesystem::path test_data_dir() { return VANTOR_TEST_DATA_DIR; }

namespace {

using Clock = std::chrono::steady_clock;

// With no `until` the command may run forever.
CommandResult run(const std::vector<std::string>& argv, std::optional<Clock::time_point> until) {
  CommandResult result;
  if (argv.empty()) return result;
  // Built before the fork: the child of a process with other threads must not allocate (another
  // thread may hold the allocator's lock at the fork, as ASan's does, and the child then hangs).
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Close-on-exec: a command another thread starts meanwhile must not hold this pipe open.
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return result;
  const pid_t pid = detail::spawn(args.data(), {.output_fd = pipefd[1]});
  ::close(pipefd[1]);
  if (pid <= 0) {
    ::close(pipefd[0]);
    return result;
  }
  // Gives -1 (poll waits indefinitely) without a deadline, otherwise the milliseconds left,
  // clamped to 0 once passed and capped so they fit an int.
  auto left_ms = [&]() -> int {
    if (!until) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  };
  char buf[4096];
  for (;;) {
    pollfd p{pipefd[0], POLLIN, 0};
    const int wait_ms = left_ms();
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      // A zero-length wait that found nothing means the deadline has passed; a longer wait that
      // expired loops once more and then gets 0.
      if (wait_ms == 0) {
        result.timed_out = true;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes only once every process holding the write end, including the command's own
    // children, has closed it.
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipefd[0]);
  int status = 0;
  while (!result.timed_out) {
    // With a deadline the child is polled every 5 ms; without one this blocks until it ends.
    pid_t r = ::waitpid(pid, &status, until ? WNOHANG : 0);
    if (r == pid) {
      // A child ended by a signal leaves status at -1.
      if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
      return result;
    }
    if (r < 0 && errno != EINTR) return result;
    if (until && Clock::now() >= *until) result.timed_out = true;
    else if (until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Reached only on timeout.
  detail::kill_group_and_reap(pid);
  result.status = -1;
  return result;
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv) { return run(argv, std::nullopt); }

CommandResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  return run(argv, Clock::now() + timeout);
}

}  // namespace vantor::testing
