/*
 * Holds an ordered list of child elements whose index i matches tree.children[i] and
 * layout.child(i). Layout hands raw widget pointers to flex_layout. Update, operate, diff and
 * overlay delegate to shared helpers over the same list, while draw and mouse_interaction loop
 * here. Row and Column are the horizontal and vertical instantiations, built by row() and
 * column().
 */
#pragma once
// Row and column: children one after the other along an axis, with spacing and padding.
//
// Events reach the children in child order; every child sees whether an earlier one captured the
// event. Only children that intersect the visible area are drawn.

#include <vector>

#include "vantor/ui/widget.h"

namespace vantor::ui {

template <class M, Axis AXIS>
class Flex final : public Widget<M> {
 public:
  Flex() = default;
  explicit Flex(std::vector<Element<M>> children) : children_(std::move(children)) {}

  Flex&& push(Element<M> child) && { children_.push_back(std::move(child)); return std::move(*this); }
  // This is the in-place variant for filling a Flex in a loop, whereas push is for rvalue
  // chaining.
  void add(Element<M> child) { children_.push_back(std::move(child)); }
  Flex&& spacing(float s) && { spacing_ = s; return std::move(*this); }
  Flex&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  Flex&& padding(float p) && { padding_ = Padding::all(p); return std::move(*this); }
  Flex&& width(Length w) && { width_ = w; return std::move(*this); }
  Flex&& height(Length h) && { height_ = h; return std::move(*this); }
  // Placement of the children on the cross axis.
  Flex&& align_items(Alignment a) && { align_ = a; return std::move(*this); }
  Flex&& clip(bool c = true) && { clip_ = c; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    // The pointers do not own the widgets and are only used for this call to flex_layout.
    std::vector<WidgetCore*> ws;
    ws.reserve(children_.size());
    for (auto& c : children_) ws.push_back(c.get());
    return flex_layout(AXIS, text, limits, width_, height_, padding_, spacing_, align_, ws, tree.children);
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    // Clipping narrows the viewport that is used both to cull the children and to pass down to
    // them.
    Rectangle vp = clip_ ? viewport.intersection(bounds) : viewport;
    if (clip_) renderer.push_clip(bounds);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      Layout child = layout.child(i);
      // A child whose bounds miss the visible area is skipped without calling its draw.
      if (!child.bounds().intersects(vp)) continue;
      children_[i].widget().draw(tree.children[i], renderer, theme, style, child, cursor, vp);
    }
    if (clip_) renderer.pop_clip();
  }

  std::vector<Tree> children() const override { return child_trees<M>(children_); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, children_); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    operate_children<M>(children_, tree, layout, text, op);
  }
  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    update_children<M>(children_, tree, event, layout, cursor, text, clipboard, shell, viewport);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    // Children are asked in order, and the first non-None answer wins, so an earlier child takes
    // precedence where children overlap.
    for (std::size_t i = 0; i < children_.size(); ++i) {
      Interaction it = children_[i].widget().mouse_interaction(tree.children[i], layout.child(i), cursor, viewport);
      if (it != Interaction::None) return it;
    }
    return Interaction::None;
  }
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    return children_overlay(children_, tree, layout, text, translation);
  }

 private:
  std::vector<Element<M>> children_;
  // The spacing, padding and alignment are only consumed by flex_layout.
  float spacing_ = 0;
  Padding padding_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  Alignment align_ = Alignment::Start;
  bool clip_ = false;
};

template <class M>
using Row = Flex<M, Axis::Horizontal>;
template <class M>
using Column = Flex<M, Axis::Vertical>;

// M cannot be deduced from the arguments, so callers write row<M>(...). Each argument must convert
// to Element<M>.
template <class M, class... E>
Row<M> row(E&&... children) {
  std::vector<Element<M>> v;
  (v.push_back(Element<M>(std::forward<E>(children))), ...);
  return Row<M>(std::move(v));
}
template <class M, class... E>
Column<M> column(E&&... children) {
  std::vector<Element<M>> v;
  (v.push_back(Element<M>(std::forward<E>(children))), ...);
  return Column<M>(std::move(v));
}

}  // namespace vantor::ui
