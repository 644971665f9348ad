/*
 * Process-wide atomic counters hand out window and widget ids starting at 1, so 0 is never issued.
 * merge keeps the soonest redraw of the two: Wait yields to anything, NextFrame wins, and two At
 * requests keep the earlier time.
 */
#include <atomic>

#include "vantor/ui/widget.h"
#include "vantor/ui/window.h"

namespace vantor::ui {

namespace {
std::atomic<std::uint64_t> next_window_id{1};
std::atomic<std::uint64_t> next_widget_id{1};
}  // namespace

WindowId WindowId::unique() { return WindowId{next_window_id.fetch_add(1)}; }
WidgetId WidgetId::unique() { return WidgetId{next_widget_id.fetch_add(1)}; }

void RedrawRequest::merge(const RedrawRequest& other) {
  if (other.kind == Kind::Wait) return;
  if (kind == Kind::Wait || other.kind == Kind::NextFrame) {
    *this = other;
    return;
  }
  if (kind == Kind::At && other.at < at) at = other.at;
}

}  // namespace vantor::ui
