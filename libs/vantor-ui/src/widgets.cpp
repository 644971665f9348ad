// Drawing helpers of the standard widgets that do not depend on the message type.

#include <algorithm>
#include <cmath>

#include "vantor/ui/widget/container.h"
#include "vantor/ui/widget/image.h"
#include "vantor/ui/widget/mouse_area.h"
#include "vantor/ui/widget/progress_bar.h"
#include "vantor/ui/widget/rule.h"

namespace vantor::ui {

// Draws nothing without a background, a border width or a visible shadow. Otherwise an absent
// background becomes a transparent fill, so the border or shadow is still drawn.
void draw_container_background(Renderer& renderer, const ContainerStyle& style, Rectangle bounds) {
  bool has_shadow = style.shadow.color.a > 0;
  if (!style.background && style.border.width <= 0 && !has_shadow) return;
  renderer.fill_quad({bounds, style.border, style.shadow, style.snap},
                     style.background ? *style.background : Background(Color::transparent()));
}

// Percent keeps `fill_amount` percent (clamped to 0..100) centred: length 200 at 50 gives a span
// of 100 starting at 50. Padded trims `fill_amount` from each end, capped at half the length, so
// the span never goes negative.
void draw_rule(Renderer& renderer, const RuleStyle& style, Rectangle b, bool horizontal) {
  Rectangle r = b;
  float length = horizontal ? b.width : b.height;
  float start = 0;
  float span = length;
  if (style.fill_mode == RuleStyle::Fill::Percent) {
    span = length * std::clamp(style.fill_amount, 0.0f, 100.0f) / 100.0f;
    start = (length - span) / 2;
  } else if (style.fill_mode == RuleStyle::Fill::Padded) {
    start = std::min(style.fill_amount, length / 2);
    span = length - 2 * start;
  }
  if (horizontal) {
    r.x += start;
    r.width = span;
  } else {
    r.y += start;
    r.height = span;
  }
  Border border;
  border.radius = Radius::all(style.radius);
  renderer.fill_quad({r, border, {}, style.snap}, style.color);
}

// The fraction is used as given: zero or less draws only the track. The bar copies only the radius
// of the track's border.
void draw_progress_bar(Renderer& renderer, const ProgressBarStyle& style, Rectangle bounds, float fraction) {
  renderer.fill_quad({bounds, style.border, {}, false}, style.background);
  if (fraction <= 0) return;
  Rectangle bar = bounds;
  bar.width = bounds.width * fraction;
  Border border;
  border.radius = style.border.radius;
  renderer.fill_quad({bar, border, {}, false}, style.bar);
}

// A press follows the last one when it comes within `DOUBLE_CLICK_INTERVAL` and within
// `DOUBLE_CLICK_DISTANCE` on each axis. The count then rises until it reaches `max`; anything else
// restarts it at 1. With max 2, a third quick press gives 1 again.
int ClickCount::press(Instant now, Point at, int max) {
  bool follows = last && now - *last <= DOUBLE_CLICK_INTERVAL && std::abs(at.x - position.x) <= DOUBLE_CLICK_DISTANCE &&
                 std::abs(at.y - position.y) <= DOUBLE_CLICK_DISTANCE;
  count = follows && count < max ? count + 1 : 1;
  last = now;
  position = at;
  return count;
}

// Fill, or an image with no size, returns the box unchanged. Contain scales by the smaller ratio;
// any other fit keeps scale 1. The result is centred: a 100x50 image in a 200x200 box under
// Contain scales by 2 to 200x100, placed 50 below the top.
Rectangle fit_image(Size image, Rectangle b, ContentFit fit) {
  if (fit == ContentFit::Fill || image.width <= 0 || image.height <= 0) return b;
  float scale = 1.0f;
  if (fit == ContentFit::Contain) scale = std::min(b.width / image.width, b.height / image.height);
  Size s{image.width * scale, image.height * scale};
  return {b.x + (b.width - s.width) / 2, b.y + (b.height - s.height) / 2, s.width, s.height};
}

}  // namespace vantor::ui
