#pragma once
// Shared pieces of the toolkit's tests: the toy message and helpers around headless frames.

#include <gtest/gtest.h>

#include <string>

#include "vantor/testing/test_output.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"

namespace vantor::ui::test {

// The toy message the tests publish.
struct Msg {
  std::string name;
  int value = 0;
  friend bool operator==(const Msg&, const Msg&) = default;
};

using E = Element<Msg>;

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& param_info) const {
    return std::string(param_info.param.name);
  }
};

// A key press of a character key (or of a named key when `named` is given).
inline Event key_press(const std::string& character, keyboard::Named named = keyboard::Named::None) {
  keyboard::KeyPressed k;
  k.key.named = named;
  k.key.character = character;
  k.text = character;
  return Event(keyboard::Event(std::move(k)));
}

// Lays `root` out in a window of `size` with a fresh tree; returns the root node.
inline Node layout_of(Element<Msg>& root, TextEngine& text, Size size, Tree* keep = nullptr) {
  Tree local = Tree::make(root.widget());
  Tree& tree = keep ? *keep : local;
  if (keep) tree = Tree::make(root.widget());
  return root.widget().layout(tree, text, Limits{{0, 0}, size});
}

// Draws `root` into a frame of `size` on `background` and saves it as <name>.png in the test's
// output folder.
inline void draw_and_save(Element<Msg>& root, Renderer& renderer, Size size, const std::string& name,
                          const Theme& theme = Theme::dark()) {
  Tree tree = Tree::make(root.widget());
  Node node = root.widget().layout(tree, renderer.text(), Limits{{0, 0}, size});
  renderer.begin_frame(static_cast<int>(size.width), static_cast<int>(size.height), theme.palette.background);
  root.widget().draw(tree, renderer, theme, DrawStyle{theme.palette.text}, Layout(node), std::nullopt,
                     Rectangle{0, 0, size.width, size.height});
  auto saved = renderer.save_png(vantor::testing::test_output_dir() / (name + ".png"));
  EXPECT_TRUE(saved.has_value());
}

// The bounding box of the pixels of `r` inside `area` that differ from `background`.
inline Rectangle ink_bounds(const Renderer& r, Rectangle area, Rgba8 background) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x)
      if (r.pixel(x, y) != background) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1)};
}

inline bool near(Rgba8 a, Rgba8 b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// A zero-size widget that publishes "spy" for every key press no earlier widget captured.
struct KeySpy final : Widget<Msg> {
  Sizing size() const override { return {Length::fixed(0), Length::fixed(0)}; }
  Node layout(Tree&, TextEngine&, const Limits&) override { return Node::with_size({0, 0}); }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {}
  void update(Tree&, const Event& event, Layout, std::optional<Point>, TextEngine&, Clipboard&, Shell<Msg>& shell,
              const Rectangle&) override {
    if (keyboard_event<keyboard::KeyPressed>(event) && !shell.is_event_captured()) shell.publish(Msg{"spy"});
  }
};

// A one-window program over the headless backend whose view the test gives. Every message is
// recorded; `on_update` may answer one with a task, and `run` carries out a task as if an update
// had returned it.
struct App {
  HeadlessBackend backend;
  WindowId window;
  std::vector<Msg> received;
  std::function<E()> view;
  std::function<Task<Msg>(const Msg&)> on_update;
  std::vector<Task<Msg>> pending;
  std::unique_ptr<Runtime<Msg>> runtime;

  explicit App(std::function<E()> v, Size size = {300, 200}) : view(std::move(v)) {
    backend.save_frames(vantor::testing::test_output_dir());
    Program<Msg> p;
    p.boot = [this, size] {
      WindowSettings s;
      s.size = size;
      auto [id, task] = window_action::open<Msg>(s);
      window = id;
      return std::move(task);
    };
    p.update = [this](Msg m) {
      if (m.name == "\x01run") {
        Task<Msg> t = std::move(pending.front());
        pending.erase(pending.begin());
        return t;
      }
      received.push_back(m);
      return on_update ? on_update(received.back()) : Task<Msg>::none();
    };
    p.view = [this](WindowId) { return view(); };
    p.subscription = [] {
      return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
        if (window_event<window::Focused>(e)) return Msg{"\x01run"};
        return std::nullopt;
      });
    };
    runtime = std::make_unique<Runtime<Msg>>(backend, std::move(p));
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }
  void click(Point p) {
    backend.click(window, p);
    runtime->run_until_idle();
  }
  void send(Event e) {
    backend.push(window, std::move(e));
    runtime->run_until_idle();
  }
  void move_to(Point p) { send(mouse::Event(mouse::CursorMoved{p})); }
  // Carries out `task` as an update's answer would be.
  void run(Task<Msg> task) {
    static const Event run_event{window::Event(window::Focused{})};
    pending.push_back(std::move(task));
    send(run_event);
  }
  // Rebuilds the view (after the test changed what it shows).
  void refresh() { run(Task<Msg>::none()); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& m : received) out.push_back(m.name);
    return out;
  }
  const Node& root() const { return *runtime->layout(window); }
  const Renderer& frame() const { return *runtime->frame(window); }
};

inline Rgba8 rgba8(Color c) {
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace vantor::ui::test
