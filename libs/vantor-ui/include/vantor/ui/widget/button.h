/*
 * Wraps one child element in a clickable frame. Layout insets the child by the padding. Draw picks
 * a ButtonStyle for the current status and paints the background before the child. Update turns a
 * left press over the bounds, followed by a left release over the bounds, into one published
 * message. The hover and press flags live in the ButtonState created by tag and state and kept in
 * the tree, so status and update read the same record. Every call reaches the single child through
 * tree.children[0] and layout.child(0).
 */
#pragma once
// Button: a content element that publishes a message when clicked (press and release inside).
// Without a message the button is drawn Disabled and ignores input. Default padding (5, 10, 5, 10).
// The Hovered look follows the pointer: the button asks for a redraw when the pointer comes or
// goes.

#include <functional>
#include <optional>

#include "vantor/ui/widget.h"
#include "vantor/ui/widget/container.h"

namespace vantor::ui {

using ButtonStyleFn = std::function<ButtonStyle(const Theme&, ButtonStatus)>;

// pressed is set by a left press over the bounds and cleared by the next left release or by
// CursorLeft. While it is true, status reports Pressed even after the pointer has moved off the
// button.
struct ButtonState {
  bool pressed = false;
  bool hovered = false;  // the pointer was over the button at the last event
};

template <class M>
class Button final : public Widget<M> {
 public:
  explicit Button(Element<M> content) : content_(std::move(content)) {}

  Button&& on_press(M message) && { on_press_ = std::move(message); return std::move(*this); }
  Button&& on_press_maybe(std::optional<M> message) && { on_press_ = std::move(message); return std::move(*this); }
  Button&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  Button&& padding(float p) && { padding_ = Padding::all(p); return std::move(*this); }
  Button&& width(Length w) && { width_ = w; return std::move(*this); }
  Button&& height(Length h) && { height_ = h; return std::move(*this); }
  Button&& style(ButtonStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }
  Button&& clip(bool c = true) && { clip_ = c; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  // The child gets the limits shrunk by the padding and loosened, so it may be smaller than the
  // space offered. The button then asks for the child size plus the padding sums. Example: a child
  // of 80x20 with horizontal() 20 and vertical() 10 requests 100x30, which resolve fits to the
  // lengths and limits.
  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    Node child = content_.widget().layout(tree.children[0], text, l.shrink(padding_).loose());
    Size c = child.size();
    Size size = l.resolve(width_, height_, {c.width + padding_.horizontal(), c.height + padding_.vertical()});
    // The child is placed at the padding's top-left corner with no alignment, so any extra space
    // from a Fill length stays on the right and bottom.
    child.move_to({padding_.left, padding_.top});
    Node node = Node::with_size(size);
    node.children.push_back(std::move(child));
    return node;
  }

  // The checks run in priority order: Disabled beats Pressed, and Pressed beats Hovered. A held
  // button dragged outside therefore keeps the Pressed look.
  ButtonStatus status(const Tree& tree, Layout layout, std::optional<Point> cursor) const {
    if (!on_press_) return ButtonStatus::Disabled;
    if (tree.state_as<ButtonState>().pressed) return ButtonStatus::Pressed;
    if (cursor && layout.bounds().contains(*cursor)) return ButtonStatus::Hovered;
    return ButtonStatus::Active;
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    ButtonStatus st = status(tree, layout, cursor);
    ButtonStyle s = style_ ? style_(theme, st) : default_button_style(theme, st);
    // The quad is skipped when there is neither a background nor a visible border. A border-only
    // style is filled with a transparent background.
    if (s.background || s.border.width > 0)
      renderer.fill_quad({bounds, s.border, s.shadow, s.snap}, s.background ? *s.background : Background(Color::transparent()));
    // The child gets a fresh DrawStyle carrying the style's text colour, so the incoming text
    // colour is not passed down.
    DrawStyle inner{s.text_color};
    if (clip_) renderer.push_clip(bounds);
    content_.widget().draw(tree.children[0], renderer, theme, inner, layout.child(0), cursor,
                           clip_ ? viewport.intersection(bounds) : viewport);
    if (clip_) renderer.pop_clip();
  }

  Tag tag() const override { return Tag::of<ButtonState>(); }
  State state() const override { return State::make(ButtonState{}); }
  std::vector<Tree> children() const override { return child_trees<M>({&content_, 1}); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, {&content_, 1}); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    op.container(nullptr, layout.bounds(),
                 [&](Operation& o) { content_.widget().operate(tree.children[0], layout.child(0), text, o); });
  }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    // The child sees the event first and may capture it. Hover tracking below still runs on
    // captured events.
    content_.widget().update(tree.children[0], event, layout.child(0), cursor, text, clipboard, shell, viewport);
    auto& st = tree.state_as<ButtonState>();
    bool over = cursor && layout.bounds().contains(*cursor);
    // The redraw is requested only on a hover change, and only when enabled, because the Disabled
    // look ignores hover.
    if (over != st.hovered) {
      st.hovered = over;
      if (on_press_) shell.request_redraw();
    }
    if (shell.is_event_captured() || !on_press_) return;
    if (auto* p = mouse_event<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left && over) {
      st.pressed = true;
      shell.capture_event();
      shell.request_redraw();
    } else if (auto* r = mouse_event<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left && st.pressed) {
      st.pressed = false;
      if (over) shell.publish(*on_press_);
      shell.capture_event();
      shell.request_redraw();
    } else if (mouse_event<mouse::CursorLeft>(event)) {
      st.pressed = false;
    }
  }

  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    // A non-None cursor from the child, such as one from nested content, takes precedence over the
    // button's Pointer.
    Interaction inner = content_.widget().mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
    if (inner != Interaction::None) return inner;
    if (on_press_ && cursor && layout.bounds().contains(*cursor)) return Interaction::Pointer;
    return Interaction::None;
  }
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    return content_.widget().overlay(tree.children[0], layout.child(0), text, translation);
  }

 private:
  Element<M> content_;
  std::optional<M> on_press_;
  Padding padding_{5, 10, 5, 10};
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  ButtonStyleFn style_;
  bool clip_ = false;
};

template <class M>
Button<M> button(Element<M> content) {
  return Button<M>(std::move(content));
}

}  // namespace vantor::ui
