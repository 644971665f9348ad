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

inline Rgba8 rgba8(Color c) {
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace vantor::ui::test
