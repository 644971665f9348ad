/*
 * Wraps one child at the child's own size and reports the child's sizing, so it adds no space.
 * Update lets the child handle the event first and reacts only if the child did not capture it.
 * Cursor move and leave events drive hover tracking and on_move. Button events publish the
 * matching optional message only while the pointer is over the bounds. The hover flag and click
 * counter persist between events in MouseAreaState in the tree.
 */
#pragma once
// Mouse area: publishes messages for presses, releases, double clicks, entering and leaving over
// its content, and sets the cursor shape. A press or release it publishes for is captured.
// A double click is a second left press within DOUBLE_CLICK_INTERVAL of the first, within
// DOUBLE_CLICK_DISTANCE px of it; the second press publishes the double click (and the press).

#include <chrono>
#include <functional>
#include <optional>

#include "vantor/ui/widget.h"

namespace vantor::ui {

// A second press must come within this interval of the previous one to count as consecutive.
inline constexpr std::chrono::milliseconds DOUBLE_CLICK_INTERVAL{500};
// The second press must also land within this distance of the previous one.
inline constexpr float DOUBLE_CLICK_DISTANCE = 4.0f;

// Consecutive left presses, for double and triple clicks.
struct ClickCount {
  // This is empty before the first press, so the first press always counts as 1.
  std::optional<Instant> last;
  Point position;
  int count = 0;
  // Counts a press at `at`: one more than before when it comes within DOUBLE_CLICK_INTERVAL and
  // DOUBLE_CLICK_DISTANCE of the previous one (starting again at 1 after `max`), else 1.
  int press(Instant now, Point at, int max);
};

// Kept in the tree through tag and state. hovered is compared against each move or leave event to
// detect entering and leaving.
struct MouseAreaState {
  bool hovered = false;
  ClickCount clicks;
};

template <class M>
class MouseArea final : public Widget<M> {
 public:
  explicit MouseArea(Element<M> content) : content_(std::move(content)) {}

  MouseArea&& on_press(M m) && { on_press_ = std::move(m); return std::move(*this); }
  MouseArea&& on_release(M m) && { on_release_ = std::move(m); return std::move(*this); }
  MouseArea&& on_double_click(M m) && { on_double_click_ = std::move(m); return std::move(*this); }
  MouseArea&& on_right_press(M m) && { on_right_press_ = std::move(m); return std::move(*this); }
  MouseArea&& on_right_release(M m) && { on_right_release_ = std::move(m); return std::move(*this); }
  MouseArea&& on_middle_press(M m) && { on_middle_press_ = std::move(m); return std::move(*this); }
  MouseArea&& on_enter(M m) && { on_enter_ = std::move(m); return std::move(*this); }
  MouseArea&& on_exit(M m) && { on_exit_ = std::move(m); return std::move(*this); }
  MouseArea&& on_move(std::function<M(Point)> f) && { on_move_ = std::move(f); return std::move(*this); }
  MouseArea&& interaction(Interaction i) && { interaction_ = i; return std::move(*this); }

  Sizing size() const override { return content_.widget().size(); }
  Sizing size_hint() const override { return content_.widget().size_hint(); }
  Node layout(Tree& tree, TextEngine& text, const Limits& limits) override {
    Node child = content_.widget().layout(tree.children[0], text, limits);
    Node node = Node::with_size(child.size());
    // The child sits at the origin of a node of exactly its size.
    child.move_to({0, 0});
    node.children.push_back(std::move(child));
    return node;
  }
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    content_.widget().draw(tree.children[0], renderer, theme, style, layout.child(0), cursor, viewport);
  }
  Tag tag() const override { return Tag::of<MouseAreaState>(); }
  State state() const override { return State::make(MouseAreaState{}); }
  std::vector<Tree> children() const override { return child_trees<M>({&content_, 1}); }
  void diff(Tree& tree) const override { diff_child_trees<M>(tree, {&content_, 1}); }
  void operate(Tree& tree, Layout layout, TextEngine& text, Operation& op) override {
    content_.widget().operate(tree.children[0], layout.child(0), text, op);
  }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) override {
    content_.widget().update(tree.children[0], event, layout.child(0), cursor, text, clipboard, shell, viewport);
    // When the child captured the event, hovered is not updated either, so an enter or exit can be
    // skipped.
    if (shell.is_event_captured()) return;
    auto& st = tree.state_as<MouseAreaState>();
    bool over = cursor && layout.bounds().contains(*cursor);
    // Move and leave events both run the hover comparison and then return, so they never reach the
    // button handling below.
    if (mouse_event<mouse::CursorMoved>(event) || mouse_event<mouse::CursorLeft>(event)) {
      if (over != st.hovered) {
        st.hovered = over;
        if (over && on_enter_) shell.publish(*on_enter_);
        if (!over && on_exit_) shell.publish(*on_exit_);
      }
      // on_move publishes on every move inside the bounds, not only on entering.
      if (over && on_move_) shell.publish(on_move_(*cursor));
      return;
    }
    // Button events outside the bounds are ignored, so a release off the area after a press on it
    // publishes nothing.
    if (!over) return;
    if (auto* p = mouse_event<mouse::ButtonPressed>(event)) {
      const std::optional<M>* msg = nullptr;
      if (p->button == MouseButton::Left) {
        // With max 2 the count runs 1, 2, 1, 2 for rapid presses, so a fourth quick press is
        // another double click. Presses are counted even when no left handler is set.
        bool dbl = st.clicks.press(shell.now(), *cursor, 2) == 2;
        if (on_press_) shell.publish(*on_press_);
        if (dbl && on_double_click_) shell.publish(*on_double_click_);
        // The press is captured only if at least one message was published.
        if (on_press_ || (dbl && on_double_click_)) shell.capture_event();
        return;
      }
      // Buttons other than right and middle leave msg null, and nothing is published for them.
      if (p->button == MouseButton::Right) msg = &on_right_press_;
      if (p->button == MouseButton::Middle) msg = &on_middle_press_;
      if (msg && *msg) {
        shell.publish(**msg);
        shell.capture_event();
      }
    } else if (auto* r = mouse_event<mouse::ButtonReleased>(event)) {
      const std::optional<M>* msg = nullptr;
      // Middle releases have no handler and fall through with msg null.
      if (r->button == MouseButton::Left) msg = &on_release_;
      if (r->button == MouseButton::Right) msg = &on_right_release_;
      if (msg && *msg) {
        shell.publish(**msg);
        shell.capture_event();
      }
    }
  }

  Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                const Rectangle& viewport) const override {
    Interaction inner = content_.widget().mouse_interaction(tree.children[0], layout.child(0), cursor, viewport);
    if (inner != Interaction::None) return inner;
    // The configured shape applies only over the bounds, and only when the child reports None.
    if (interaction_ && cursor && layout.bounds().contains(*cursor)) return *interaction_;
    return Interaction::None;
  }
  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) override {
    return content_.widget().overlay(tree.children[0], layout.child(0), text, translation);
  }

 private:
  Element<M> content_;
  std::optional<M> on_press_, on_release_, on_double_click_, on_right_press_, on_right_release_, on_middle_press_,
      on_enter_, on_exit_;
  // Called with the cursor position on each move inside, and its result is published.
  std::function<M(Point)> on_move_;
  std::optional<Interaction> interaction_;
};

template <class M>
MouseArea<M> mouse_area(Element<M> content) {
  return MouseArea<M>(std::move(content));
}

}  // namespace vantor::ui
