/*
 * Lays children on top of each other in one area. Layout measures the first layer, sizes the stack
 * from it, then fits the other layers inside that size. Draw paints the layers in index order, so
 * later layers cover earlier ones, while mouse_interaction asks from the last layer back. Events,
 * operations, tree diffing and overlays go through the shared child helpers. Layer i always uses
 * tree.children[i] and layout.child(i), so the layers and the tree's children must keep the same
 * order and count.
 */
#pragma once
// Stack: layers drawn one over the other in child order. The first layer decides the intrinsic
// size; every later layer is laid out within the stack's final size. Events reach the layers in
// child order, like every other container.

#include <vector>

#include "vantor/ui/widget.h"

namespace vantor::ui {

template <class M>
class Stack final : public Widget<M> {
 public:
  Stack() = default;
  explicit Stack(std::vector<Element<M>> layers) : layers_(std::move(layers)) {}

  // These builders work only on an rvalue and return it, so they chain on a temporary, as in
  // Stack<M>().push(a).clip().
  Stack&& push(Element<M> layer) && { layers_.push_back(std::move(layer)); return std::move(*this); }
  Stack&& width(Length w) && { width_ = w; return std::move(*this); }
  Stack&& height(Length h) && { height_ = h; return std::move(*this); }
  Stack&& clip(bool c = true) && { clip_ = c; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    // An empty stack has no first layer to measure, so its intrinsic size is zero.
    if (layers_.empty()) return Node::with_size(l.resolve(width_, height_, {0, 0}));
    // The first layer is laid out against the loosened limits, and its size becomes the stack's
    // intrinsic size.
    Node base = layers_[0].widget().layout(tree.children[0], text, l.loose());
    Size size = l.resolve(width_, height_, base.size());
    Node node = Node::with_size(size);
    node.children.push_back(std::move(base));
    // Later layers may take any size from zero up to the stack's, so they can never make the stack
    // bigger: a 200x100 stack gives them limits {0,0} to {200,100}.
    Limits inner{{0, 0}, size};
    for (std::size_t i = 1; i < layers_.size(); ++i)
      node.children.push_back(layers_[i].widget().layout(tree.children[i], text, inner));
    return node;
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    // With clipping on, the layers get only the part of the viewport inside the stack, so they
    // skip drawing what would be cut off anyway; each push_clip must be matched by the pop_clip
    // below.
    Rectangle vp = clip_ ? viewport.intersection(bounds) : viewport;
    if (clip_) renderer.push_clip(bounds);
    for (std::size_t i = 0; i < layers_.size(); ++i)
      layers_[i].widget().draw(tree.children[i], renderer, theme, style, layout.child(i), cursor, vp);
    if (clip_) renderer.pop_clip();
  }

  std::vector<Tree> children() const override { return child_trees<M>(layers_); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, layers_); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    operate_children<M>(layers_, tree, layout, text, op);
  }
  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    update_children<M>(layers_, tree, event, layout, cursor, text, clipboard, shell, viewport);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    // The topmost layer that asks for a cursor wins.
    for (std::size_t i = layers_.size(); i-- > 0;) {
      Interaction it = layers_[i].widget().mouse_interaction(tree.children[i], layout.child(i), cursor, viewport);
      if (it != Interaction::None) return it;
    }
    return Interaction::None;
  }
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    return children_overlay(layers_, tree, layout, text, translation);
  }

 private:
  std::vector<Element<M>> layers_;
  // Shrink by default, so the stack follows its first layer within the limits.
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  // Off by default, so later layers may draw past the stack's bounds.
  bool clip_ = false;
};

template <class M, class... E>
Stack<M> stack(E&&... layers) {
  // The fold expression converts each argument to Element<M> in order, so the layer order matches
  // the argument order.
  std::vector<Element<M>> v;
  (v.push_back(Element<M>(std::forward<E>(layers))), ...);
  return Stack<M>(std::move(v));
}

}  // namespace vantor::ui
