// The program at rest: its CPU time over 10 seconds, as a share of one core, once the main
// window is shown (the splash has ended), first with the main window unfocused and then with it
// focused, on an Xvfb server this tool starts, with a temporary HOME. The animated border is the
// only thing that turns while the window has the focus, and only around a header picture: this
// game's asset manager gives none, so the focused window should rest as well. The reference
// measured in the same run: the X server's own CPU over the same periods.
//
//   build/release/bench/program_idle_bench [seconds]
//
// Goals: under 1% of one core unfocused, under 5% focused.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The pid of the X server serving `display` (":N"), from its lock file.
pid_t server_pid(const std::string& display) {
  std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
  long pid = 0;
  lock >> pid;
  return static_cast<pid_t>(pid);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  vantor::testing::Xvfb server(1280, 1024);
  if (server.display().empty()) {
    fmt::print(stderr, "no Xvfb\n");
    return 1;
  }
  const std::string& display = server.display();
  vantor::testing::XClient x(display);
  const auto home = std::filesystem::temp_directory_path() / fmt::format("talvex-idle-{}", ::getpid());
  std::filesystem::create_directories(home);
  vantor::testing::ChildProcess talvex(
      {TALVEX_PATH}, {{"DISPLAY", display}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"SDL_VIDEODRIVER", "x11"}});
  // Wait for the main window (980 wide) once the splash has ended.
  std::optional<vantor::testing::XWindow> main;
  auto until = Clock::now() + 30s;
  while (!main && Clock::now() < until) {
    auto shown = x.shown_windows("Talvex v1.1.0");
    if (shown.size() == 1 && shown[0].width == 980) main = shown[0];
    std::this_thread::sleep_for(20ms);
  }
  if (!main) {
    fmt::print(stderr, "no main window\n");
    return 1;
  }
  const pid_t xpid = server_pid(display);
  auto measure = [&](const char* what) {
    std::this_thread::sleep_for(1s);  // let the change settle
    double program0 = talvex.cpu_seconds(), server0 = xpid > 0 ? vantor::testing::process_cpu_seconds(xpid) : 0;
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double program = talvex.cpu_seconds() - program0;
    double xserver = xpid > 0 ? vantor::testing::process_cpu_seconds(xpid) - server0 : 0;
    fmt::print("{:<24} program {:6.3f}% of one core ({:.3f} s CPU in {:.1f} s)   X server {:6.3f}%\n", what,
               100 * program / wall, program, wall, 100 * xserver / wall);
  };
  // The pointer away from the window, so that nothing is hovered.
  vantor::testing::xdotool(display, {"mousemove", "5", "5"});
  x.focus(0);
  measure("main window unfocused");
  x.focus(main->id);
  measure("main window focused");
  vantor::testing::send_close_request(display, main->id);
  auto status = talvex.wait(10s);
  std::filesystem::remove_all(home);
  if (status != std::optional<int>(0)) {
    fmt::print(stderr, "the program ended with {}\n", status.value_or(-1));
    return 1;
  }
  return 0;
}
