#pragma once
// An Xvfb server on a free display for tests that drive real windows, stopped when the object
// goes. Needs the Xvfb program.

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace vantor::testing {

class Xvfb {
 public:
  // Starts a server with one screen of `width` x `height` x 24 bits; `display()` is empty when
  // it could not start.
  explicit Xvfb(int width = 640, int height = 480);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", the display to connect to.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Asks the window manager protocol's way (WM_DELETE_WINDOW) for `window` on `display` to close,
// through a connection of its own.
void send_close_request(const std::string& display, std::uintptr_t window);

}  // namespace vantor::testing
