#pragma once
// Shared pieces of the widget tests: a small message type and a one-window program over the
// headless backend whose view the test gives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantor/testing/test_output.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"

namespace vantor::app::test {

// The message the test widgets publish.
struct Msg {
  std::string name;
  std::size_t column = 0;
  float delta = 0;
  friend bool operator==(const Msg&, const Msg&) = default;
};

using E = ui::Element<Msg>;

struct App {
  ui::HeadlessBackend backend;
  ui::WindowId window;
  std::vector<Msg> received;
  std::function<E()> view;
  std::unique_ptr<ui::Runtime<Msg>> runtime;

  // `save_frames`: write every presented frame to the test's output folder (the last one stays).
  explicit App(std::function<E()> v, ui::Size size = {300, 200}, bool save_frames = true) : view(std::move(v)) {
    if (save_frames) backend.save_frames(vantor::testing::test_output_dir());
    ui::Program<Msg> p;
    p.boot = [this, size] {
      ui::WindowSettings s;
      s.size = size;
      auto [id, task] = ui::window_action::open<Msg>(s);
      window = id;
      return std::move(task);
    };
    p.update = [this](Msg m) {
      received.push_back(std::move(m));
      return ui::Task<Msg>::none();
    };
    p.view = [this](ui::WindowId) { return view(); };
    runtime = std::make_unique<ui::Runtime<Msg>>(backend, std::move(p));
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }
  void send(ui::Event e) {
    backend.push(window, std::move(e));
    runtime->run_until_idle();
  }
  // One turn of the loop that waits (on the virtual clock) for the next requested redraw.
  void next_frame() { runtime->step(runtime->next_deadline()); }
  ui::Instant now() { return backend.now(); }
  const ui::Renderer& frame() { return *runtime->frame(window); }
  void save_frame(const std::string& name) {
    EXPECT_TRUE(frame().save_png(vantor::testing::test_output_dir() / (name + ".png")).has_value());
  }
  // The tree state of the widget at `path` (child indices from the root).
  template <class T>
  T& state(std::initializer_list<std::size_t> path = {}) {
    ui::Tree* t = runtime->tree(window);
    for (std::size_t i : path) t = &t->children[i];
    return t->state_as<T>();
  }
};

inline ui::Event mouse(ui::mouse::Event e) { return ui::Event(std::move(e)); }
inline ui::Event move_to(ui::Point p) { return mouse(ui::mouse::CursorMoved{p}); }
inline ui::Event press(ui::MouseButton b = ui::MouseButton::Left) { return mouse(ui::mouse::ButtonPressed{b}); }
inline ui::Event release(ui::MouseButton b = ui::MouseButton::Left) { return mouse(ui::mouse::ButtonReleased{b}); }
inline ui::Event window_event(ui::window::Event e) { return ui::Event(std::move(e)); }

inline ui::Rgba8 rgba8(ui::Color c) {
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

inline bool near(ui::Rgba8 a, ui::Rgba8 b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// Draws `widget` alone at `bounds` (window coordinates) into `renderer` over `background`, with a
// fresh tree, and saves the frame as <name>.png in the test's output folder.
inline void draw_alone(ui::Widget<Msg>& widget, ui::Tree& tree, ui::Renderer& renderer, ui::Rectangle bounds,
                       ui::Color background, const std::string& name) {
  ui::Node node = widget.layout(tree, renderer.text(), ui::Limits::exact(bounds.size()));
  renderer.begin_frame(renderer.width(), renderer.height(), background);
  ui::Rectangle viewport{0, 0, static_cast<float>(renderer.width()), static_cast<float>(renderer.height())};
  widget.draw(tree, renderer, ui::Theme::dark(), ui::DrawStyle{}, ui::Layout(node, {bounds.x, bounds.y}), std::nullopt,
              viewport);
  EXPECT_TRUE(renderer.save_png(vantor::testing::test_output_dir() / (name + ".png")).has_value());
}

}  // namespace vantor::app::test
