#pragma once
// A program started as a child process under an X server, and what tests and measuring tools
// ask that server about its windows: which top-level windows carry a title and are shown, their
// place and size, whether they have a title bar, a pixel of the screen, the keyboard focus.
// Input (pointer, keys) goes through xdotool (`run_command`), as a user's would.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _XDisplay;

namespace vantor::testing {

// The user and system CPU time of process `pid` so far, in seconds (0 when it cannot be read).
double process_cpu_seconds(pid_t pid);

// A program started by the test, in a process group of its own. It dies with the test: when the
// object goes (failed assertion, exception), and when the test process is killed (the kernel
// kills it then, also the thread that started it ending does: start it on the thread that
// owns the object). Whatever it started and left running ends with it.
class ChildProcess {
 public:
  // Starts `argv` (no shell) with this process's environment plus `env` (name, value; an empty
  // value removes the variable), and the signals `ignored_signals` ignored from its start (as
  // under `nohup`). `running()` is false when it could not start.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
               const std::vector<int>& ignored_signals = {});
  // Ends a child still running and everything it started (SIGKILL), and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits up to `timeout` for the child to end: its exit status (128 + the signal number when a
  // signal ended it), or none when it still runs. What it started and left running is killed
  // when it ends.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // The child's user and system CPU time so far, in seconds.
  double cpu_seconds() const { return process_cpu_seconds(pid_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct XWindow {
  std::uint64_t id = 0;
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  friend bool operator==(const XWindow&, const XWindow&) = default;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool connected() const { return display_ != nullptr; }
  // The shown (mapped) windows anywhere below the root whose name is `title`.
  std::vector<XWindow> shown_windows(std::string_view title);
  // Waits up to `timeout` for exactly one shown window named `title`.
  std::optional<XWindow> wait_for_window(std::string_view title, std::chrono::milliseconds timeout);
  // Waits up to `timeout` until no window named `title` is shown any more.
  bool wait_until_gone(std::string_view title, std::chrono::milliseconds timeout);
  // Whether the window asks the window manager for no title bar and frame (Motif hints).
  bool undecorated(std::uint64_t window);
  // Whether the window asks to be left out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR).
  bool skips_taskbar(std::uint64_t window);
  // One pixel of the screen.
  Rgb pixel(int x, int y);
  // The pixels of a part of the screen, rows from the top (empty when it cannot be read).
  std::vector<Rgb> capture(int x, int y, int width, int height);
  // Gives the keyboard focus to `window` (0: to no window).
  void focus(std::uint64_t window);
  // The window that holds the keyboard focus (0: none, 1: the window under the pointer).
  std::uint64_t focused();
  // Shows a plain window of this connection, another program than the one under test, named
  // `title` at `x`, `y` on the screen; its id, or 0 when it could not be made. It goes with the
  // connection.
  std::uint64_t open_window(const std::string& title, int x, int y, int width, int height);

 private:
  _XDisplay* display_ = nullptr;
};

// Runs xdotool with `args` on `display`; whether it succeeded.
bool xdotool(const std::string& display, const std::vector<std::string>& args);

// Saves the whole screen of `display` as a PNG file (ImageMagick's import).
bool screenshot(const std::string& display, const std::string& png_path);

}  // namespace vantor::testing
