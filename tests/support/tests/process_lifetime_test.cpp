// The X server and the program a test starts end with the test process however it ends: when it
// is killed (a CTest timeout, a person's kill), when it exits without unwinding (std::exit) and
// when it aborts. The test process here is a helper case of this program, started on its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

// Not run on its own: the test process of the cases below. It starts a server and a program,
// writes their process ids to $VANTOR_HELPER_PIDS, then ends as $VANTOR_HELPER_END says.
TEST(ProcessLifetimeHelper, DISABLED_StartsAServerAndAProgramThenEnds) {
  vantor::testing::Xvfb server(320, 240);
  ASSERT_FALSE(server.display().empty());
  vantor::testing::ChildProcess program({"sleep", "1000"}, {});
  ASSERT_TRUE(program.running());
  const std::string how = std::getenv("VANTOR_HELPER_END");
  {
    const std::string file = std::getenv("VANTOR_HELPER_PIDS");
    std::ofstream(file + ".tmp") << server.pid() << " " << program.pid() << "\n";
    std::rename((file + ".tmp").c_str(), file.c_str());
  }
  if (how == "exit") std::exit(3);
  if (how == "abort") std::abort();
  for (;;) ::pause();  // until killed
}

// Whether process `pid` has ended (gone, or a zombie nobody reaps).
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = all.rfind(')');
  return close == std::string::npos || all.substr(close + 2, 1) == "Z";
}

template <class F>
bool within_a_minute(F done) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  return done();
}

class ProcessesOfATest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProcessesOfATest, EndWithIt) {
  const std::string how = GetParam();
  const auto pids_file = vantor::testing::test_output_dir() / "pids";
  vantor::testing::ChildProcess helper(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests",
       "--gtest_filter=ProcessLifetimeHelper.DISABLED_StartsAServerAndAProgramThenEnds"},
      {{"VANTOR_HELPER_END", how}, {"VANTOR_HELPER_PIDS", pids_file.string()}});
  ASSERT_TRUE(helper.running());
  pid_t server = 0, program = 0;
  ASSERT_TRUE(within_a_minute([&] {
    std::ifstream in(pids_file);
    return static_cast<bool>(in >> server >> program);
  })) << "the helper never started its processes";
  ASSERT_GT(server, 0);
  ASSERT_GT(program, 0);
  if (how == "killed") ::kill(helper.pid(), SIGKILL);
  ASSERT_TRUE(helper.wait(60s)) << "the helper did not end";
  EXPECT_TRUE(within_a_minute([&] { return ended(server); })) << "the X server outlived the test";
  EXPECT_TRUE(within_a_minute([&] { return ended(program); })) << "the program outlived the test";
  // Whatever survived ends here.
  if (!ended(server)) ::kill(server, SIGKILL);
  if (!ended(program)) ::kill(program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(When, ProcessesOfATest, ::testing::Values("killed", "exit", "abort"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
