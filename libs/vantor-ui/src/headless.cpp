/*
 * Runs windows without a display. It keeps window records and sizes in maps and collects
 * BackendEvents in a queue that wait() drains in one batch. Time is a virtual clock starting an
 * hour past the epoch. It moves only through advance() or a wait deadline. All state sits under
 * mutex_, and push, resize, wake and request_quit notify wake_cv_ to release a blocked wait().
 */
#include "vantor/ui/headless.h"

namespace vantor::ui {

HeadlessBackend::HeadlessBackend() : now_(Instant{} + std::chrono::hours(1)) {}

// A stored refusal makes every open fail with that error. Reopening an existing id replaces its
// record and queues another Opened event.
Result<void> HeadlessBackend::open_window(WindowId id, const WindowSettings& settings, const std::string& title) {
  std::lock_guard lock(mutex_);
  if (refusal_) return std::unexpected(*refusal_);
  WindowRecord rec;
  rec.settings = settings;
  rec.title = title;
  rec.visible = settings.visible;
  rec.mode = settings.visible ? WindowMode::Windowed : WindowMode::Hidden;
  windows_[id] = rec;
  sizes_[id] = settings.size;
  queue_.push_back({id, window::Event(window::Opened{{0, 0}, settings.size})});
  return {};
}

void HeadlessBackend::close_window(WindowId id) {
  std::lock_guard lock(mutex_);
  // An unknown id is ignored, so no Closed event is queued for it.
  if (windows_.erase(id) == 0) return;
  sizes_.erase(id);
  queue_.push_back({id, window::Event(window::Closed{})});
}

void HeadlessBackend::set_mode(WindowId id, WindowMode mode) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(id); it != windows_.end()) {
    it->second.mode = mode;
    it->second.visible = mode != WindowMode::Hidden;
  }
}

void HeadlessBackend::set_title(WindowId id, const std::string& title) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(id); it != windows_.end()) it->second.title = title;
}

void HeadlessBackend::set_cursor(WindowId id, Interaction interaction) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(id); it != windows_.end()) it->second.cursor = interaction;
}

// Builds the handle from the id alone, touching no shared state, so it takes no lock.
NativeHandle HeadlessBackend::native_handle(WindowId id) {
  return {NativeHandle::Kind::Headless, static_cast<std::uintptr_t>(id.value), nullptr};
}

Size HeadlessBackend::window_size(WindowId id) {
  std::lock_guard lock(mutex_);
  auto it = sizes_.find(id);
  return it == sizes_.end() ? Size{} : it->second;
}

// The directory is copied under the lock and the PNG is written after the lock is released. Each
// window's file is overwritten on every frame, and the save result is ignored.
void HeadlessBackend::present(WindowId id, const Renderer& frame) {
  std::filesystem::path dir;
  {
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(id); it != windows_.end()) ++it->second.frames;
    dir = frame_dir_;
  }
  if (!dir.empty()) (void)frame.save_png(dir / ("window-" + std::to_string(id.value) + ".png"));
}

void HeadlessBackend::refuse_windows(Error error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

void HeadlessBackend::save_frames(std::filesystem::path dir) {
  std::lock_guard lock(mutex_);
  frame_dir_ = std::move(dir);
}

Instant HeadlessBackend::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

std::vector<BackendEvent> HeadlessBackend::wait(std::optional<Instant> deadline) {
  std::unique_lock lock(mutex_);
  // Without a deadline, this blocks until woken or until events are queued. With a deadline it
  // never blocks.
  if (!deadline) wake_cv_.wait(lock, [&] { return woken_ || !queue_.empty(); });
  woken_ = false;
  // When nothing is pending, the clock jumps to the deadline so timers fire without real waiting.
  // For example, at 1h with a deadline of 1h+16ms, the clock becomes 1h+16ms and an empty batch is
  // returned.
  if (queue_.empty() && deadline && *deadline > now_) now_ = *deadline;
  std::vector<BackendEvent> out(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return out;
}

void HeadlessBackend::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_cv_.notify_all();
}

bool HeadlessBackend::quit_requested() {
  std::lock_guard lock(mutex_);
  return quit_requested_;
}

void HeadlessBackend::request_quit() {
  {
    std::lock_guard lock(mutex_);
    quit_requested_ = true;
    woken_ = true;
  }
  wake_cv_.notify_all();
}

void HeadlessBackend::push(WindowId id, Event event) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({id, std::move(event)});
  }
  wake_cv_.notify_all();
}

// Queues a move, a press and a release, in that order, so widgets see the cursor over the point
// before the press.
void HeadlessBackend::click(WindowId id, Point p, MouseButton button) {
  push(id, mouse::Event(mouse::CursorMoved{p}));
  push(id, mouse::Event(mouse::ButtonPressed{button}));
  push(id, mouse::Event(mouse::ButtonReleased{button}));
}

// Moves the clock without waking a waiter.
void HeadlessBackend::advance(Clock::duration by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

// The size is stored even for an unknown id, and a Resized event is queued.
void HeadlessBackend::resize(WindowId id, Size size) {
  {
    std::lock_guard lock(mutex_);
    sizes_[id] = size;
    queue_.push_back({id, window::Event(window::Resized{size})});
  }
  wake_cv_.notify_all();
}

const HeadlessBackend::WindowRecord* HeadlessBackend::window(WindowId id) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace vantor::ui
