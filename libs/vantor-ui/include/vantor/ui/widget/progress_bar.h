#pragma once
// Progress bar: a value within a range shown as a filled part of a bar. Default length Fill,
// default thickness 30.

#include <functional>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using ProgressBarStyleFn = std::function<ProgressBarStyle(const Theme&)>;

// Draws the bar: the background over `bounds` and the bar over the part `fraction` (0..1) of it.
void draw_progress_bar(Renderer& renderer, const ProgressBarStyle& style, Rectangle bounds, float fraction);

template <class M>
class ProgressBar final : public Widget<M> {
 public:
  ProgressBar(float min, float max, float value) : min_(min), max_(max), value_(value) {}
  ProgressBar&& length(Length l) && { length_ = l; return std::move(*this); }
  ProgressBar&& thickness(float t) && { thickness_ = t; return std::move(*this); }
  ProgressBar&& style(ProgressBarStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {length_, Length::fixed(thickness_)}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    Sizing s = size();
    return Node::with_size(limits.width(s.width).height(s.height).resolve(s.width, s.height, {0, 0}));
  }
  // The filled fraction, 0 for an empty or inverted range.
  float fraction() const {
    if (!(max_ > min_)) return 0;
    float f = (value_ - min_) / (max_ - min_);
    return f != f ? 0.0f : std::clamp(f, 0.0f, 1.0f);
  }
  void draw(const Tree&, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point>, const Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_progress_bar(renderer, style_ ? style_(theme) : default_progress_bar_style(theme), layout.bounds(), fraction());
  }

 private:
  float min_, max_, value_;
  Length length_ = Length::fill();
  float thickness_ = 30;
  ProgressBarStyleFn style_;
};

template <class M>
ProgressBar<M> progress_bar(float min, float max, float value) {
  return ProgressBar<M>(min, max, value);
}

}  // namespace vantor::ui
