/*
 * ScrollOffset turns an absolute or relative offset into pixels for a given viewport and content.
 * ScrollViewport reports its position both ways. The functions in operation return visitors aimed
 * at one WidgetId. Each visitor acts only on the widget with that id, except Focus, which also
 * unfocuses every other focusable widget it visits. The result is that focus moves to the target
 * rather than being added.
 */
#include "vantor/ui/operation.h"

#include <algorithm>
#include <cmath>

namespace vantor::ui {

// The range is content minus viewport, floored at 0. An absolute offset is capped at the range. A
// relative offset is scaled by the range and floored at 0. For example, with viewport 200, content
// 500 and relative 0.5, the result is 150.
double ScrollOffset::exact_in(double viewport, double content) const {
  double range = std::max(content - viewport, 0.0);
  if (kind == Kind::Absolute) return std::min(value, range);
  return std::max(range * value, 0.0);
}

float ScrollOffset::absolute_in(float viewport, float content) const {
  return static_cast<float>(exact_in(viewport, content));
}

AbsoluteOffset ScrollViewport::absolute_offset() const {
  return {offset_x.absolute_in(bounds.width, content_bounds.width),
          offset_y.absolute_in(bounds.height, content_bounds.height)};
}

// Divides the absolute offset by the range, giving 0 on an axis where the content fits.
RelativeOffset ScrollViewport::relative_offset() const {
  AbsoluteOffset a = absolute_offset();
  float rx = content_bounds.width - bounds.width, ry = content_bounds.height - bounds.height;
  return {rx > 0 ? a.x / rx : 0.0f, ry > 0 ? a.y / ry : 0.0f};
}

namespace operation {

namespace {

// A widget without an id never matches.
bool is(const WidgetId* id, WidgetId target) { return id && *id == target; }

class Focus final : public Operation {
 public:
  explicit Focus(WidgetId target) : target_(target) {}
  void focusable(const WidgetId* id, Rectangle, Focusable& state) override {
    if (is(id, target_))
      state.focus();
    else
      state.unfocus();
  }

 private:
  WidgetId target_;
};

class SelectAll final : public Operation {
 public:
  explicit SelectAll(WidgetId target) : target_(target) {}
  void text_input(const WidgetId* id, Rectangle, TextInputOperable& state) override {
    if (is(id, target_)) state.select_all();
  }

 private:
  WidgetId target_;
};

class ScrollTo final : public Operation {
 public:
  ScrollTo(WidgetId target, AbsoluteOffset offset, bool by) : target_(target), offset_(offset), by_(by) {}
  // by_ selects a relative scroll, which needs the bounds, or a move to an absolute offset.
  void scrollable(const WidgetId* id, Rectangle bounds, Rectangle content_bounds, Vector,
                  ScrollableOperable& state) override {
    if (!is(id, target_)) return;
    if (by_)
      state.scroll_by(offset_, bounds, content_bounds);
    else
      state.scroll_to(offset_);
  }

 private:
  WidgetId target_;
  AbsoluteOffset offset_;
  bool by_;
};

}  // namespace

std::unique_ptr<Operation> focus(WidgetId target) { return std::make_unique<Focus>(target); }
std::unique_ptr<Operation> select_all(WidgetId target) { return std::make_unique<SelectAll>(target); }
std::unique_ptr<Operation> scroll_to(WidgetId target, AbsoluteOffset offset) {
  return std::make_unique<ScrollTo>(target, offset, false);
}
std::unique_ptr<Operation> scroll_by(WidgetId target, AbsoluteOffset delta) {
  return std::make_unique<ScrollTo>(target, delta, true);
}

}  // namespace operation

}  // namespace vantor::ui
