#pragma once
// Tasks: what an update asks the runtime to do next.
//
// A task is an ordered list of items: messages ready at once, toolkit actions (window
// operations, clipboard, exit) and deferred work that runs on the executor and answers with a
// message later. The runtime handles the ready messages of a batch after the whole batch, in the
// order the tasks produced them, before the views are rebuilt; it carries out the actions after
// that, on the main thread, in order.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/ui/widget.h"
#include "vantor/ui/window.h"

namespace vantor::ui {

template <class M>
struct Action {
  struct OpenWindow { WindowId id; WindowSettings settings; };
  struct CloseWindow { WindowId id; };
  struct SetMode { WindowId id; WindowMode mode; };
  // Runs `callback` with the window's native handle on the main thread; its answer, if any,
  // arrives as a message.
  struct RunWithHandle { WindowId id; std::function<std::optional<M>(const NativeHandle&)> callback; };
  struct WriteClipboard { std::string text; };
  // Runs an operation over the widget tree of every window (focus, scrolling, finding widgets
  // by id); `make` builds a fresh operation per window.
  struct Operate { std::function<std::unique_ptr<Operation>()> make; };
  struct Exit {};
  std::variant<OpenWindow, CloseWindow, SetMode, RunWithHandle, WriteClipboard, Operate, Exit> kind;
};

template <class M>
class Task {
 public:
  // Work for the executor: its answer, if any, arrives as a message.
  using Deferred = std::function<std::optional<M>()>;
  using Item = std::variant<M, Action<M>, Deferred>;

  Task() = default;
  static Task none() { return {}; }
  static Task done(M message) {
    Task t;
    t.items_.emplace_back(std::in_place_index<0>, std::move(message));
    return t;
  }
  static Task action(Action<M> a) {
    Task t;
    t.items_.emplace_back(std::in_place_index<1>, std::move(a));
    return t;
  }
  static Task perform(Deferred work) {
    Task t;
    t.items_.emplace_back(std::in_place_index<2>, std::move(work));
    return t;
  }
  // The tasks one after the other, in the order given.
  static Task batch(std::vector<Task> tasks) {
    Task t;
    for (auto& task : tasks)
      for (auto& item : task.items_) t.items_.push_back(std::move(item));
    return t;
  }
  template <class... T>
  static Task batch_of(T&&... tasks) {
    std::vector<Task> v;
    (v.push_back(std::forward<T>(tasks)), ...);
    return batch(std::move(v));
  }

  bool empty() const { return items_.empty(); }
  std::vector<Item>& items() { return items_; }
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// Window actions.
namespace window_action {
// Opens a window; the id is known at once.
template <class M>
std::pair<WindowId, Task<M>> open(WindowSettings settings) {
  WindowId id = WindowId::unique();
  return {id, Task<M>::action({typename Action<M>::OpenWindow{id, std::move(settings)}})};
}
template <class M>
Task<M> close(WindowId id) {
  return Task<M>::action({typename Action<M>::CloseWindow{id}});
}
// Shows a hidden window (Windowed), or hides it, or makes it full screen.
template <class M>
Task<M> set_mode(WindowId id, WindowMode mode) {
  return Task<M>::action({typename Action<M>::SetMode{id, mode}});
}
template <class M>
Task<M> run_with_handle(WindowId id, std::function<std::optional<M>(const NativeHandle&)> callback) {
  return Task<M>::action({typename Action<M>::RunWithHandle{id, std::move(callback)}});
}
}  // namespace window_action

template <class M>
Task<M> write_clipboard(std::string text) {
  return Task<M>::action({typename Action<M>::WriteClipboard{std::move(text)}});
}
// Runs the operations that `make` builds over every window's widget tree.
template <class M>
Task<M> operate(std::function<std::unique_ptr<Operation>()> make) {
  return Task<M>::action({typename Action<M>::Operate{std::move(make)}});
}

// Focuses the text input or editor `id` (every other one loses the focus).
template <class M>
Task<M> focus(WidgetId id) {
  return operate<M>([id] { return operation::focus(id); });
}
// Selects the whole text of the text input `id`.
template <class M>
Task<M> select_all(WidgetId id) {
  return operate<M>([id] { return operation::select_all(id); });
}
// Scrolls the scrollable `id` to `offset` (pixels from the content's top left).
template <class M>
Task<M> scroll_to(WidgetId id, AbsoluteOffset offset) {
  return operate<M>([id, offset] { return operation::scroll_to(id, offset); });
}
// Scrolls the scrollable `id` by `delta` pixels, within its range.
template <class M>
Task<M> scroll_by(WidgetId id, AbsoluteOffset delta) {
  return operate<M>([id, delta] { return operation::scroll_by(id, delta); });
}

// Ends the event loop.
template <class M>
Task<M> exit() {
  return Task<M>::action({typename Action<M>::Exit{}});
}

}  // namespace vantor::ui
