// The program's start: the time from starting the process to its first splash frame on the
// screen (the splash's accent frame drawn at its place), on an Xvfb server this tool starts,
// with a temporary HOME. Each run ends the program through the splash's close request. The
// reference measured in the same run: starting and reaping a process that does nothing.
//
//   build/release/bench/program_start_bench [runs]
//
// Goal: under 300 ms to the first splash frame.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280, SCREEN_H = 1024;
constexpr int SPLASH_W = 865, SPLASH_H = 570;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  fmt::print("{:<32} min {:7.1f} ms   median {:7.1f} ms   max {:7.1f} ms   ({} runs)\n", what, times.front(),
             times[times.size() / 2], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  vantor::testing::Xvfb server(SCREEN_W, SCREEN_H);
  if (server.display().empty()) {
    fmt::print(stderr, "no Xvfb\n");
    return 1;
  }
  const std::string& display = server.display();
  vantor::testing::XClient x(display);
  const auto home = std::filesystem::temp_directory_path() / fmt::format("talvex-start-{}", ::getpid());
  std::filesystem::create_directories(home);
  // The splash's left accent border, centred on the screen.
  const int border_x = (SCREEN_W - SPLASH_W) / 2;
  const int border_y = (SCREEN_H - SPLASH_H) / 2 + SPLASH_H / 2;
  const vantor::testing::Rgb accent{39, 155, 212};

  std::vector<double> to_window, to_frame, nothing;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    {
      vantor::testing::ChildProcess p({"true"}, {});
      p.wait(10s);
    }
    nothing.push_back(ms(Clock::now() - t0));

    // Clear the place first, so that a frame of an earlier run cannot count.
    while (x.pixel(border_x, border_y) == accent) std::this_thread::sleep_for(1ms);
    auto start = Clock::now();
    vantor::testing::ChildProcess talvex(
        {TALVEX_PATH}, {{"DISPLAY", display}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"SDL_VIDEODRIVER", "x11"}});
    std::optional<Clock::time_point> window_at;
    while (Clock::now() - start < 20s) {
      if (!window_at && !x.shown_windows("Talvex v1.1.0").empty()) window_at = Clock::now();
      if (x.pixel(border_x, border_y) == accent) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    auto frame_at = Clock::now();
    if (!window_at) window_at = frame_at;
    to_window.push_back(ms(*window_at - start));
    to_frame.push_back(ms(frame_at - start));
    auto shown = x.shown_windows("Talvex v1.1.0");
    if (!shown.empty()) vantor::testing::send_close_request(display, shown.front().id);
    auto status = talvex.wait(10s);
    if (status != std::optional<int>(0)) fmt::print(stderr, "run {}: the program ended with {}\n", i, status.value_or(-1));
  }
  std::filesystem::remove_all(home);
  report("start a process that does nothing", nothing);
  report("start to splash window shown", to_window);
  report("start to first splash frame", to_frame);
  return 0;
}
