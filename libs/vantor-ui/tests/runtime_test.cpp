// The runtime: batch and task order, redraw requests, tree state across view passes, event
// delivery order, deferred work, streams and window actions.

#include <gtest/gtest.h>

#include <map>

#include "support.h"

namespace vantor::ui::test {
namespace {

using namespace std::chrono_literals;

// Drives a Runtime over a HeadlessBackend through Harness, whose Program opens one window at boot
// and logs every update, view and subscription call into a shared vector before deferring to
// replaceable hooks. Tests push events into the backend, run the runtime until idle or step it to
// deadlines, then compare the log, typed state in the widget tree, the backend's windows and
// clipboard, or redraw requests. Probe, Ticker and Markable are minimal widgets, each keeping a
// small state struct in the tree, used to watch delivery order and capture, redraw scheduling and
// operations by id. Channel and RedrawRequest are also checked on their own.
Event press() { return mouse::Event(mouse::ButtonPressed{MouseButton::Left}); }
Event move_to(Point p) { return mouse::Event(mouse::CursorMoved{p}); }

// A program whose parts the tests fill in; the boot task opens one window of 200 x 100.
struct Harness {
  HeadlessBackend backend;
  // Shared record of calls that the assertions read; Probe and its overlay append to it through a
  // pointer.
  std::vector<std::string> log;
  // Set by the boot task from the id that window_action::open returns; send pushes events to it.
  WindowId window;
  // The hooks are read on every call, but start already runs the first update and view passes, so
  // tests set them before start.
  std::function<Task<Msg>(Msg)> on_update = [](Msg) { return Task<Msg>::none(); };
  std::function<E()> on_view = [] { return E(space<Msg>(Length::fill(), Length::fill())); };
  std::function<Subscription<Msg>()> on_subscription = [] { return Subscription<Msg>::none(); };
  WindowSettings settings = [] {
    WindowSettings s;
    s.size = {200, 100};
    return s;
  }();
  std::unique_ptr<Runtime<Msg>> runtime;

  void start() {
    backend.save_frames(vantor::testing::test_output_dir());
    Program<Msg> p;
    // The Program's lambdas capture this, so the Harness must stay in place while the runtime
    // lives.
    p.boot = [this] {
      auto [id, task] = window_action::open<Msg>(settings);
      window = id;
      return std::move(task);
    };
    p.update = [this](Msg m) {
      log.push_back("update:" + m.name);
      return on_update(std::move(m));
    };
    p.view = [this](WindowId) {
      log.push_back("view");
      return on_view();
    };
    p.title = [](WindowId) { return std::string("test"); };
    p.theme = [](WindowId) { return Theme::dark(); };
    p.subscription = [this] {
      log.push_back("subscription");
      return on_subscription();
    };
    runtime = std::make_unique<Runtime<Msg>>(backend, std::move(p));
    // A fatal assertion here returns only from start; the calling test goes on with a runtime that
    // may not have started.
    ASSERT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
    // Drops what boot produced, so each test's log begins with its own events.
    log.clear();
  }
  void send(Event e) {
    backend.push(window, std::move(e));
    // Running until idle lets each send observe the whole cascade of messages, tasks and view
    // passes the event causes.
    runtime->run_until_idle();
  }
};

// Publishes a message for every left press, capturing it when asked; logs whether an earlier
// widget captured the event; can also put an overlay over the window that logs first.
struct ProbeState {
  // Kept in the widget tree, so the count lasts only as long as the runtime keeps the widget's
  // tree node.
  int presses = 0;
};

class Probe final : public Widget<Msg> {
 public:
  // capture makes the probe capture every press it sees; with_overlay makes it place an overlay
  // that logs first.
  Probe(std::vector<std::string>* log, std::string name, bool capture, bool with_overlay = false)
      : log_(log), name_(std::move(name)), capture_(capture), overlay_(with_overlay) {}
  Sizing size() const override { return {Length::fixed(20), Length::fixed(20)}; }
  Node layout(Tree&, TextEngine&, const Limits& l) override {
    // Resolves the limits to a fixed 20 x 20, whatever room the parent offers.
    return Node::with_size(l.width(Length::fixed(20)).height(Length::fixed(20)).resolve(Length::fixed(20), Length::fixed(20), {}));
  }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {}
  // The tag and initial state let the runtime tell a node's kind and give a fresh ProbeState where
  // the node is new or was of another type, as the tree-state test checks.
  Tag tag() const override { return Tag::of<ProbeState>(); }
  State state() const override { return State::make(ProbeState{}); }
  void update(Tree& tree, const Event& e, Layout, std::optional<Point>, TextEngine&, Clipboard&, Shell<Msg>& shell,
              const Rectangle&) override {
    if (!mouse_event<mouse::ButtonPressed>(e)) return;
    tree.state_as<ProbeState>().presses++;
    NativeHandle handle = shell.native_handle();
    // The handle must be the headless kind and name the same window the shell reports.
    EXPECT_EQ(handle.kind, NativeHandle::Kind::Headless);
    EXPECT_EQ(handle.window, shell.window().value);
    // Logged before capturing, so a capturing probe reports itself free and only the widgets after
    // it see the capture.
    log_->push_back(name_ + (shell.is_event_captured() ? ":captured" : ":free"));
    if (capture_) shell.capture_event();
  }
  std::unique_ptr<Overlay<Msg>> overlay(Tree&, Layout, TextEngine&, Vector) override {
    // A null result means no overlay.
    if (!overlay_) return nullptr;
    struct O final : Overlay<Msg> {
      std::vector<std::string>* log;
      std::string name;
      // A 5 x 5 overlay that draws nothing and only logs presses as <name>-overlay.
      Node layout(TextEngine&, Size) override { return Node::with_size({5, 5}); }
      void draw(Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>) const override {}
      void update(const Event& e, Layout, std::optional<Point>, TextEngine&, Clipboard&, Shell<Msg>&) override {
        if (mouse_event<mouse::ButtonPressed>(e)) log->push_back(name + "-overlay");
      }
    };
    auto o = std::make_unique<O>();
    o->log = log_;
    o->name = name_;
    return o;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  bool capture_;
  bool overlay_;
};

TEST(Runtime, BatchFollowUpsRunAfterTheBatchThenSubscriptionActionsAndViews) {
  Harness h;
  h.on_update = [&](Msg m) -> Task<Msg> {
    if (m.name == "a")
      return Task<Msg>::batch_of(Task<Msg>::done({"b"}), write_clipboard<Msg>("copied"), Task<Msg>::done({"c"}));
    if (m.name == "x") return Task<Msg>::done({"y"});
    if (m.name == "b") return Task<Msg>::batch_of(Task<Msg>::done({"d"}),
                                                 window_action::run_with_handle<Msg>(h.window, [&](const NativeHandle& nh) {
                                                   h.log.push_back("action:" + std::to_string(nh.window == h.window.value));
                                                   return std::optional<Msg>();
                                                 }));
    if (m.name == "c") {
      EXPECT_EQ(h.backend.clipboard_text(), "");  // actions wait for the batch's end
    }
    return Task<Msg>::none();
  };
  h.on_subscription = [&] {
    return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      // The message name is the key's character, so key_press("a") yields Msg{"a"}.
      if (auto* k = keyboard_event<keyboard::KeyPressed>(e)) return Msg{k->key.character};
      return std::nullopt;
    });
  };
  h.start();
  // Two messages in one batch: "a" and "x" from two key presses delivered together.
  h.backend.push(h.window, key_press("a"));
  h.backend.push(h.window, key_press("x"));
  h.runtime->run_until_idle();
  // Both key messages update first, then the follow-ups of that round in order (b and c from a's
  // batch, y from x), then d from b's batch one round later; the subscription is rebuilt, the
  // queued action runs, then the view.
  std::vector<std::string> expected = {"update:a", "update:x", "update:b", "update:c", "update:y",
                                       "update:d", "subscription", "action:1", "view"};
  // Only the prefix is pinned; entries after it are not compared.
  ASSERT_GE(h.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(h.log.begin(), h.log.begin() + static_cast<long>(expected.size())), expected);
  // Once the loop is idle, the queued write has run.
  EXPECT_EQ(h.backend.clipboard_text(), "copied");
}

TEST(RedrawRequest, EarliestWins) {
  Instant t0{};
  RedrawRequest r;
  // Merging keeps the earliest At; Wait never displaces an At, while NextFrame displaces any At,
  // even one at t0.
  r.merge(RedrawRequest::at_instant(t0 + 33ms));
  r.merge(RedrawRequest::at_instant(t0 + 16ms));
  EXPECT_EQ(r, RedrawRequest::at_instant(t0 + 16ms));
  r.merge(RedrawRequest::at_instant(t0 + 20ms));
  EXPECT_EQ(r, RedrawRequest::at_instant(t0 + 16ms));
  r.merge(RedrawRequest::wait());
  EXPECT_EQ(r, RedrawRequest::at_instant(t0 + 16ms));
  r.merge(RedrawRequest::next_frame());
  EXPECT_EQ(r.kind, RedrawRequest::Kind::NextFrame);
  r.merge(RedrawRequest::at_instant(t0));
  EXPECT_EQ(r.kind, RedrawRequest::Kind::NextFrame);
  // due is inclusive: t0 + 5ms is not due at t0 but is at exactly t0 + 5ms.
  EXPECT_FALSE(RedrawRequest::at_instant(t0 + 5ms).due(t0));
  EXPECT_TRUE(RedrawRequest::at_instant(t0 + 5ms).due(t0 + 5ms));
}

// Asks, on every redraw, for the next redraw after its interval; counts its frames.
struct TickerState {
  int frames = 0;
};
class Ticker final : public Widget<Msg> {
 public:
  // frames is counted through a pointer, so the int must outlive the widget; the tests keep it for
  // the whole test.
  explicit Ticker(Clock::duration interval, int* frames) : interval_(interval), frames_(frames) {}
  Sizing size() const override { return {Length::fixed(1), Length::fixed(1)}; }
  Node layout(Tree&, TextEngine&, const Limits&) override { return Node::with_size({1, 1}); }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {}
  Tag tag() const override { return Tag::of<TickerState>(); }
  State state() const override { return State::make(TickerState{}); }
  void update(Tree& tree, const Event& e, Layout, std::optional<Point>, TextEngine&, Clipboard&, Shell<Msg>& shell,
              const Rectangle&) override {
    if (auto* r = window_event<window::RedrawRequested>(e)) {
      ++*frames_;
      tree.state_as<TickerState>().frames++;
      // Schedules from the instant the redraw event carries, so with a stepped clock each interval
      // counts from the frame it was drawn in.
      shell.request_redraw_at(r->now + interval_);
    }
  }

 private:
  Clock::duration interval_;
  int* frames_;
};

TEST(Runtime, TwoRedrawRequestsTheEarliestWins) {
  Harness h;
  int slow = 0, fast = 0;
  // Each ticker drew once during start at t, asking for t + 33ms and t + 16ms; the window's merged
  // request keeps t + 16ms.
  h.on_view = [&] { return E(row<Msg>(Ticker(33ms, &slow), Ticker(16ms, &fast))); };
  h.start();
  Instant t = h.backend.now();
  RedrawRequest r = h.runtime->redraw_request(h.window);
  ASSERT_EQ(r.kind, RedrawRequest::Kind::At);
  EXPECT_EQ(r.at, t + 16ms);
  // Stepping to that instant draws once more, and both widgets see the redraw.
  int before = fast;
  // next_deadline is t + 16ms, and stepping to it moves the headless clock there, as the next
  // check shows.
  h.runtime->step(h.runtime->next_deadline());
  EXPECT_EQ(h.backend.now(), t + 16ms);
  EXPECT_EQ(fast, before + 1);
  // Both redraw at t + 16ms: the fast one asks for t + 32ms, the slow one for t + 49ms, and the
  // earlier wins.
  EXPECT_EQ(h.runtime->redraw_request(h.window).at, t + 32ms);
}

TEST(Runtime, TreeStateSurvivesViewPassesWhilePlaceAndTagStay) {
  Harness h;
  int variant = 0;
  int ticks = 0;
  h.on_view = [&]() -> E {
    // Variant 0 puts the probe at place 0, variant 1 at place 1 behind a space, and variant 2 a
    // Ticker at place 0.
    if (variant == 0) return row<Msg>(Probe(&h.log, "p", false), space<Msg>(Length::fixed(5), Length::fixed(5)));
    if (variant == 1) return row<Msg>(space<Msg>(Length::fixed(5), Length::fixed(5)), Probe(&h.log, "p", false));
    return row<Msg>(Ticker(1s, &ticks), space<Msg>(Length::fixed(5), Length::fixed(5)));
  };
  h.on_update = [](Msg) { return Task<Msg>::none(); };
  h.on_subscription = [] {
    return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      // Each press yields a message and so a view pass; that pass is what makes a change of
      // variant take effect.
      if (mouse_event<mouse::ButtonPressed>(e)) return Msg{"rebuild"};
      return std::nullopt;
    });
  };
  h.start();
  auto presses = [&](std::size_t child) {
    return h.runtime->tree(h.window)->children[child].state_as<ProbeState>().presses;
  };
  h.send(move_to({5, 5}));
  h.send(press());
  h.send(press());
  EXPECT_EQ(presses(0), 2);  // two view passes in between, state kept
  variant = 1;               // the probe moves to another place: fresh state there
  // The view pass that moves the probe follows this press's message, so only the later press can
  // reach the probe at place 1.
  h.send(press());
  h.send(move_to({30, 5}));
  h.send(press());
  // Place 0 now holds the space, which keeps no state.
  EXPECT_EQ(h.runtime->tree(h.window)->children[0].tag, Tag::stateless());
  EXPECT_EQ(presses(1), 1);
  variant = 2;  // another widget type at the probe's old place: its own state
  h.send(press());
  // Same place, new type: the Ticker gets its own state, not the probe's.
  EXPECT_EQ(h.runtime->tree(h.window)->children[0].tag, Tag::of<TickerState>());
}

TEST(Runtime, EventsReachOverlaysFirstThenChildrenInOrderWithCapture) {
  Harness h;
  std::vector<Status> statuses;
  h.on_view = [&] {
    return E(row<Msg>(Probe(&h.log, "A", true), Probe(&h.log, "B", false), Probe(&h.log, "C", false, true)));
  };
  h.on_subscription = [&] {
    return Subscription<Msg>::listen_with([&](const Event& e, Status s, WindowId) -> std::optional<Msg> {
      if (mouse_event<mouse::ButtonPressed>(e)) statuses.push_back(s);
      return std::nullopt;
    });
  };
  h.start();
  h.send(move_to({50, 50}));
  h.send(press());
  // The overlay sees the press first; then the children in order, A free and capturing, so B and C
  // report the capture.
  std::vector<std::string> expected = {"C-overlay", "A:free", "B:captured", "C:captured"};
  EXPECT_EQ(h.log, expected);
  ASSERT_EQ(statuses.size(), 1u);
  // The subscription is called once for the press and receives the captured status.
  EXPECT_EQ(statuses[0], Status::Captured);
}

TEST(Runtime, DeferredWorkAnswersWithAMessage) {
  Harness h;
  h.on_update = [](Msg m) -> Task<Msg> {
    if (m.name == "go")
      return Task<Msg>::perform([]() -> std::optional<Msg> {
        std::this_thread::sleep_for(5ms);
        return Msg{"done", 42};
      });
    return Task<Msg>::none();
  };
  h.on_subscription = [] {
    return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      if (keyboard_event<keyboard::KeyPressed>(e)) return Msg{"go"};
      return std::nullopt;
    });
  };
  h.start();
  h.send(key_press("", keyboard::Named::Enter));
  // send's run until idle covered the deferred answer and the view pass after it.
  EXPECT_EQ(h.log.back(), "view");
  EXPECT_NE(std::find(h.log.begin(), h.log.end(), "update:done"), h.log.end());
}

TEST(Runtime, StreamBurstThroughBoundedChannelArrivesCompleteAndInOrder) {
  Harness h;
  std::vector<int> got;
  h.on_update = [&](Msg m) {
    if (m.name == "n") got.push_back(m.value);
    return Task<Msg>::none();
  };
  h.on_subscription = [] {
    // A stream with id burst and capacity 100: sends wait while the channel is full, and a false
    // return ends the producer.
    return Subscription<Msg>::run("burst", 100, [](Sender<Msg> out, std::stop_token stop) {
      for (int i = 0; i < 250; ++i)
        if (!out.send({"n", i}, stop)) return;
    });
  };
  h.start();
  // At most 200 steps with no deadline, stopping early once all 250 arrive; a lost or reordered
  // message fails below.
  for (int i = 0; i < 200 && got.size() < 250; ++i) {
    h.runtime->step(std::nullopt);
  }
  ASSERT_EQ(got.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(Channel, BoundedSendWaitsAndClosedChannelsFail) {
  auto [tx, rx] = channel<int>(2);
  // Capacity 2: try_send fails on a full channel instead of waiting.
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_TRUE(tx.try_send(2));
  EXPECT_FALSE(tx.try_send(3));  // full
  // The producer owns a copy of the sender; its send(3) waits until a recv frees a slot.
  std::jthread producer([&, s = tx]() mutable { EXPECT_TRUE(s.send(3)); });
  EXPECT_EQ(rx.recv(), 1);
  // Joined after the first recv, so 3 has entered the freed slot behind 2.
  producer.join();
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), 3);
  // Closing the receiver makes every later send fail.
  rx.close();
  EXPECT_FALSE(tx.send(4));
  EXPECT_TRUE(tx.is_closed());
  auto [tx2, rx2] = channel<int>();
  // Default capacity; once the only sender is gone, recv returns nullopt rather than waiting.
  tx2 = Sender<int>();  // the only sender goes: the receiver sees the end
  EXPECT_EQ(rx2.recv(), std::nullopt);
}

TEST(Runtime, WindowActionsOpenHiddenShowCloseAndExit) {
  Harness h;
  WindowId second;
  std::vector<std::string> events;
  h.on_update = [&](Msg m) -> Task<Msg> {
    // Opens a hidden, undecorated 120 x 80 window and keeps its id for the later keys.
    if (m.name == "open") {
      WindowSettings s;
      s.size = {120, 80};
      s.visible = false;
      s.decorations = false;
      auto [id, task] = window_action::open<Msg>(s);
      second = id;
      return std::move(task);
    }
    if (m.name == "show") return window_action::set_mode<Msg>(second, WindowMode::Windowed);
    if (m.name == "close") return window_action::close<Msg>(second);
    // The Closed event becomes this message, and exit ends the runtime.
    if (m.name == "closed") return exit<Msg>();
    return Task<Msg>::none();
  };
  h.on_subscription = [&] {
    return Subscription<Msg>::listen_with([&](const Event& e, Status, WindowId id) -> std::optional<Msg> {
      // Logs 1 only for the second window; the first window's Opened was cleared after start.
      if (window_event<window::Opened>(e)) events.push_back("opened:" + std::to_string(id == second));
      if (window_event<window::Closed>(e)) return Msg{"closed"};
      if (auto* k = keyboard_event<keyboard::KeyPressed>(e)) return Msg{k->key.character};
      return std::nullopt;
    });
  };
  h.start();
  events.clear();
  // A key's character becomes the message name, so each key drives one step of the sequence.
  auto key = [&](const char* c) { h.send(key_press(c)); };
  key("open");
  ASSERT_NE(h.backend.window(second), nullptr);
  EXPECT_FALSE(h.backend.window(second)->visible);
  EXPECT_FALSE(h.backend.window(second)->settings.decorations);
  EXPECT_EQ(events, std::vector<std::string>{"opened:1"});
  EXPECT_GE(h.backend.window(second)->frames, 1u);  // drawn while hidden, ready to show
  key("show");
  EXPECT_TRUE(h.backend.window(second)->visible);
  key("close");
  EXPECT_EQ(h.backend.window(second), nullptr);
  EXPECT_FALSE(h.runtime->has_window(second));
  // Closing the second window produced closed, whose exit task ended the runtime.
  EXPECT_TRUE(h.runtime->exited());
}

// A widget with an id whose state an operation can reach.
struct MarkState {
  int marks = 0;
};
class Markable final : public Widget<Msg> {
 public:
  explicit Markable(WidgetId id) : id_(id) {}
  Sizing size() const override { return {Length::fixed(10), Length::fixed(10)}; }
  Node layout(Tree&, TextEngine&, const Limits&) override { return Node::with_size({10, 10}); }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {}
  Tag tag() const override { return Tag::of<MarkState>(); }
  State state() const override { return State::make(MarkState{}); }
  // Hands the operation the widget's state and id; the operation decides which widgets to act on.
  void operate(Tree& tree, Layout, TextEngine&, Operation& op) override { op.custom(&tree.state_as<MarkState>(), &id_); }

 private:
  WidgetId id_;
};

TEST(Runtime, OperateActionReachesWidgetsById) {
  Harness h;
  WidgetId a = WidgetId::unique(), b = WidgetId::unique();
  // The container wraps the row, so the markables sit at children[0].children[0] and
  // children[0].children[1].
  h.on_view = [&] { return E(container<Msg>(row<Msg>(Markable(a), Markable(b)))); };
  h.on_update = [&](Msg m) -> Task<Msg> {
    if (m.name != "mark") return Task<Msg>::none();
    // Each mark message builds a fresh Mark aimed at b and runs it over the window's tree.
    return operate<Msg>([&]() -> std::unique_ptr<Operation> {
      struct Mark final : Operation {
        WidgetId target;
        void custom(void* state, const WidgetId* id) override {
          // Only the matching id is marked; a null id is skipped.
          if (id && *id == target) static_cast<MarkState*>(state)->marks++;
        }
      };
      auto op = std::make_unique<Mark>();
      op->target = b;
      return op;
    });
  };
  h.on_subscription = [] {
    return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      if (keyboard_event<keyboard::KeyPressed>(e)) return Msg{"mark"};
      return std::nullopt;
    });
  };
  h.start();
  h.send(key_press("m"));
  h.send(key_press("m"));
  Tree& row_tree = h.runtime->tree(h.window)->children[0];
  EXPECT_EQ(row_tree.children[0].state_as<MarkState>().marks, 0);
  // Two key presses, two operations: b counts 2 and a stays at 0.
  EXPECT_EQ(row_tree.children[1].state_as<MarkState>().marks, 2);
}

TEST(Runtime, AWindowThatCannotOpenStopsTheLoopWithTheError) {
  HeadlessBackend backend;
  // Every window open fails with this error.
  backend.refuse_windows(Error{ErrorKind::Io, 0, 0, "no display"});
  Program<Msg> p;
  // Boot opens a window and keeps only the task, dropping the id.
  p.boot = [] { return window_action::open<Msg>(WindowSettings{}).second; };
  p.update = [](Msg) { return Task<Msg>::none(); };
  p.view = [](WindowId) { return E(space<Msg>(Length::fill(), Length::fill())); };
  Runtime<Msg> runtime(backend, std::move(p));
  // run returns the open failure instead of looping; its context is the text given above, and no
  // window remains.
  auto result = runtime.run();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().context, "no display");
  EXPECT_TRUE(runtime.windows().empty());
}

}  // namespace
}  // namespace vantor::ui::test
