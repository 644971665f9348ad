// The program's start on an Xvfb server the test starts: the windows are drawn on the CPU into
// plain window surfaces, so when the splash's first frame is on the screen the process has
// loaded no OpenGL stack, and no GPU driver either (the GPU device waits for its first use).

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "program_support.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"

namespace {

namespace fs = std::filesystem;

// The paths of the shared objects mapped into process `pid`.
std::set<std::string> mapped_objects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) objects.insert(line.substr(slash));
  }
  return objects;
}

TEST(TalvexStart, TheFirstSplashFrameNeedsNoOpenGLStack) {
  vantor::testing::Xvfb server(1280, 1024);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  const fs::path home = vantor::testing::test_output_dir() / "home";
  fs::create_directories(home);
  auto talvex = vantor::testing::start_program(server.display(), home);
  vantor::testing::XClient x(server.display());
  auto splash = x.wait_for_window(vantor::testing::TALVEX_TITLE, vantor::testing::STEP_TIMEOUT);
  ASSERT_TRUE(splash) << "no splash window";
  // The first frame is on the screen once the splash's accent border shows at its left edge.
  ASSERT_TRUE(vantor::testing::wait_for_splash_frame(x, *splash)) << "the splash was never drawn";

  const std::set<std::string> objects = mapped_objects(talvex->pid());
  ASSERT_FALSE(objects.empty());
  // libGL and GLX dispatch, Mesa's DRI drivers, and the LLVM that Mesa's software renderers load.
  std::vector<std::string> loaded;
  for (const auto& object : objects)
    for (const char* part : {"/libGL.so", "/libGLX", "/libEGL", "_dri.so", "/libLLVM"})
      if (object.find(part) != std::string::npos) loaded.push_back(object);
  EXPECT_EQ(loaded, std::vector<std::string>{});

  ASSERT_EQ(::kill(talvex->pid(), SIGTERM), 0);
  EXPECT_EQ(talvex->wait(vantor::testing::STEP_TIMEOUT), std::optional<int>(0));
}

}  // namespace
