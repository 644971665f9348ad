#pragma once
// The window system under the runtime: the SDL backend for real windows and the headless backend
// for tests share this interface.

#include <optional>
#include <string>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/ui/event.h"
#include "vantor/ui/renderer.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/window.h"

namespace vantor::ui {

struct BackendEvent {
  WindowId window;
  Event event;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens a window; an Opened event follows.
  virtual Result<void> open_window(WindowId id, const WindowSettings& settings, const std::string& title) = 0;
  // Closes a window; a Closed event follows. Unknown ids are ignored.
  virtual void close_window(WindowId id) = 0;
  virtual void set_mode(WindowId id, WindowMode mode) = 0;
  virtual void set_title(WindowId id, const std::string& title) = 0;
  virtual void set_cursor(WindowId id, Interaction interaction) = 0;
  virtual NativeHandle native_handle(WindowId id) = 0;
  // The window's drawable size in logical pixels.
  virtual Size window_size(WindowId id) = 0;
  // Shows a drawn frame in the window.
  virtual void present(WindowId id, const Renderer& frame) = 0;
  virtual Clipboard& clipboard() = 0;
  virtual Instant now() = 0;
  // Waits until events arrive, `wake` is called or `deadline` passes (no deadline: no limit);
  // returns the events that arrived, oldest first.
  virtual std::vector<BackendEvent> wait(std::optional<Instant> deadline) = 0;
  // Interrupts `wait`; safe from any thread.
  virtual void wake() = 0;
  // Whether the system has asked the program to end (on Linux SIGTERM, SIGINT or SIGHUP: a
  // logout, `kill`, Ctrl+C, the terminal closed); once asked, it stays asked. A request interrupts `wait` as `wake` does.
  virtual bool quit_requested() = 0;
};

}  // namespace vantor::ui
