#pragma once
// An Xvfb server on a free display for tests that drive real windows, stopped when the object
// goes; the server dies with the test process also when that is killed. Needs the Xvfb program.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "vantor/testing/environment.h"

namespace vantor::testing {

class Xvfb {
 public:
  // How long a server may take to say its display before the test calls it hung.
  static constexpr std::chrono::seconds START_TIMEOUT{60};

  // Starts a server with one screen of `width` x `height` x 24 bits; `display()` is empty when
  // it could not start.
  explicit Xvfb(int width = 640, int height = 480);
  // Asks the server to end (SIGTERM), kills it if it has not within seconds, and reaps it.
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", the display to connect to.
  const std::string& display() const { return display_; }
  // The server's process id (-1 when it could not start).
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A test's own desktop for windows opened in the test process: an Xvfb server, and until the
// object goes, this process's DISPLAY, SDL's X11 driver, and a HOME, XDG folders and runtime
// folder of the test's own under its output folder (no session bus). Outside tools the test
// runs inherit them.
class XvfbSession {
 public:
  explicit XvfbSession(int width = 640, int height = 480);
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  // Whether the server runs (the environment is set only then).
  bool ready() const { return !server_.display().empty(); }
  const std::string& display() const { return server_.display(); }
  const std::filesystem::path& home() const { return home_; }

  // The variables that give a process `home` (with the XDG folders below it) and the runtime
  // folder `runtime`, and no session bus: the environment a test gives the program it starts.
  static std::vector<std::pair<std::string, std::string>> environment(const std::filesystem::path& home,
                                                                      const std::filesystem::path& runtime);

 private:
  Xvfb server_;
  std::filesystem::path home_;
  EnvGuard env_;  // after the server: restored before the server stops
};

// Asks the window manager protocol's way (WM_DELETE_WINDOW) for `window` on `display` to close,
// through a connection of its own (nothing happens when the window is already gone).
void send_close_request(const std::string& display, std::uintptr_t window);

}  // namespace vantor::testing
