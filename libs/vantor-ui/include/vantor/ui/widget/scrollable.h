#pragma once
// Scrollable: shows a part of a larger content and scrolls it vertically, horizontally or both.
//
// The content is laid out without a limit along the scrolled axes. Each scrolled axis has a
// scrollbar (rail and scroller) that is shown only while the content overflows on that axis; a
// scrollbar of width 0 is hidden. Scrollbars float over the content's edge, except the bar of a
// one-axis scrollable that has a spacing: that bar takes a strip of its own (bar plus margins plus
// spacing) beside the content while the content overflows, and the content is laid out that much
// narrower (or lower) then.
//
// Scrolling: the wheel (60 px per line; Shift swaps the axes), dragging a scroller, a press on a
// rail (the scroller jumps to centre on the pointer and follows it), and the operations
// `scroll_to` / `scroll_by` (task.h). Offsets never go below 0; an absolute offset beyond the end
// draws as the end. The content sees the cursor and the visible area in its own (unscrolled)
// coordinates, so virtual widgets draw only what is visible. While the viewport (offsets, bounds,
// content bounds) differs from the one last published, the on-scroll callback is given the new
// one, checked after every scroll and before every frame.

#include <functional>
#include <optional>

#include "vantor/ui/widget.h"
#include "vantor/ui/widget/container.h"

namespace vantor::ui {

// One scrollbar's geometry: the rail's width, the margin on each side of it, the scroller's
// width and, when set, the spacing that makes the bar take a strip of its own.
struct Scrollbar {
  float width = 10;
  float margin = 0;
  float scroller_width = 10;
  std::optional<float> spacing;

  // A scrollbar that is never shown (the content still scrolls by operations and the wheel).
  static constexpr Scrollbar hidden() { return {0, 0, 0, std::nullopt}; }
  friend bool operator==(const Scrollbar&, const Scrollbar&) = default;
};

// The scrolled axes, each with its scrollbar.
struct ScrollDirection {
  std::optional<Scrollbar> vertical;
  std::optional<Scrollbar> horizontal;

  static ScrollDirection vertical_only(Scrollbar bar = {}) { return {bar, std::nullopt}; }
  static ScrollDirection horizontal_only(Scrollbar bar = {}) { return {std::nullopt, bar}; }
  static ScrollDirection both(Scrollbar vertical = {}, Scrollbar horizontal = {}) { return {vertical, horizontal}; }
};

using ScrollableStyleFn = std::function<ScrollableStyle(const Theme&, const ScrollableStatus&)>;

// One drawn scrollbar: the area it answers to, its rail and its scroller.
struct ScrollbarGeometry {
  Rectangle total;
  Rectangle rail;
  Rectangle scroller;
};

// The per-instance state: offsets, scroller grabs, the last published viewport.
struct ScrollableState final : ScrollableOperable {
  ScrollOffset offset_x;
  ScrollOffset offset_y;
  std::optional<float> y_grabbed_at;  // where on the scroller it is held, 0..1 of its length
  std::optional<float> x_grabbed_at;
  std::optional<ScrollViewport> last_notified;
  std::optional<ScrollableStatus> last_status;
  Modifiers modifiers;

  void scroll_to(AbsoluteOffset offset) override;
  void scroll_by(AbsoluteOffset delta, Rectangle bounds, Rectangle content_bounds) override;
  // The scroll position in pixels on the scrolled axes (0 on the others), in double precision;
  // the content is drawn translated by exactly its negation.
  PreciseVector exact_translation(const ScrollDirection& direction, Rectangle bounds, Rectangle content_bounds) const;
  // The same, rounded to f32 (for cursors and operations, which need no more).
  Vector translation(const ScrollDirection& direction, Rectangle bounds, Rectangle content_bounds) const;
};

// The scrollbars that are shown, positioned for the current offsets.
struct Scrollbars {
  std::optional<ScrollbarGeometry> y;
  std::optional<ScrollbarGeometry> x;

  static Scrollbars compute(const ScrollableState& state, const ScrollDirection& direction, Rectangle bounds,
                            Rectangle content_bounds);
  bool over_y(std::optional<Point> p) const { return p && y && y->total.contains(*p); }
  bool over_x(std::optional<Point> p) const { return p && x && x->total.contains(*p); }
  // The fraction along the scroller where a press at `p` holds it (0.5 for a press on the rail
  // beside it), or nothing when `p` misses the bar.
  std::optional<float> grab_y(Point p) const;
  std::optional<float> grab_x(Point p) const;
  // The relative offset that puts the held point of the scroller under `p`.
  float percentage_y(float grabbed_at, Point p) const;
  float percentage_x(float grabbed_at, Point p) const;
};

// The width of the strip an embedded scrollbar takes (0 for a floating one).
float scrollbar_strip(const Scrollbar& bar);
// Draws the shown scrollbars and the gap between them.
void draw_scrollbars(Renderer& renderer, const ScrollableStyle& style, const Scrollbars& bars);
// The viewport as published now, and whether two viewports count as the same (offsets within a
// float epsilon, bounds equal).
ScrollViewport scroll_viewport(const ScrollableState& state, Rectangle bounds, Rectangle content_bounds);
bool same_viewport(const ScrollViewport& a, const ScrollViewport& b);

template <class M>
class Scrollable final : public Widget<M> {
 public:
  explicit Scrollable(Element<M> content) : content_(std::move(content)) {}

  Scrollable&& direction(ScrollDirection d) && { direction_ = d; return std::move(*this); }
  Scrollable&& width(Length w) && { width_ = w; return std::move(*this); }
  Scrollable&& height(Length h) && { height_ = h; return std::move(*this); }
  Scrollable&& id(WidgetId id) && { id_ = id; return std::move(*this); }
  Scrollable&& on_scroll(std::function<M(ScrollViewport)> f) && { on_scroll_ = std::move(f); return std::move(*this); }
  Scrollable&& style(ScrollableStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    auto lay = [&](float reserve_x, float reserve_y) {
      Limits cl{{0, 0}, {std::max(0.0f, l.max.width - reserve_x), std::max(0.0f, l.max.height - reserve_y)}};
      if (direction_.horizontal) cl.max.width = INFINITE;
      if (direction_.vertical) cl.max.height = INFINITE;
      return content_.widget().layout(tree.children[0], text, cl);
    };
    Node child = lay(0, 0);
    Size size = l.resolve(width_, height_, child.size());
    // A one-axis scrollbar with a spacing takes its own strip while the content overflows.
    if (direction_.vertical && !direction_.horizontal && direction_.vertical->spacing &&
        child.size().height > size.height) {
      float strip = scrollbar_strip(*direction_.vertical);
      child = lay(strip, 0);
      size = l.resolve(width_, height_, {child.size().width + strip, child.size().height});
    } else if (direction_.horizontal && !direction_.vertical && direction_.horizontal->spacing &&
               child.size().width > size.width) {
      float strip = scrollbar_strip(*direction_.horizontal);
      child = lay(0, strip);
      size = l.resolve(width_, height_, {child.size().width, child.size().height + strip});
    }
    child.move_to({0, 0});
    Node node = Node::with_size(size);
    node.children.push_back(std::move(child));
    return node;
  }

  ScrollableStatus status(const ScrollableState& st, const Scrollbars& bars, Rectangle bounds,
                          std::optional<Point> cursor) const {
    ScrollableStatus s;
    s.vertical_disabled = !bars.y;
    s.horizontal_disabled = !bars.x;
    if (st.y_grabbed_at || st.x_grabbed_at) {
      s.kind = ScrollableStatus::Kind::Dragged;
      s.over_vertical = st.y_grabbed_at.has_value();
      s.over_horizontal = st.x_grabbed_at.has_value();
    } else if (cursor && bounds.contains(*cursor)) {
      s.kind = ScrollableStatus::Kind::Hovered;
      s.over_vertical = bars.over_y(cursor);
      s.over_horizontal = bars.over_x(cursor);
    }
    return s;
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    const auto& st = tree.state_as<ScrollableState>();
    Layout content = layout.child(0);
    Rectangle cb = content.bounds();
    Scrollbars bars = Scrollbars::compute(st, direction_, bounds, cb);
    ScrollableStatus status_now = status(st, bars, bounds, cursor);
    ScrollableStyle s = style_ ? style_(theme, status_now) : default_scrollable_style(theme, status_now);
    draw_container_background(renderer, s.container, bounds);
    PreciseVector exact = st.exact_translation(direction_, bounds, cb);
    Vector t = exact.rounded();
    DrawStyle inner{s.container.text_color ? *s.container.text_color : style.text_color};
    renderer.push_clip(bounds);
    renderer.push_exact_translation(-exact);
    content_.widget().draw(tree.children[0], renderer, theme, inner, content, content_cursor(st, bars, bounds, cursor, t),
                           viewport.intersection(bounds).translated(t));
    renderer.pop_translation();
    draw_scrollbars(renderer, s, bars);
    renderer.pop_clip();
  }

  Tag tag() const override { return Tag::of<ScrollableState>(); }
  State state() const override { return State::make(ScrollableState{}); }
  std::vector<Tree> children() const override { return child_trees<M>({&content_, 1}); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, {&content_, 1}); }

  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    auto& st = tree.state_as<ScrollableState>();
    Rectangle bounds = layout.bounds(), cb = layout.child(0).bounds();
    const WidgetId* id = id_ ? &*id_ : nullptr;
    op.scrollable(id, bounds, cb, st.translation(direction_, bounds, cb), st);
    op.container(id, bounds,
                 [&](Operation& o) { content_.widget().operate(tree.children[0], layout.child(0), text, o); });
  }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    auto& st = tree.state_as<ScrollableState>();
    Rectangle bounds = layout.bounds();
    Layout content = layout.child(0);
    Rectangle cb = content.bounds();
    Scrollbars bars = Scrollbars::compute(st, direction_, bounds, cb);
    ScrollOffset before_x = st.offset_x, before_y = st.offset_y;

    if (auto* mods = keyboard_event<keyboard::ModifiersChanged>(event)) st.modifiers = mods->modifiers;

    bool dragging = st.y_grabbed_at || st.x_grabbed_at;
    if (dragging) {
      if (auto* moved = mouse_event<mouse::CursorMoved>(event)) {
        if (st.y_grabbed_at && bars.y) st.offset_y = ScrollOffset::relative(bars.percentage_y(*st.y_grabbed_at, moved->position));
        if (st.x_grabbed_at && bars.x) st.offset_x = ScrollOffset::relative(bars.percentage_x(*st.x_grabbed_at, moved->position));
        shell.capture_event();
      } else if (auto* r = mouse_event<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left) {
        st.y_grabbed_at.reset();
        st.x_grabbed_at.reset();
        shell.capture_event();
      }
    } else {
      Vector t = st.translation(direction_, bounds, cb);
      content_.widget().update(tree.children[0], event, content, content_cursor(st, bars, bounds, cursor, t), text,
                               clipboard, shell, viewport.intersection(bounds).translated(t));
      if (!shell.is_event_captured()) handle(st, bars, event, bounds, cb, cursor, shell);
    }

    if (st.offset_x != before_x || st.offset_y != before_y) {
      notify(st, bounds, cb, shell);
      shell.request_redraw();
    } else if (window_event<window::RedrawRequested>(event)) {
      notify(st, bounds, cb, shell);
    }
    ScrollableStatus now = status(st, Scrollbars::compute(st, direction_, bounds, cb), bounds, cursor);
    if (st.last_status && *st.last_status != now) shell.request_redraw();
    st.last_status = now;
  }

  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    const auto& st = tree.state_as<ScrollableState>();
    Rectangle bounds = layout.bounds(), cb = layout.child(0).bounds();
    Scrollbars bars = Scrollbars::compute(st, direction_, bounds, cb);
    if (st.y_grabbed_at || st.x_grabbed_at || bars.over_y(cursor) || bars.over_x(cursor)) return Interaction::Idle;
    Vector t = st.translation(direction_, bounds, cb);
    return content_.widget().mouse_interaction(tree.children[0], layout.child(0),
                                               content_cursor(st, bars, bounds, cursor, t),
                                               viewport.intersection(bounds).translated(t));
  }

  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    const auto& st = tree.state_as<ScrollableState>();
    Vector t = st.translation(direction_, layout.bounds(), layout.child(0).bounds());
    return content_.widget().overlay(tree.children[0], layout.child(0), text, translation - t);
  }

 private:
  // The cursor as the content sees it: only over the visible content, never over a scrollbar.
  static std::optional<Point> content_cursor(const ScrollableState& st, const Scrollbars& bars, Rectangle bounds,
                                             std::optional<Point> cursor, Vector t) {
    if (!cursor || !bounds.contains(*cursor) || st.y_grabbed_at || st.x_grabbed_at) return std::nullopt;
    if (bars.over_y(cursor) || bars.over_x(cursor)) return std::nullopt;
    return *cursor + t;
  }

  void handle(ScrollableState& st, const Scrollbars& bars, const Event& event, Rectangle bounds, Rectangle cb,
              std::optional<Point> cursor, Shell<M>& shell) {
    bool over = cursor && bounds.contains(*cursor);
    if (auto* w = mouse_event<mouse::WheelScrolled>(event); w && over) {
      float px = w->lines ? 60.0f : 1.0f;
      Vector delta{-w->dx * px, -w->dy * px};
      if (st.modifiers.shift) delta = {delta.y, delta.x};
      if (!direction_.horizontal) delta.x = 0;
      if (!direction_.vertical) delta.y = 0;
      ScrollOffset bx = st.offset_x, by = st.offset_y;
      st.scroll_by({delta.x, delta.y}, bounds, cb);
      if (st.offset_x != bx || st.offset_y != by) shell.capture_event();
    } else if (auto* p = mouse_event<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left && over) {
      if (auto g = bars.grab_y(*cursor)) {
        st.y_grabbed_at = *g;
        st.offset_y = ScrollOffset::relative(bars.percentage_y(*g, *cursor));
        shell.capture_event();
      } else if (auto gx = bars.grab_x(*cursor)) {
        st.x_grabbed_at = *gx;
        st.offset_x = ScrollOffset::relative(bars.percentage_x(*gx, *cursor));
        shell.capture_event();
      }
    }
  }

  void notify(ScrollableState& st, Rectangle bounds, Rectangle cb, Shell<M>& shell) {
    ScrollViewport v = scroll_viewport(st, bounds, cb);
    if (st.last_notified && same_viewport(*st.last_notified, v)) return;
    st.last_notified = v;
    if (on_scroll_) shell.publish(on_scroll_(v));
  }

  Element<M> content_;
  ScrollDirection direction_ = ScrollDirection::vertical_only();
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  std::optional<WidgetId> id_;
  std::function<M(ScrollViewport)> on_scroll_;
  ScrollableStyleFn style_;
};

template <class M>
Scrollable<M> scrollable(Element<M> content) {
  return Scrollable<M>(std::move(content));
}

}  // namespace vantor::ui
