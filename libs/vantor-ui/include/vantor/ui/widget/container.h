/*
 * Lays out one child inside padding and places it with align_x/align_y within the padded area.
 * Draws a styled background under the child. Events, cursor queries, operations and overlays are
 * forwarded to the child unchanged, through tree.children[0] and layout.child(0). size reports the
 * container's own lengths, while size_hint passes the child's hint through.
 */
#pragma once
// Container: one child inside padding, aligned, with an optional styled background and border.

#include <functional>
#include <optional>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using ContainerStyleFn = std::function<ContainerStyle(const Theme&)>;

// Draws a container style's background, border and shadow over `bounds`.
void draw_container_background(Renderer& renderer, const ContainerStyle& style, Rectangle bounds);

template <class M>
class Container final : public Widget<M> {
 public:
  explicit Container(Element<M> content) : content_(std::move(content)) {}

  Container&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  Container&& padding(float p) && { padding_ = Padding::all(p); return std::move(*this); }
  Container&& width(Length w) && { width_ = w; return std::move(*this); }
  Container&& height(Length h) && { height_ = h; return std::move(*this); }
  Container&& max_width(float w) && { max_width_ = w; return std::move(*this); }
  Container&& max_height(float h) && { max_height_ = h; return std::move(*this); }
  Container&& align_x(Alignment a) && { align_x_ = a; return std::move(*this); }
  Container&& align_y(Alignment a) && { align_y_ = a; return std::move(*this); }
  Container&& center() && { align_x_ = align_y_ = Alignment::Center; return std::move(*this); }
  Container&& style(ContainerStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }
  // Clip the content to the container's bounds.
  Container&& clip(bool c = true) && { clip_ = c; return std::move(*this); }
  // The id is handed to operations in operate so they can target this container.
  Container&& id(WidgetId id) && { id_ = id; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Sizing size_hint() const override { return content_.widget().size_hint(); }

  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    // The optional maximums further narrow the limits after the width and height lengths have been
    // applied.
    Limits l = limits.width(width_).height(height_);
    if (max_width_) l = l.max_width(*max_width_);
    if (max_height_) l = l.max_height(*max_height_);
    // Loosened limits let the child be smaller than the padded space, which is what gives the
    // alignment below room to act.
    Node child = content_.widget().layout(tree.children[0], text, l.shrink(padding_).loose());
    Size content = child.size();
    // Example: content 50x20 with padding 10 on every side requests 70x40 before resolve fits it
    // to the lengths and limits.
    Size size = l.resolve(width_, height_, {content.width + padding_.horizontal(), content.height + padding_.vertical()});
    // The alignment area is the resolved size minus the padding, clamped at zero. Example: size
    // 200 wide with padding 10 gives an area 180 wide at x = 10, and Center places a 50-wide child
    // at 10 + (180 - 50) / 2 = 75.
    child.align(align_x_, align_y_,
                {padding_.left, padding_.top, std::max(0.0f, size.width - padding_.horizontal()),
                 std::max(0.0f, size.height - padding_.vertical())});
    Node node = Node::with_size(size);
    node.children.push_back(std::move(child));
    return node;
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    ContainerStyle s = style_ ? style_(theme) : default_container_style(theme);
    draw_container_background(renderer, s, bounds);
    // A style text colour overrides the inherited one. Without it, the parent's colour passes
    // through.
    DrawStyle inner{s.text_color ? *s.text_color : style.text_color};
    if (clip_) {
      renderer.push_clip(bounds);
      // The child's viewport is narrowed to the bounds so content outside the clip is culled as
      // well.
      content_.widget().draw(tree.children[0], renderer, theme, inner, layout.child(0), cursor,
                             viewport.intersection(bounds));
      renderer.pop_clip();
    } else {
      content_.widget().draw(tree.children[0], renderer, theme, inner, layout.child(0), cursor, viewport);
    }
  }

  std::vector<Tree> children() const override { return child_trees<M>({&content_, 1}); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, {&content_, 1}); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    // Without an id a null pointer is passed. The child is then visited inside the container
    // callback.
    op.container(id_ ? &*id_ : nullptr, layout.bounds(),
                 [&](Operation& o) { content_.widget().operate(tree.children[0], layout.child(0), text, o); });
  }
  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    content_.widget().update(tree.children[0], event, layout.child(0), cursor, text, clipboard, shell, viewport);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    return content_.widget().mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
  }
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    return content_.widget().overlay(tree.children[0], layout.child(0), text, translation);
  }

 private:
  Element<M> content_;
  Padding padding_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  // When unset, no extra cap is applied beyond the incoming limits and lengths.
  std::optional<float> max_width_, max_height_;
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  ContainerStyleFn style_;
  bool clip_ = false;
  std::optional<WidgetId> id_;
};

template <class M>
Container<M> container(Element<M> content) {
  return Container<M>(std::move(content));
}

}  // namespace vantor::ui
