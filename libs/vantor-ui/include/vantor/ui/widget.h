#pragma once
// The widget interface, generic over the application's message type.
//
// A widget answers, in this order: size, size hint, layout, draw, tag, state, children, diff,
// operate, update, mouse interaction and overlay. The parts that do not depend on the message
// type live in WidgetCore, so the layout and draw passes are plain code; Widget<M> adds event
// handling (which publishes messages through a Shell) and overlays. Element<M> owns a widget.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vantor/ui/event.h"
#include "vantor/ui/layout.h"
#include "vantor/ui/operation.h"
#include "vantor/ui/renderer.h"
#include "vantor/ui/text.h"
#include "vantor/ui/theme.h"
#include "vantor/ui/tree.h"
#include "vantor/ui/window.h"

namespace vantor::ui {

// When a window wants to be drawn again: not at all, on the next frame, or at an instant.
struct RedrawRequest {
  enum class Kind : std::uint8_t { Wait, NextFrame, At };
  Kind kind = Kind::Wait;
  Instant at{};

  static RedrawRequest wait() { return {}; }
  static RedrawRequest next_frame() { return {Kind::NextFrame, {}}; }
  static RedrawRequest at_instant(Instant t) { return {Kind::At, t}; }
  // Keeps the earlier of two requests (the next frame is earlier than any instant).
  void merge(const RedrawRequest& other);
  // Whether the request is due at `now`.
  bool due(Instant now) const { return kind == Kind::NextFrame || (kind == Kind::At && at <= now); }
  friend bool operator==(const RedrawRequest&, const RedrawRequest&) = default;
};

// The system clipboard as widgets see it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> read() = 0;
  virtual void write(std::string text) = 0;
};

// What an update may do besides changing its own tree state.
template <class M>
class Shell {
 public:
  explicit Shell(std::vector<M>& messages, Instant now = Clock::now()) : messages_(&messages), now_(now) {}
  // The time the runtime gives the event being handled.
  Instant now() const { return now_; }
  void publish(M message) { messages_->push_back(std::move(message)); }
  void capture_event() { captured_ = true; }
  bool is_event_captured() const { return captured_; }
  Status event_status() const { return captured_ ? Status::Captured : Status::Ignored; }
  void request_redraw() { redraw_.merge(RedrawRequest::next_frame()); }
  void request_redraw_at(Instant at) { redraw_.merge(RedrawRequest::at_instant(at)); }
  const RedrawRequest& redraw_request() const { return redraw_; }
  void invalidate_layout() { layout_invalid_ = true; }
  bool is_layout_invalid() const { return layout_invalid_; }
  // Starts the next event of the same pass: capture is per event, requests accumulate.
  void reset_capture() { captured_ = false; }
  // The window whose widgets are being updated, and its native handle (for native menus and
  // dialogs; an empty handle when the platform has none).
  WindowId window() const { return window_; }
  NativeHandle native_handle() const { return handle_ ? handle_() : NativeHandle{}; }
  void set_window(WindowId id, std::function<NativeHandle()> handle) {
    window_ = id;
    handle_ = std::move(handle);
  }

 private:
  std::vector<M>* messages_;
  Instant now_;
  WindowId window_;
  std::function<NativeHandle()> handle_;
  bool captured_ = false;
  bool layout_invalid_ = false;
  RedrawRequest redraw_;
};

// The parts of a widget that do not depend on the message type.
class WidgetCore {
 public:
  virtual ~WidgetCore() = default;
  // The lengths the widget asks for.
  virtual Sizing size() const = 0;
  // The lengths its content would ask for (containers: of their children).
  virtual Sizing size_hint() const { return size(); }
  // Lays the widget out within `limits`.
  virtual Node layout(Tree& tree, TextEngine& text, const Limits& limits) = 0;
  // Draws the widget at `layout`; `viewport` is the visible part of the window.
  virtual void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle& style,
                    Layout layout, std::optional<Point> cursor, const Rectangle& viewport) const = 0;
  // The type of the widget's tree state (stateless by default).
  virtual Tag tag() const { return Tag::stateless(); }
  // A fresh tree state.
  virtual State state() const { return {}; }
  // Fresh state nodes for the widget's children.
  virtual std::vector<Tree> children() const { return {}; }
  // Brings the children of `tree` in line with this widget's children.
  virtual void diff(Tree& tree) const { tree.children.clear(); }
  // Lets an operation see the widget (and its children).
  virtual void operate(Tree& tree, Layout layout, TextEngine& text, Operation& operation) {
    (void)tree, (void)layout, (void)text, (void)operation;
  }
  // The cursor shape while the pointer is at `cursor`.
  virtual Interaction mouse_interaction(const Tree& tree, Layout layout, std::optional<Point> cursor,
                                        const Rectangle& viewport) const {
    (void)tree, (void)layout, (void)cursor, (void)viewport;
    return Interaction::None;
  }
};

template <class M>
class Overlay;

template <class M>
class Widget : public WidgetCore {
 public:
  // Handles one event: may change tree state, publish messages, capture the event and ask for
  // redraws through `shell`.
  virtual void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor,
                      TextEngine& text, Clipboard& clipboard, Shell<M>& shell, const Rectangle& viewport) {
    (void)tree, (void)event, (void)layout, (void)cursor, (void)text, (void)clipboard, (void)shell,
        (void)viewport;
  }
  // A layer drawn above the whole window (menus, tooltips), or nothing.
  virtual std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine& text, Vector translation) {
    (void)tree, (void)layout, (void)text, (void)translation;
    return nullptr;
  }
};

// A layer above the window's widget tree; it sees events before the tree does.
template <class M>
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Lays the overlay out in a window of `bounds` size.
  virtual Node layout(TextEngine& text, Size bounds) = 0;
  virtual void draw(Renderer& renderer, const Theme& theme, const DrawStyle& style, Layout layout,
                    std::optional<Point> cursor) const = 0;
  virtual void update(const Event& event, Layout layout, std::optional<Point> cursor, TextEngine& text,
                      Clipboard& clipboard, Shell<M>& shell) {
    (void)event, (void)layout, (void)cursor, (void)text, (void)clipboard, (void)shell;
  }
  virtual Interaction mouse_interaction(Layout layout, std::optional<Point> cursor) const {
    (void)layout, (void)cursor;
    return Interaction::None;
  }
  // Whether the pointer at `p` is over the overlay (the tree below then sees no cursor).
  virtual bool is_over(Layout layout, Point p) const { return layout.bounds().contains(p); }
};

// An owned widget of any kind.
template <class M>
class Element {
 public:
  Element() = default;
  template <class W>
    requires std::derived_from<std::remove_cvref_t<W>, Widget<M>> && (!std::is_lvalue_reference_v<W>)
  Element(W&& widget) : widget_(std::make_unique<std::remove_cvref_t<W>>(std::move(widget))) {}
  explicit Element(std::unique_ptr<Widget<M>> widget) : widget_(std::move(widget)) {}

  Widget<M>& widget() { return *widget_; }
  const Widget<M>& widget() const { return *widget_; }
  Widget<M>* get() const { return widget_.get(); }
  explicit operator bool() const { return widget_ != nullptr; }

 private:
  std::unique_ptr<Widget<M>> widget_;
};

// The state nodes of a container's children, in child order (its `children()`).
template <class M>
std::vector<Tree> child_trees(std::span<const Element<M>> children) {
  std::vector<Tree> trees;
  trees.reserve(children.size());
  for (const auto& c : children) trees.push_back(Tree::make(c.widget()));
  return trees;
}

// Brings a container's child state nodes in line with its children (its `diff()`).
template <class M>
void diff_child_trees(Tree& tree, std::span<const Element<M>> children) {
  std::vector<const WidgetCore*> widgets;
  widgets.reserve(children.size());
  for (const auto& c : children) widgets.push_back(&c.widget());
  tree.diff_children(widgets);
}

// Runs `op` over a container's children inside one unnamed container scope (its `operate()`).
template <class M>
void operate_children(std::span<Element<M>> children, Tree& tree, Layout layout, TextEngine& text, Operation& op) {
  op.container(nullptr, layout.bounds(), [&](Operation& o) {
    for (std::size_t i = 0; i < children.size(); ++i)
      children[i].widget().operate(tree.children[i], layout.child(i), text, o);
  });
}

// Hands an event to a container's children in child order (its `update()`).
template <class M>
void update_children(std::span<Element<M>> children, Tree& tree, const Event& event, Layout layout,
                     std::optional<Point> cursor, TextEngine& text, Clipboard& clipboard, Shell<M>& shell,
                     const Rectangle& viewport) {
  for (std::size_t i = 0; i < children.size(); ++i)
    children[i].widget().update(tree.children[i], event, layout.child(i), cursor, text, clipboard, shell, viewport);
}

// Several overlays of a container's children, stacked in child order.
template <class M>
class OverlayGroup final : public Overlay<M> {
 public:
  explicit OverlayGroup(std::vector<std::unique_ptr<Overlay<M>>> items) : items_(std::move(items)) {}
  Node layout(TextEngine& text, Size bounds) override {
    Node node = Node::with_size(bounds);
    for (auto& item : items_) node.children.push_back(item->layout(text, bounds));
    return node;
  }
  void draw(Renderer& r, const Theme& t, const DrawStyle& s, Layout layout, std::optional<Point> cursor) const override {
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->draw(r, t, s, layout.child(i), cursor);
  }
  // The topmost overlay sees the event first.
  void update(const Event& e, Layout layout, std::optional<Point> cursor, TextEngine& text, Clipboard& clip,
              Shell<M>& shell) override {
    for (std::size_t i = items_.size(); i-- > 0;) items_[i]->update(e, layout.child(i), cursor, text, clip, shell);
  }
  Interaction mouse_interaction(Layout layout, std::optional<Point> cursor) const override {
    for (std::size_t i = items_.size(); i-- > 0;) {
      Interaction it = items_[i]->mouse_interaction(layout.child(i), cursor);
      if (it != Interaction::None) return it;
    }
    return Interaction::None;
  }
  bool is_over(Layout layout, Point p) const override {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i]->is_over(layout.child(i), p)) return true;
    return false;
  }

 private:
  std::vector<std::unique_ptr<Overlay<M>>> items_;
};

// Collects the overlays of `children` (child trees and layouts in the same order).
template <class M>
std::unique_ptr<Overlay<M>> children_overlay(std::vector<Element<M>>& children, Tree& tree, Layout layout,
                                             TextEngine& text, Vector translation) {
  std::vector<std::unique_ptr<Overlay<M>>> items;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (auto o = children[i].widget().overlay(tree.children[i], layout.child(i), text, translation))
      items.push_back(std::move(o));
  }
  if (items.empty()) return nullptr;
  if (items.size() == 1) return std::move(items.front());
  return std::make_unique<OverlayGroup<M>>(std::move(items));
}

}  // namespace vantor::ui
