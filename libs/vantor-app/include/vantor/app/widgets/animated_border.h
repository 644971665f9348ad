#pragma once
// Animated border: a rounded frame whose rim is painted with a green linear gradient that turns
// once every 5 s while its window has the keyboard focus. No content, no input, no messages.
//
// Redraws: 33 ms apart while the window is focused (and before any focus event); none after a
// focus loss, when the frame keeps its last angle; the next frame on focus gain. The animation
// clock starts with the first event the widget's state sees and keeps running while unfocused.

#include <chrono>
#include <optional>

#include "vantor/app/widgets/leaf.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

inline constexpr ui::Color BORDER_GREEN = ui::Color::rgb8(35, 206, 107);
inline constexpr ui::Color BORDER_DARK_GREEN = ui::Color::rgb8(18, 105, 54);
inline constexpr std::chrono::milliseconds BORDER_FRAME{33};
inline constexpr float BORDER_TURN_SECONDS = 5;
// The clock restarts past this many seconds, where an f32 still resolves the frames.
inline constexpr float BORDER_CLOCK_LIMIT = 16777216;

struct AnimatedBorderState {
  bool started = false;  // `start` has been set
  ui::Instant start{};   // origin of the animation clock
  float elapsed = 0;     // seconds from `start` to the last animation frame
  bool animating = true; // the window has the focus
};

// Handles one window event; returns the redraw the widget asks for, if any.
std::optional<ui::RedrawRequest> animated_border_update(AnimatedBorderState& state, const ui::Event& event);
// The gradient's angle in radians after `elapsed` seconds, in [0, 2 pi).
float animated_border_angle(float elapsed);
// Draws the gradient rim and the grey inner quad over `bounds`.
void draw_animated_border(ui::Renderer& renderer, const AnimatedBorderState& state, ui::Rectangle bounds, float radius,
                          float border);

template <class M>
class AnimatedBorder final : public ui::Widget<M> {
 public:
  AnimatedBorder() = default;

  AnimatedBorder&& width(ui::Length w) && { width_ = w; return std::move(*this); }
  AnimatedBorder&& height(ui::Length h) && { height_ = h; return std::move(*this); }
  AnimatedBorder&& radius(float r) && { radius_ = r; return std::move(*this); }
  AnimatedBorder&& border(float b) && { border_ = b; return std::move(*this); }

  ui::Sizing size() const override { return {width_, height_}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, width_, height_);
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme&, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_animated_border(renderer, tree.state_as<AnimatedBorderState>(), layout.bounds(), radius_, border_);
  }
  ui::Tag tag() const override { return ui::Tag::of<AnimatedBorderState>(); }
  ui::State state() const override { return ui::State::make(AnimatedBorderState{}); }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout, std::optional<ui::Point>, ui::TextEngine&,
              ui::Clipboard&, ui::Shell<M>& shell, const ui::Rectangle&) override {
    auto& st = tree.state_as<AnimatedBorderState>();
    if (!st.started) {
      st.started = true;
      st.start = event_time(event, shell);
    }
    if (auto request = animated_border_update(st, event)) {
      if (request->kind == ui::RedrawRequest::Kind::At)
        shell.request_redraw_at(request->at);
      else
        shell.request_redraw();
    }
  }

 private:
  ui::Length width_ = ui::Length::fixed(36);
  ui::Length height_ = ui::Length::fixed(36);
  float radius_ = 8;
  float border_ = 2;
};

}  // namespace vantor::app
