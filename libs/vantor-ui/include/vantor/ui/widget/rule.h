/*
 * Rule is a widget that is a line filling its parent along one axis and a fixed thickness across
 * it. size() picks which axis fills from the orientation flag, layout turns that sizing into a
 * node, and draw hands the bounds and orientation to draw_rule. horizontal_rule and vertical_rule
 * only choose the flag.
 */
#pragma once
// Rule: a horizontal or vertical line filling its cross size (the thickness given).

#include <functional>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using RuleStyleFn = std::function<RuleStyle(const Theme&)>;

// Draws a rule of `style` in `bounds` along the longer axis when `horizontal`.
void draw_rule(Renderer& renderer, const RuleStyle& style, Rectangle bounds, bool horizontal);

template <class M>
class Rule final : public Widget<M> {
 public:
  Rule(bool horizontal, float thickness) : horizontal_(horizontal), thickness_(thickness) {}
  Rule&& style(RuleStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  // Horizontal: width Fill, height fixed at the thickness. Vertical swaps them, so a thickness of
  // 2 gives a 2 px tall or 2 px wide strip.
  Sizing size() const override {
    return horizontal_ ? Sizing{Length::fill(), Length::fixed(thickness_)}
                       : Sizing{Length::fixed(thickness_), Length::fill()};
  }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    Sizing s = size();
    // The content size is {0, 0}, so the result comes from the lengths and the limits alone.
    return Node::with_size(limits.width(s.width).height(s.height).resolve(s.width, s.height, {0, 0}));
  }
  void draw(const Tree&, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point>, const Rectangle& viewport) const override {
    // Nothing is drawn while the bounds miss the visible area.
    if (!layout.bounds().intersects(viewport)) return;
    // Without a custom style function, the theme's default rule style is used.
    draw_rule(renderer, style_ ? style_(theme) : default_rule_style(theme), layout.bounds(), horizontal_);
  }

 private:
  bool horizontal_;
  float thickness_;
  RuleStyleFn style_;
};

template <class M>
Rule<M> horizontal_rule(float thickness) {
  return Rule<M>(true, thickness);
}
template <class M>
Rule<M> vertical_rule(float thickness) {
  return Rule<M>(false, thickness);
}

}  // namespace vantor::ui
