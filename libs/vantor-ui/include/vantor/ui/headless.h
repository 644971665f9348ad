#pragma once
// The headless backend: windows without a display, synthetic events and a virtual clock.
//
// Tests push events with `push`, move time with `advance`, and read each window's last frame.
// `wait` never sleeps on the clock: with a deadline and nothing queued it moves the virtual
// clock to the deadline; without one it waits for a real wake-up (deferred work answering).

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "vantor/ui/backend.h"

namespace vantor::ui {

class HeadlessBackend final : public Backend {
 public:
  struct WindowRecord {
    WindowSettings settings;
    std::string title;
    bool visible = true;
    WindowMode mode = WindowMode::Windowed;
    Interaction cursor = Interaction::None;
    std::size_t frames = 0;  // frames presented
  };

  HeadlessBackend();

  Result<void> open_window(WindowId id, const WindowSettings& settings, const std::string& title) override;
  void close_window(WindowId id) override;
  void set_mode(WindowId id, WindowMode mode) override;
  void set_title(WindowId id, const std::string& title) override;
  void set_cursor(WindowId id, Interaction interaction) override;
  NativeHandle native_handle(WindowId id) override;
  Size window_size(WindowId id) override;
  void present(WindowId id, const Renderer& frame) override;
  Clipboard& clipboard() override { return clipboard_; }
  Instant now() override;
  std::vector<BackendEvent> wait(std::optional<Instant> deadline) override;
  void wake() override;
  bool quit_requested() override;

  // Queues an event for a window (any thread).
  void push(WindowId id, Event event);
  // Convenience: a cursor move to `p` followed by a left press and release there.
  void click(WindowId id, Point p, MouseButton button = MouseButton::Left);
  // Asks the program to end as the system would (SIGTERM); wakes `wait` (any thread).
  void request_quit();
  // Moves the virtual clock forward.
  void advance(Clock::duration by);
  // Resizes a window (queues a Resized event).
  void resize(WindowId id, Size size);

  const WindowRecord* window(WindowId id) const;
  // Makes every later open_window fail with `error` (to test how a program meets it).
  void refuse_windows(Error error);
  // From now on every presented frame is also written to <dir>/window-<id>.png (the last frame
  // of each window stays there).
  void save_frames(std::filesystem::path dir);
  std::string clipboard_text() const { return clipboard_.text; }

 private:
  struct MemoryClipboard final : Clipboard {
    std::optional<std::string> read() override { return text; }
    void write(std::string t) override { text = std::move(t); }
    std::string text;
  };
  mutable std::mutex mutex_;
  std::condition_variable wake_cv_;
  std::deque<BackendEvent> queue_;
  bool woken_ = false;
  bool quit_requested_ = false;
  Instant now_;
  std::map<WindowId, WindowRecord> windows_;
  std::map<WindowId, Size> sizes_;
  MemoryClipboard clipboard_;
  std::filesystem::path frame_dir_;
  std::optional<Error> refusal_;
};

}  // namespace vantor::ui
