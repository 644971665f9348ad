/*
 * Tooltip lays out, draws and forwards events and operations only to its first child, so the tip
 * never affects layout. On CursorMoved and CursorLeft, update stores in the per-instance
 * TooltipState whether the cursor lies inside the content's bounds. overlay reads that flag on a
 * later pass and, while it is set, builds a TooltipOverlay. The TooltipOverlay points at the tip
 * widget and the tip's tree entry and is placed in window coordinates with tooltip_bounds. The
 * TooltipOverlay holds these as raw pointers, so it must not outlive the Tooltip or its tree.
 */
#pragma once
// Tooltip: shows a second element in a box to the right of its content while the pointer is over
// the content, at once (no delay).
//
// The box (the tooltip element inside `padding`, styled like a container) sits `gap` px to the
// right of the content, centred on it vertically, and is moved inside the window when it would
// cross an edge. It is drawn above the whole window and never takes the pointer. Defaults: gap 0,
// padding 0, no style.

#include <memory>
#include <optional>

#include "vantor/ui/widget.h"
#include "vantor/ui/widget/container.h"

namespace vantor::ui {

// Kept in the widget tree so the hover flag survives rebuilds. update writes it and overlay reads
// it.
struct TooltipState {
  bool hovered = false;
};

// The box's place for content at `content` in a window of `window` size (kept inside it).
Rectangle tooltip_bounds(Rectangle content, Size box, float gap, Size window);

template <class M>
class TooltipOverlay final : public Overlay<M> {
 public:
  TooltipOverlay(Widget<M>& tip, Tree& tree, Rectangle content, float gap, float padding, ContainerStyleFn style)
      : tip_(&tip), tree_(&tree), content_(content), gap_(gap), padding_(padding), style_(std::move(style)) {}

  // Lays the tip out against the whole window, then wraps it in padding. For example, a tip of
  // 80x20 with padding 4 gives an 88x28 box. tooltip_bounds places that box, and the tip sits at
  // (4,4) inside it.
  Node layout(TextEngine& text, Size bounds) override {
    Node inner = tip_->layout(*tree_, text, Limits{{0, 0}, bounds});
    Size box{inner.size().width + 2 * padding_, inner.size().height + 2 * padding_};
    Rectangle r = tooltip_bounds(content_, box, gap_, bounds);
    inner.move_to({padding_, padding_});
    Node n = Node::with_size(r.size());
    n.move_to(r.position());
    n.children.push_back(std::move(inner));
    return n;
  }
  void draw(Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor) const override {
    // Without a style function the default container style is used. Its text colour, when set,
    // overrides the inherited one for the tip.
    ContainerStyle s = style_ ? style_(theme) : default_container_style(theme);
    draw_container_background(renderer, s, layout.bounds());
    DrawStyle inner{s.text_color ? *s.text_color : style.text_color};
    // The box's own bounds are passed as the tip's viewport.
    tip_->draw(*tree_, renderer, theme, inner, layout.child(0), cursor, layout.bounds());
  }
  bool is_over(Layout, Point) const override { return false; }

 private:
  Widget<M>* tip_;
  Tree* tree_;
  Rectangle content_;
  float gap_;
  float padding_;
  ContainerStyleFn style_;
};

template <class M>
class Tooltip final : public Widget<M> {
 public:
  Tooltip(Element<M> content, Element<M> tip) {
    children_.push_back(std::move(content));
    children_.push_back(std::move(tip));
  }

  // These setters take only rvalues, so they chain on a temporary, as in tooltip(a,
  // b).gap(4).padding(2).
  Tooltip&& gap(float px) && { gap_ = px; return std::move(*this); }
  Tooltip&& padding(float px) && { padding_ = px; return std::move(*this); }
  Tooltip&& style(ContainerStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  // Sizing follows the content alone, because the tip is shown in an overlay and takes no room in
  // the layout.
  Sizing size() const override { return children_[0].widget().size(); }
  Sizing size_hint() const override { return children_[0].widget().size_hint(); }

  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    // tree.children[0] matches children_[0] because children() builds the trees in the same order
    // as children_.
    Node child = children_[0].widget().layout(tree.children[0], text, limits);
    Node node = Node::with_size(child.size());
    child.move_to({0, 0});
    node.children.push_back(std::move(child));
    return node;
  }
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    children_[0].widget().draw(tree.children[0], renderer, theme, style, layout.child(0), cursor, viewport);
  }

  Tag tag() const override { return Tag::of<TooltipState>(); }
  State state() const override { return State::make(TooltipState{}); }
  // Trees are built for both children, so the tip keeps its state while it is hidden.
  std::vector<Tree> children() const override { return child_trees<M>(children_); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, children_); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    children_[0].widget().operate(tree.children[0], layout.child(0), text, op);
  }
  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    children_[0].widget().update(tree.children[0], event, layout.child(0), cursor, text, clipboard, shell, viewport);
    // Only pointer movement changes the flag. A CursorLeft event arrives with no cursor inside, so
    // the flag clears.
    if (mouse_event<mouse::CursorMoved>(event) || mouse_event<mouse::CursorLeft>(event)) {
      auto& st = tree.state_as<TooltipState>();
      bool over = cursor && layout.bounds().contains(*cursor);
      // A redraw is requested only when the flag flips, so moving within the content does not
      // trigger repeated redraws.
      if (over != st.hovered) shell.request_redraw();
      st.hovered = over;
    }
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    return children_[0].widget().mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
  }
  // The translation turns the layout bounds into window coordinates for tooltip_bounds.
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    std::vector<std::unique_ptr<Overlay<M>>> items;
    if (auto o = children_[0].widget().overlay(tree.children[0], layout.child(0), text, translation))
      items.push_back(std::move(o));
    if (tree.state_as<TooltipState>().hovered)
      items.push_back(std::make_unique<TooltipOverlay<M>>(children_[1].widget(), tree.children[1],
                                                          layout.bounds().translated(translation), gap_, padding_,
                                                          style_));
    // With no overlay it returns null, with one overlay it returns that overlay unwrapped, and
    // with two it wraps them in a group.
    if (items.empty()) return nullptr;
    if (items.size() == 1) return std::move(items.front());
    return std::make_unique<OverlayGroup<M>>(std::move(items));
  }

 private:
  std::vector<Element<M>> children_;  // the content, then the tooltip
  float gap_ = 0;
  float padding_ = 0;
  ContainerStyleFn style_;
};

// A free helper so that M is deduced from the elements.
template <class M>
Tooltip<M> tooltip(Element<M> content, Element<M> tip) {
  return Tooltip<M>(std::move(content), std::move(tip));
}

}  // namespace vantor::ui
