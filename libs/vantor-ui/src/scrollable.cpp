// The scrollable's geometry and state changes, which do not depend on the message type.

#include <algorithm>
#include <cmath>
#include <limits>

#include "vantor/ui/widget/scrollable.h"

namespace vantor::ui {

namespace {

// The shortest a scroller gets, so that a very long content still leaves something to grab.
constexpr float MIN_SCROLLER_LENGTH = 16;

// The strip a bar takes across its axis is the wider of rail and scroller plus the margin on both
// sides. A bar counts as shown only when either of the two has a width.
float thickness(const Scrollbar& bar) { return std::max(bar.width, bar.scroller_width) + 2 * bar.margin; }
bool shown(const Scrollbar& bar) { return std::max(bar.width, bar.scroller_width) > 0; }

// NaN and negative values become 0.
float non_negative(float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); }

// The scroller's length and place along a rail of `rail` length for this view and content.
std::pair<float, float> scroller_span(float rail, float view, float content, float offset) {
  // The scroller takes the rail's share that the view has of the content. It is at least
  // MIN_SCROLLER_LENGTH, or the whole rail if that is shorter, and at most the rail. Its place is
  // the scrolled fraction of the range times the travel. For example, rail 200, view 200 and
  // content 800 give length 50 and travel 150, and offset 300 of range 600 puts it at 75.
  float length = std::clamp(rail * view / content, std::min(MIN_SCROLLER_LENGTH, rail), rail);
  float range = content - view;
  float travel = rail - length;
  float at = range > 0 ? std::clamp(offset / range, 0.0f, 1.0f) * travel : 0.0f;
  return {length, at};
}

// Turns a pointer position into a scroll fraction from 0 to 1, keeping the point where the
// scroller was grabbed (grabbed_at, a fraction of its length) under the pointer. A scroller that
// fills its rail gives 0.
float percentage(float start, float rail, float scroller, float grabbed_at, float p) {
  float travel = rail - scroller;
  if (travel <= 0) return 0;
  return std::clamp((p - start - grabbed_at * scroller) / travel, 0.0f, 1.0f);
}

// A rail with only a border gets a transparent fill so its border still draws. The scroller is
// drawn only when it has area.
void draw_rail(Renderer& r, const ScrollableStyle::Rail& rail, const ScrollbarGeometry& g) {
  if (rail.background || rail.border.width > 0)
    r.fill_quad({g.rail, rail.border, {}, false}, rail.background ? *rail.background : Background(Color::transparent()));
  if (g.scroller.width > 0 && g.scroller.height > 0)
    r.fill_quad({g.scroller, rail.scroller.border, {}, false}, rail.scroller.background);
}

}  // namespace

// The room kept beside the content for a bar, which is 0 unless the bar has spacing.
float scrollbar_strip(const Scrollbar& bar) { return bar.spacing ? thickness(bar) + *bar.spacing : 0.0f; }

// Only made non-negative here; no upper bound is applied, since no view or content size is known.
void ScrollableState::scroll_to(AbsoluteOffset offset) {
  offset_x = ScrollOffset::absolute(non_negative(offset.x));
  offset_y = ScrollOffset::absolute(non_negative(offset.y));
}

// Moves each axis from its current resolved offset, clamped to 0..content − view. A zero or NaN
// delta leaves that axis exactly as stored. For example, view 100, content 300, offset 180 and
// delta +50 give 200.
void ScrollableState::scroll_by(AbsoluteOffset delta, Rectangle bounds, Rectangle content_bounds) {
  auto by = [](ScrollOffset& o, double d, double view, double content) {
    if (d == 0 || std::isnan(d)) return;
    double range = std::max(content - view, 0.0);
    o = ScrollOffset::absolute(std::clamp(o.exact_in(view, content) + d, 0.0, range));
  };
  by(offset_x, delta.x, bounds.width, content_bounds.width);
  by(offset_y, delta.y, bounds.height, content_bounds.height);
}

// Each scrolled axis gives its offset resolved against view and content in double precision; an
// axis that is not scrolled gives 0.
PreciseVector ScrollableState::exact_translation(const ScrollDirection& direction, Rectangle bounds,
                                                 Rectangle content_bounds) const {
  return {direction.horizontal ? offset_x.exact_in(bounds.width, content_bounds.width) : 0.0,
          direction.vertical ? offset_y.exact_in(bounds.height, content_bounds.height) : 0.0};
}

Vector ScrollableState::translation(const ScrollDirection& direction, Rectangle bounds, Rectangle content_bounds) const {
  return exact_translation(direction, bounds, content_bounds).rounded();
}

// A bar appears only on a scrolled axis whose style has width and whose content is larger than the
// view. The vertical bar runs along the right edge and the horizontal one along the bottom. When
// both show, each is shortened by the other's thickness, leaving a square corner. Rail and
// scroller are centred across the strip. The scroller is placed from the rounded translation.
Scrollbars Scrollbars::compute(const ScrollableState& state, const ScrollDirection& direction, Rectangle bounds,
                               Rectangle content) {
  Scrollbars bars;
  Vector t = state.translation(direction, bounds, content);
  bool show_x = direction.horizontal && shown(*direction.horizontal) && content.width > bounds.width;
  bool show_y = direction.vertical && shown(*direction.vertical) && content.height > bounds.height;
  float x_thickness = show_x ? thickness(*direction.horizontal) : 0.0f;
  float y_thickness = show_y ? thickness(*direction.vertical) : 0.0f;
  if (show_y) {
    const Scrollbar& b = *direction.vertical;
    float h = std::max(0.0f, bounds.height - x_thickness);
    float right = bounds.x + bounds.width;
    float middle = right - y_thickness / 2;
    // The length ratio uses the full view height, while the rail is only h long.
    auto [length, at] = scroller_span(h, bounds.height, content.height, t.y);
    bars.y = ScrollbarGeometry{{right - y_thickness, bounds.y, y_thickness, h},
                               {middle - b.width / 2, bounds.y, b.width, h},
                               {middle - b.scroller_width / 2, bounds.y + at, b.scroller_width, length}};
  }
  if (show_x) {
    const Scrollbar& b = *direction.horizontal;
    float w = std::max(0.0f, bounds.width - y_thickness);
    float bottom = bounds.y + bounds.height;
    float middle = bottom - x_thickness / 2;
    auto [length, at] = scroller_span(w, bounds.width, content.width, t.x);
    bars.x = ScrollbarGeometry{{bounds.x, bottom - x_thickness, w, x_thickness},
                               {bounds.x, middle - b.width / 2, w, b.width},
                               {bounds.x + at, middle - b.scroller_width / 2, length, b.scroller_width}};
  }
  return bars;
}

// Gives where on the scroller the pointer took hold, 0 at its top. A press on the rail outside the
// scroller gives 0.5, the scroller's middle. There is no value when the pointer is off the bar.
std::optional<float> Scrollbars::grab_y(Point p) const {
  if (!over_y(p)) return std::nullopt;
  const Rectangle& s = y->scroller;
  if (p.y >= s.y && p.y < s.y + s.height && s.height > 0) return (p.y - s.y) / s.height;
  return 0.5f;
}

std::optional<float> Scrollbars::grab_x(Point p) const {
  if (!over_x(p)) return std::nullopt;
  const Rectangle& s = x->scroller;
  if (p.x >= s.x && p.x < s.x + s.width && s.width > 0) return (p.x - s.x) / s.width;
  return 0.5f;
}

// 0 when there is no vertical bar.
float Scrollbars::percentage_y(float grabbed_at, Point p) const {
  return y ? percentage(y->rail.y, y->rail.height, y->scroller.height, grabbed_at, p.y) : 0.0f;
}

float Scrollbars::percentage_x(float grabbed_at, Point p) const {
  return x ? percentage(x->rail.x, x->rail.width, x->scroller.width, grabbed_at, p.x) : 0.0f;
}

void draw_scrollbars(Renderer& renderer, const ScrollableStyle& style, const Scrollbars& bars) {
  if (bars.y) draw_rail(renderer, style.vertical_rail, *bars.y);
  if (bars.x) draw_rail(renderer, style.horizontal_rail, *bars.x);
  // The corner between both bars takes the gap style, as wide as the vertical bar's strip and as
  // tall as the horizontal one's.
  if (bars.x && bars.y && style.gap)
    renderer.fill_quad({{bars.y->total.x, bars.x->total.y, bars.y->total.width, bars.x->total.height}, {}, {}, false},
                       *style.gap);
}

ScrollViewport scroll_viewport(const ScrollableState& state, Rectangle bounds, Rectangle content_bounds) {
  return {state.offset_x, state.offset_y, bounds, content_bounds};
}

// Bounds must match exactly, while offsets compare after resolving against view and content, so
// offsets stored in different forms that land on the same place count as equal. The tolerance is
// float epsilon, about 1.19e-7, on each axis.
bool same_viewport(const ScrollViewport& a, const ScrollViewport& b) {
  if (a.bounds != b.bounds || a.content_bounds != b.content_bounds) return false;
  auto exact = [](const ScrollViewport& v) {
    return PreciseVector{v.offset_x.exact_in(v.bounds.width, v.content_bounds.width),
                         v.offset_y.exact_in(v.bounds.height, v.content_bounds.height)};
  };
  PreciseVector x = exact(a), y = exact(b);
  constexpr double EPS = std::numeric_limits<float>::epsilon();
  return std::abs(x.x - y.x) <= EPS && std::abs(x.y - y.y) <= EPS;
}

}  // namespace vantor::ui
