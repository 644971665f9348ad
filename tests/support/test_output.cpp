#include "vantor/testing/test_output.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantor::testing {

namespace {

std::string safe_component(std::string s) {
  for (char& c : s) {
    if (c == '/' || c == '\\' || c == ':' || c == ' ') c = '_';
  }
  return s;
}

}  // namespace

std::filesystem::path test_output_dir() {
  const char* env = std::getenv("VANTOR_TEST_OUTPUT_DIR");
  std::filesystem::path root = env && *env ? env : VANTOR_TEST_OUTPUT_DIR_DEFAULT;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? safe_component(std::string(info->test_suite_name()) + "." + info->name())
                          : std::string("no_test");
  std::filesystem::path dir = root / name;
  static std::set<std::string> cleared;  // tests run one at a time in a process
  if (cleared.insert(name).second) std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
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

std::filesystem::path test_data_dir() { return VANTOR_TEST_DATA_DIR; }

CommandResult run_command(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty()) return result;
  // Built before the fork: the child of a process with other threads must not allocate (another
  // thread may hold the allocator's lock at the fork, as ASan's does, and the child then hangs).
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (::pipe(pipefd) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    ::dup2(pipefd[1], 2);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace vantor::testing
