#pragma once
// The runtime: runs a message-driven program over a backend.
//
// The program is update (message -> task), view per window, title per window, theme per window
// and subscription. The runtime keeps, per window, the widget tree state, the layout and the
// redraw request; it delivers events to a window's overlay first, then to its widget tree, then
// to the subscription's listeners with the capture status; it runs each batch of messages as
// Task describes, recomputes the subscription, carries out the actions and rebuilds every
// window's view; and it draws a window only when a redraw is due.
//
// The runtime is driven either by `run` (until an exit action) or step by step (`start`,
// `step`, `run_until_idle`), which is how the headless tests drive it. Main thread only.
// A request from the system to end the program (the backend's `quit_requested`) ends the loop
// as an exit action does, once the step that saw it has handled its events and messages.
// Destroying the runtime stops its streams and waits for deferred work in flight.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/ui/backend.h"
#include "vantor/ui/channel.h"
#include "vantor/ui/executor.h"
#include "vantor/ui/subscription.h"
#include "vantor/ui/task.h"
#include "vantor/ui/text.h"
#include "vantor/ui/theme.h"
#include "vantor/ui/widget.h"

namespace vantor::ui {

template <class M>
struct Program {
  std::function<Task<M>()> boot;
  std::function<Task<M>(M)> update;
  std::function<Element<M>(WindowId)> view;
  std::function<std::string(WindowId)> title;
  std::function<Theme(WindowId)> theme;
  std::function<Subscription<M>()> subscription;
};

struct RuntimeSettings {
  Font default_font;
  float default_text_size = 16;
  // Further fonts, loaded from memory at start.
  std::vector<std::span<const unsigned char>> fonts;
  std::size_t executor_threads = 2;
};

template <class M>
class Runtime {
 public:
  Runtime(Backend& backend, Program<M> program, RuntimeSettings settings = {})
      : backend_(backend), program_(std::move(program)), settings_(std::move(settings)),
        executor_(settings_.executor_threads) {
    text_.set_default_size(settings_.default_text_size);
    text_.set_default_font(settings_.default_font);
    auto [tx, rx] = channel<M>();
    inbox_tx_ = std::move(tx);
    inbox_rx_ = std::move(rx);
    inbox_rx_.set_notify([this] { backend_.wake(); });
  }

  ~Runtime() { stop_streams(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Loads the fonts, boots the program and carries out the boot task.
  Result<void> start() {
    for (auto bytes : settings_.fonts)
      if (auto r = text_.load_font(bytes); !r) return std::unexpected(r.error());
    Task<M> boot = program_.boot ? program_.boot() : Task<M>::none();
    std::vector<M> none;
    run_batch(none, std::move(boot));
    return {};
  }

  // Starts, then runs until an exit action or a quit request; returns the exit code (0), or the
  // error that stopped the loop (a window the backend could not open).
  Result<int> run() {
    if (auto r = start(); !r) return std::unexpected(r.error());
    return run_loop();
  }

  // Runs a started runtime until an exit action or a failure, as `run`.
  Result<int> run_loop() {
    while (!exited_) step(next_deadline());
    if (failure_) return std::unexpected(*failure_);
    return 0;
  }

  // The error that stopped the loop, if one did.
  const std::optional<Error>& failure() const { return failure_; }

  // One turn of the loop: waits for events up to `deadline` (none: no limit), handles them and
  // every message that arrived, then draws the windows whose redraw is due. Returns whether it
  // found anything to do.
  bool step(std::optional<Instant> deadline) {
    std::vector<BackendEvent> events = backend_.wait(deadline);
    std::vector<M> messages;
    for (auto& e : events) handle_event(e, messages);
    collect_inbox(messages);
    bool worked = !events.empty() || !messages.empty();
    if (!messages.empty()) run_batch(messages);
    if (backend_.quit_requested()) {
      exited_ = true;
      return true;
    }
    worked |= draw_due(messages);
    if (!messages.empty()) run_batch(messages);
    return worked;
  }

  // Steps without waiting until nothing is pending: no queued events or messages, no deferred
  // work in flight, no redraw due now. Waits (really) for deferred work in flight.
  void run_until_idle(std::size_t max_steps = 10000) {
    for (std::size_t i = 0; i < max_steps && !exited_; ++i) {
      bool worked = step(backend_.now());
      if (worked || due_now()) continue;
      if (in_flight_.load() == 0) return;
      step(std::nullopt);
    }
  }

  bool exited() const { return exited_; }
  TextEngine& text() { return text_; }
  // The windows the runtime knows, in id order.
  std::vector<WindowId> windows() const {
    std::vector<WindowId> ids;
    for (auto& [id, w] : windows_) ids.push_back(id);
    return ids;
  }
  bool has_window(WindowId id) const { return windows_.contains(id); }
  // The last drawn frame of a window (null before its first draw).
  const Renderer* frame(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.renderer.get();
  }
  // A window's layout root and tree, for tests.
  const Node* layout(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second.layout;
  }
  Tree* tree(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second.tree;
  }
  RedrawRequest redraw_request(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? RedrawRequest{} : it->second.redraw;
  }
  // The earliest instant a window wants to be drawn (now for the next frame).
  std::optional<Instant> next_deadline() {
    std::optional<Instant> d;
    for (auto& [id, w] : windows_) {
      if (w.redraw.kind == RedrawRequest::Kind::NextFrame) return backend_.now();
      if (w.redraw.kind == RedrawRequest::Kind::At && (!d || w.redraw.at < *d)) d = w.redraw.at;
    }
    return d;
  }

 private:
  struct UiWindow {
    WindowId id;
    Element<M> root;
    Tree tree;
    Node layout;
    Size size;
    std::optional<Point> cursor;
    RedrawRequest redraw;
    Theme theme;
    std::string title;
    Interaction interaction = Interaction::None;
    std::unique_ptr<Renderer> renderer;
  };
  struct RunningStream {
    std::string id;
    Receiver<M> output;
    std::jthread thread;
  };

  bool due_now() {
    Instant now = backend_.now();
    for (auto& [id, w] : windows_)
      if (w.redraw.due(now)) return true;
    return false;
  }

  void collect_inbox(std::vector<M>& out) {
    while (auto m = inbox_rx_.try_recv()) out.push_back(std::move(*m));
    for (auto& s : streams_)
      while (auto m = s.output.try_recv()) out.push_back(std::move(*m));
  }

  // Delivers one event of one window: overlay, widget tree, then the listeners.
  void handle_event(const BackendEvent& be, std::vector<M>& out) {
    auto it = windows_.find(be.window);
    Status status = Status::Ignored;
    if (it != windows_.end()) {
      UiWindow& w = it->second;
      if (auto* moved = mouse_event<mouse::CursorMoved>(be.event)) w.cursor = moved->position;
      if (mouse_event<mouse::CursorLeft>(be.event)) w.cursor.reset();
      if (auto* resized = window_event<window::Resized>(be.event)) {
        w.size = resized->size;
        relayout(w);
      }
      status = deliver(w, be.event, out);
      if (window_event<window::Closed>(be.event)) windows_.erase(it);
    }
    for (auto& l : listeners_)
      if (auto m = l(be.event, status, be.window)) out.push_back(std::move(*m));
  }

  Status deliver(UiWindow& w, const Event& event, std::vector<M>& out) {
    if (!w.root) return Status::Ignored;
    Shell<M> shell(out, backend_.now());
    shell.set_window(w.id, [this, id = w.id] { return backend_.native_handle(id); });
    Rectangle viewport{0, 0, w.size.width, w.size.height};
    std::optional<Point> cursor = w.cursor;
    if (auto ov = w.root.widget().overlay(w.tree, Layout(w.layout), text_, {})) {
      Node node = ov->layout(text_, w.size);
      ov->update(event, Layout(node), w.cursor, text_, backend_.clipboard(), shell);
      if (cursor && ov->is_over(Layout(node), *cursor)) cursor.reset();
    }
    w.root.widget().update(w.tree, event, Layout(w.layout), cursor, text_, backend_.clipboard(), shell, viewport);
    if (shell.is_layout_invalid()) relayout(w);
    w.redraw.merge(shell.redraw_request());
    update_cursor(w);
    return shell.event_status();
  }

  void update_cursor(UiWindow& w) {
    Rectangle viewport{0, 0, w.size.width, w.size.height};
    Interaction it = Interaction::None;
    std::optional<Point> cursor = w.cursor;
    if (auto ov = w.root.widget().overlay(w.tree, Layout(w.layout), text_, {})) {
      Node node = ov->layout(text_, w.size);
      it = ov->mouse_interaction(Layout(node), w.cursor);
      if (cursor && ov->is_over(Layout(node), *cursor)) cursor.reset();
    }
    if (it == Interaction::None)
      it = w.root.widget().mouse_interaction(w.tree, Layout(w.layout), cursor, viewport);
    if (it != w.interaction) {
      w.interaction = it;
      backend_.set_cursor(w.id, it);
    }
  }

  void relayout(UiWindow& w) {
    if (!w.root) return;
    w.layout = w.root.widget().layout(w.tree, text_, Limits{{0, 0}, w.size});
    w.redraw.merge(RedrawRequest::next_frame());
  }

  // Runs `batch` (and the follow-ups its tasks produce) plus `first`'s items, then recomputes the
  // subscription, carries out the actions and rebuilds the views.
  void run_batch(std::vector<M>& batch, Task<M> first = {}) {
    std::vector<Action<M>> actions;
    std::vector<M> follow;
    poll(std::move(first), follow, actions);
    std::vector<M> current = std::move(batch);
    batch.clear();
    for (auto& m : follow) current.push_back(std::move(m));
    follow.clear();
    while (!current.empty()) {
      for (auto& m : current) poll(program_.update(std::move(m)), follow, actions);
      current = std::move(follow);
      follow.clear();
    }
    refresh_subscription();
    for (auto& a : actions) perform(std::move(a));
    for (auto& [id, w] : windows_) rebuild(w);
  }

  void poll(Task<M> task, std::vector<M>& follow, std::vector<Action<M>>& actions) {
    for (auto& item : task.items()) {
      if (auto* m = std::get_if<0>(&item)) {
        follow.push_back(std::move(*m));
      } else if (auto* a = std::get_if<1>(&item)) {
        actions.push_back(std::move(*a));
      } else {
        auto work = std::move(std::get<2>(item));
        ++in_flight_;
        executor_.spawn([this, work = std::move(work)] {
          std::optional<M> answer = work();
          if (answer) inbox_tx_.send(std::move(*answer));
          --in_flight_;
          backend_.wake();
        });
      }
    }
  }

  void perform(Action<M> action) {
    using A = Action<M>;
    std::visit(
        [&](auto& a) {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, typename A::OpenWindow>) {
            std::string title = program_.title ? program_.title(a.id) : std::string();
            if (auto opened = backend_.open_window(a.id, a.settings, title); !opened) {
              failure_ = opened.error();
              exited_ = true;
              return;
            }
            UiWindow w;
            w.id = a.id;
            w.size = backend_.window_size(a.id);
            w.title = title;
            windows_.emplace(a.id, std::move(w));
          } else if constexpr (std::is_same_v<T, typename A::CloseWindow>) {
            backend_.close_window(a.id);
          } else if constexpr (std::is_same_v<T, typename A::SetMode>) {
            backend_.set_mode(a.id, a.mode);
          } else if constexpr (std::is_same_v<T, typename A::RunWithHandle>) {
            if (auto m = a.callback(backend_.native_handle(a.id))) inbox_tx_.send(std::move(*m));
          } else if constexpr (std::is_same_v<T, typename A::WriteClipboard>) {
            backend_.clipboard().write(std::move(a.text));
          } else if constexpr (std::is_same_v<T, typename A::Operate>) {
            for (auto& [id, w] : windows_) {
              if (!w.root || !a.make) continue;
              std::unique_ptr<Operation> op = a.make();
              if (!op) continue;
              w.root.widget().operate(w.tree, Layout(w.layout), text_, *op);
              w.redraw.merge(RedrawRequest::next_frame());
            }
          } else {
            exited_ = true;
          }
        },
        action.kind);
  }

  void rebuild(UiWindow& w) {
    if (!program_.view) return;
    Element<M> root = program_.view(w.id);
    if (!root) return;
    if (w.root)
      w.tree.diff(root.widget());
    else
      w.tree = Tree::make(root.widget());
    w.root = std::move(root);
    w.theme = program_.theme ? program_.theme(w.id) : Theme::dark();
    if (program_.title) {
      std::string title = program_.title(w.id);
      if (title != w.title) {
        w.title = title;
        backend_.set_title(w.id, title);
      }
    }
    relayout(w);
    update_cursor(w);
  }

  bool draw_due(std::vector<M>& out) {
    Instant now = backend_.now();
    bool drew = false;
    for (auto& [id, w] : windows_) {
      if (!w.redraw.due(now) || !w.root) continue;
      drew = true;
      w.redraw = RedrawRequest::wait();
      // Animated widgets step on the redraw event before the frame is drawn.
      deliver(w, Event(window::Event(window::RedrawRequested{now})), out);
      draw(w);
    }
    return drew;
  }

  void draw(UiWindow& w) {
    int width = static_cast<int>(std::ceil(w.size.width));
    int height = static_cast<int>(std::ceil(w.size.height));
    if (!w.renderer) w.renderer = std::make_unique<Renderer>(text_, width, height);
    Renderer& r = *w.renderer;
    r.begin_frame(width, height, w.theme.palette.background);
    DrawStyle style{w.theme.palette.text};
    Rectangle viewport{0, 0, w.size.width, w.size.height};
    std::optional<Point> cursor = w.cursor;
    auto ov = w.root.widget().overlay(w.tree, Layout(w.layout), text_, {});
    std::optional<Node> ov_node;
    if (ov) {
      ov_node = ov->layout(text_, w.size);
      if (cursor && ov->is_over(Layout(*ov_node), *cursor)) cursor.reset();
    }
    w.root.widget().draw(w.tree, r, w.theme, style, Layout(w.layout), cursor, viewport);
    if (ov) ov->draw(r, w.theme, style, Layout(*ov_node), w.cursor);
    backend_.present(w.id, r);
  }

  void refresh_subscription() {
    Subscription<M> sub = program_.subscription ? program_.subscription() : Subscription<M>::none();
    listeners_ = std::move(sub.listeners);
    std::set<std::string> wanted;
    for (auto& s : sub.streams) {
      wanted.insert(s.id);
      bool running = std::any_of(streams_.begin(), streams_.end(), [&](auto& r) { return r.id == s.id; });
      if (running) continue;
      auto [tx, rx] = channel<M>(std::max<std::size_t>(1, s.capacity));
      rx.set_notify([this] { backend_.wake(); });
      RunningStream rs{s.id, std::move(rx), {}};
      rs.thread = std::jthread([body = s.run, tx = std::move(tx)](std::stop_token st) mutable {
        body(std::move(tx), st);
      });
      streams_.push_back(std::move(rs));
    }
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (wanted.contains(it->id)) {
        ++it;
        continue;
      }
      // Stop first, so a stream that finds its output closed knows it was ended on purpose.
      it->thread.request_stop();
      it->output.close();
      it = streams_.erase(it);
    }
  }

  void stop_streams() {
    for (auto& s : streams_) {
      s.thread.request_stop();
      s.output.close();
    }
    streams_.clear();
  }

  Backend& backend_;
  Program<M> program_;
  RuntimeSettings settings_;
  TextEngine text_;
  std::map<WindowId, UiWindow> windows_;
  std::vector<typename Subscription<M>::Listener> listeners_;
  std::vector<RunningStream> streams_;
  Sender<M> inbox_tx_;
  Receiver<M> inbox_rx_;
  std::atomic<std::size_t> in_flight_{0};
  bool exited_ = false;
  std::optional<Error> failure_;
  // Last, so that it is destroyed first: running jobs still reach the inbox.
  Executor executor_;
};

}  // namespace vantor::ui
