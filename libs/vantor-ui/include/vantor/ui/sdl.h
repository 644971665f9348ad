#pragma once
// The SDL backend: real windows, input, clipboard, cursors and wake-ups through SDL2.
//
// Frames are presented by copying the Cairo frame onto the window's SDL surface (no GPU).
// Limits: one scale factor of 1 (no high-DPI scaling); the main thread only, except `wake`.
// A window whose settings close it on request is closed by the backend on a close request:
// CloseRequested then Closed are delivered.

#include <cstdint>
#include <map>
#include <memory>

#include "vantor/ui/backend.h"

struct SDL_Window;

namespace vantor::ui {

// Copies a drawn frame onto an SDL window's surface and shows it; for windows the backend does
// not own (such as a native popup menu's). Main thread only.
void present_on_sdl_window(SDL_Window* window, const Renderer& frame);

class SdlBackend final : public Backend {
 public:
  // Initialises SDL's video and event subsystems.
  static Result<std::unique_ptr<SdlBackend>> create();
  ~SdlBackend() override;

  Result<void> open_window(WindowId id, const WindowSettings& settings, const std::string& title) override;
  void close_window(WindowId id) override;
  void set_mode(WindowId id, WindowMode mode) override;
  void set_title(WindowId id, const std::string& title) override;
  void set_cursor(WindowId id, Interaction interaction) override;
  NativeHandle native_handle(WindowId id) override;
  Size window_size(WindowId id) override;
  void present(WindowId id, const Renderer& frame) override;
  Clipboard& clipboard() override;
  Instant now() override { return Clock::now(); }
  std::vector<BackendEvent> wait(std::optional<Instant> deadline) override;
  void wake() override;
  // SIGTERM, SIGINT and SIGHUP are quit requests while the backend lives (they no longer end
  // the process); after it has gone they are dropped until the process ends, so that the end
  // the request started is not cut short by a second one. One ignored when the first backend
  // was made (`nohup`) stays ignored.
  bool quit_requested() override;

  // The window's position on the screen (its client area), for tests.
  Point window_position(WindowId id);
  // Whether the window has a title bar and frame, for tests.
  bool is_decorated(WindowId id);
  // SDL's id of the window (0 for an unknown one), for tests that queue SDL events.
  std::uint32_t sdl_window_id(WindowId id);

 private:
  SdlBackend() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::ui
