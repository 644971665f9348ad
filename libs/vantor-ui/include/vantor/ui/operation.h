#pragma once
// Operations: visits over a window's widget tree that the application asks for through tasks
// (focus a text input, select all of its text, scroll a scrollable), and the scroll records
// that scrollables publish.
//
// A widget that can take part offers its state through one of the interfaces below; an operation
// picks the widgets it means by their WidgetId. Offsets are in logical pixels (absolute) or in
// fractions of the scrollable range (relative, 0..1).

#include <cstdint>
#include <functional>
#include <memory>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

// A stable identifier a view gives a widget so that operations can find it.
struct WidgetId {
  std::uint64_t value = 0;
  // A fresh identifier, unique in the process.
  static WidgetId unique();
  friend bool operator==(const WidgetId&, const WidgetId&) = default;
};

struct AbsoluteOffset {
  float x = 0;
  float y = 0;
  friend bool operator==(const AbsoluteOffset&, const AbsoluteOffset&) = default;
};

struct RelativeOffset {
  float x = 0;
  float y = 0;
  friend bool operator==(const RelativeOffset&, const RelativeOffset&) = default;
};

// A scroll position on one axis, as it was set: in pixels or as a fraction of the range. The
// value is a double, so that a position deep inside a very tall content (a hex dump of a
// gigabyte is over 2^30 px high, where an f32 steps by 128 px) still moves by one wheel line.
struct ScrollOffset {
  enum class Kind : std::uint8_t { Absolute, Relative };
  Kind kind = Kind::Absolute;
  double value = 0;

  static constexpr ScrollOffset absolute(double px) { return {Kind::Absolute, px}; }
  static constexpr ScrollOffset relative(double fraction) { return {Kind::Relative, fraction}; }
  // The position in pixels for a view of `viewport` over content of `content` length:
  // min(value, max(content - viewport, 0)) when absolute, max((content - viewport) * value, 0)
  // when relative; computed in double precision.
  double exact_in(double viewport, double content) const;
  // The same, rounded to the nearest f32.
  float absolute_in(float viewport, float content) const;
  friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

// What a scrollable publishes when it scrolls or its sizes change: its offsets as set, its
// bounds and its content's bounds (window coordinates).
struct ScrollViewport {
  ScrollOffset offset_x;
  ScrollOffset offset_y;
  Rectangle bounds;
  Rectangle content_bounds;

  // Both offsets in pixels, computed as ScrollOffset::absolute_in does.
  AbsoluteOffset absolute_offset() const;
  // Both offsets as fractions of the scrollable range (0 on an axis with nothing to scroll).
  RelativeOffset relative_offset() const;
  friend bool operator==(const ScrollViewport&, const ScrollViewport&) = default;
};

// A widget that can hold the keyboard focus.
class Focusable {
 public:
  virtual ~Focusable() = default;
  virtual bool is_focused() const = 0;
  virtual void focus() = 0;
  virtual void unfocus() = 0;
};

// A scrollable's offsets, as operations change them.
class ScrollableOperable {
 public:
  virtual ~ScrollableOperable() = default;
  // Scrolls to `offset` (each axis clamped to 0 and above; the far end clamps when drawn).
  virtual void scroll_to(AbsoluteOffset offset) = 0;
  // Scrolls by `delta` from the current position, clamped to the scrollable range.
  virtual void scroll_by(AbsoluteOffset delta, Rectangle bounds, Rectangle content_bounds) = 0;
};

// A text input's selection, as operations change it.
class TextInputOperable {
 public:
  virtual ~TextInputOperable() = default;
  virtual void select_all() = 0;
};

// A visit over the widget tree. Containers call `container`; widgets with state that operations
// may change call the hook of their kind.
class Operation {
 public:
  virtual ~Operation() = default;
  // A widget with children: `operate_children` walks them.
  virtual void container(const WidgetId* id, Rectangle bounds,
                         const std::function<void(Operation&)>& operate_children) {
    (void)id;
    (void)bounds;
    operate_children(*this);
  }
  virtual void focusable(const WidgetId* id, Rectangle bounds, Focusable& state) {
    (void)id, (void)bounds, (void)state;
  }
  // `translation` is the current scroll position in pixels.
  virtual void scrollable(const WidgetId* id, Rectangle bounds, Rectangle content_bounds, Vector translation,
                          ScrollableOperable& state) {
    (void)id, (void)bounds, (void)content_bounds, (void)translation, (void)state;
  }
  virtual void text_input(const WidgetId* id, Rectangle bounds, TextInputOperable& state) {
    (void)id, (void)bounds, (void)state;
  }
  // A custom widget's state, offered by its operate.
  virtual void custom(void* state, const WidgetId* id) {
    (void)state;
    (void)id;
  }
};

namespace operation {
// Focuses the focusable widget `target` and unfocuses every other one.
std::unique_ptr<Operation> focus(WidgetId target);
// Selects the whole text of the text input `target`.
std::unique_ptr<Operation> select_all(WidgetId target);
// Scrolls the scrollable `target` to `offset`.
std::unique_ptr<Operation> scroll_to(WidgetId target, AbsoluteOffset offset);
// Scrolls the scrollable `target` by `delta`.
std::unique_ptr<Operation> scroll_by(WidgetId target, AbsoluteOffset delta);
}  // namespace operation

}  // namespace vantor::ui
