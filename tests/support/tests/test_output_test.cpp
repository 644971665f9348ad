// Two runs of a suite at once (the same test in two processes) never share or empty each
// other's output folder; a run after them takes the plain folder again. The runs here are a
// helper case of this program, started on their own over an output root of this test's.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Not run on its own: one run of a test. It writes a file into its output folder, says which
// folder that is in $VANTOR_HELPER_REPORT, and keeps running until $VANTOR_HELPER_REPORT.done
// exists (a run still going).
TEST(TestOutputHelper, DISABLED_WritesAFileAndKeepsRunning) {
  const fs::path dir = vantor::testing::test_output_dir();
  std::ofstream(dir / "written") << "kept";
  const std::string report = std::getenv("VANTOR_HELPER_REPORT");
  std::ofstream(report + ".tmp") << dir.filename().string();
  fs::rename(report + ".tmp", report);
  while (!fs::exists(report + ".done")) std::this_thread::sleep_for(10ms);
}

struct TestRun {
  std::unique_ptr<vantor::testing::ChildProcess> process;
  fs::path report;
};

TestRun start_run(const fs::path& root, const std::string& name) {
  TestRun run;
  run.report = root.parent_path() / (name + ".report");
  run.process = std::make_unique<vantor::testing::ChildProcess>(
      std::vector<std::string>{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                               "--gtest_filter=TestOutputHelper.DISABLED_WritesAFileAndKeepsRunning"},
      std::vector<std::pair<std::string, std::string>>{{"VANTOR_TEST_OUTPUT_DIR", root.string()},
                                                       {"VANTOR_HELPER_REPORT", run.report.string()}});
  return run;
}

// The folder the run reports, once it has written its file (none within a minute).
std::string folder_of(const TestRun& run) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(run.report);
    std::string name;
    if (in >> name) return name;
    std::this_thread::sleep_for(10ms);
  }
  return {};
}

void finish(TestRun& run) {
  std::ofstream(run.report.string() + ".done") << "";
  EXPECT_EQ(run.process->wait(60s), std::optional<int>(0));
}

TEST(TestOutput, TwoRunsAtOnceKeepTheirOwnFolders) {
  const fs::path root = vantor::testing::test_output_dir() / "output";
  const std::string test = "TestOutputHelper.DISABLED_WritesAFileAndKeepsRunning";
  TestRun first = start_run(root, "first");
  ASSERT_EQ(folder_of(first), test);
  // A second run while the first still goes: a folder of its own; the first one's file stays.
  TestRun second = start_run(root, "second");
  EXPECT_EQ(folder_of(second), test + "-run2");
  EXPECT_TRUE(fs::exists(root / test / "written"));
  finish(first);
  finish(second);
  // A run after them: the plain folder again, emptied for it.
  fs::remove(root / test / "written");
  TestRun third = start_run(root, "third");
  EXPECT_EQ(folder_of(third), test);
  EXPECT_TRUE(fs::exists(root / test / "written"));
  finish(third);
}

}  // namespace
