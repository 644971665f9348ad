#pragma once
// Slider: a value in [min, max] in whole steps, set by pressing and dragging along a rail.
//
// A press on the slider starts a drag; the value follows the pointer across the whole width
// (left edge min, right edge max, rounded to the nearest step) until the release, which
// publishes the on-release message when one is set. The on-change callback is published only when
// the value actually changes. The shown value is clamped into the range. Default width Fill,
// height 16, step 1.

#include <cmath>
#include <functional>
#include <optional>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using SliderStyleFn = std::function<SliderStyle(const Theme&, SliderStatus)>;

struct SliderState {
  bool dragging = false;
};

// The value for a pointer at `x` over `bounds`: min at or left of the left edge, max at or right
// of the right edge, otherwise the nearest step from min (never past max).
double slider_value_at(Rectangle bounds, float x, double min, double max, double step);
// Draws the rail (split at the handle) and the handle for `fraction` (0..1) of the range.
void draw_slider(Renderer& renderer, const SliderStyle& style, Rectangle bounds, float fraction);

template <class M, class T = float>
class Slider final : public Widget<M> {
 public:
  Slider(T min, T max, T value, std::function<M(T)> on_change)
      : min_(min), max_(max), value_(value), on_change_(std::move(on_change)) {}

  Slider&& step(T s) && { step_ = s; return std::move(*this); }
  Slider&& on_release(M m) && { on_release_ = std::move(m); return std::move(*this); }
  Slider&& width(Length w) && { width_ = w; return std::move(*this); }
  Slider&& height(float h) && { height_ = h; return std::move(*this); }
  Slider&& style(SliderStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {width_, Length::fixed(height_)}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    Limits l = limits.width(width_).height(Length::fixed(height_));
    return Node::with_size(l.resolve(width_, Length::fixed(height_), {0, height_}));
  }

  // The shown value's place in the range, 0..1 (0 for an empty range).
  float fraction() const {
    double lo = static_cast<double>(min_), hi = static_cast<double>(max_);
    if (!(hi > lo)) return 0;
    double f = (std::clamp(static_cast<double>(value_), lo, hi) - lo) / (hi - lo);
    return std::isnan(f) ? 0.0f : static_cast<float>(f);
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle b = layout.bounds();
    if (!b.intersects(viewport)) return;
    SliderStatus st = tree.state_as<SliderState>().dragging   ? SliderStatus::Dragged
                      : cursor && b.contains(*cursor) ? SliderStatus::Hovered
                                                        : SliderStatus::Active;
    draw_slider(renderer, style_ ? style_(theme, st) : default_slider_style(theme, st), b, fraction());
  }

  Tag tag() const override { return Tag::of<SliderState>(); }
  State state() const override { return State::make(SliderState{}); }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&, Clipboard&,
              Shell<M>& shell, const Rectangle&) override {
    auto& st = tree.state_as<SliderState>();
    Rectangle b = layout.bounds();
    auto change = [&](float x) {
      double v = slider_value_at(b, x, static_cast<double>(min_), static_cast<double>(max_), static_cast<double>(step_));
      T next = static_cast<T>(v);
      if (next != value_) {
        value_ = next;  // later events of the same batch compare with what was published
        shell.publish(on_change_(next));
      }
    };
    if (auto* p = mouse_event<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
      if (shell.is_event_captured() || !cursor || !b.contains(*cursor)) return;
      st.dragging = true;
      change(cursor->x);
      shell.capture_event();
      shell.request_redraw();
    } else if (auto* m = mouse_event<mouse::CursorMoved>(event)) {
      if (st.dragging) {
        change(m->position.x);
        shell.capture_event();
      }
      shell.request_redraw();
    } else if (auto* r = mouse_event<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left && st.dragging) {
      st.dragging = false;
      if (on_release_) shell.publish(*on_release_);
      shell.capture_event();
      shell.request_redraw();
    }
  }

  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle&) const override {
    if (tree.state_as<SliderState>().dragging) return Interaction::Grabbing;
    return cursor && layout.bounds().contains(*cursor) ? Interaction::Grab : Interaction::None;
  }

 private:
  T min_, max_, value_;
  std::function<M(T)> on_change_;
  T step_ = T(1);
  std::optional<M> on_release_;
  Length width_ = Length::fill();
  float height_ = 16;
  SliderStyleFn style_;
};

template <class M, class T>
Slider<M, T> slider(T min, T max, T value, std::function<M(T)> on_change) {
  return Slider<M, T>(min, max, value, std::move(on_change));
}

}  // namespace vantor::ui
