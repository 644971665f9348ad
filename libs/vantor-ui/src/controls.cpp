// Geometry and drawing of the checkbox, slider, pick list and tooltip, which do not depend on the
// message type.

#include <algorithm>
#include <cmath>

#include "vantor/ui/widget/checkbox.h"
#include "vantor/ui/widget/pick_list.h"
#include "vantor/ui/widget/slider.h"
#include "vantor/ui/widget/tooltip.h"

namespace vantor::ui {

// The check mark is a two-segment stroke placed at fixed fractions of the box. Its line width is
// 12% of the box width but at least 1.5 px, so a 20 px box gets 2.4 px.
void draw_checkbox(Renderer& renderer, const CheckboxStyle& style, Rectangle box, bool checked,
                   const TextLayout& label_layout, Rectangle label, Color default_text) {
  renderer.fill_quad({box, style.border, {}, false}, style.background);
  if (checked) {
    Path mark;
    mark.move_to({box.x + box.width * 0.22f, box.y + box.height * 0.52f})
        .line_to({box.x + box.width * 0.42f, box.y + box.height * 0.72f})
        .line_to({box.x + box.width * 0.78f, box.y + box.height * 0.30f});
    renderer.stroke_path(mark, style.icon_color, std::max(1.5f, box.width * 0.12f));
  }
  // The style's text colour, when set, overrides the colour passed in.
  renderer.fill_text(label_layout, label, style.text_color ? *style.text_color : default_text, Alignment::Start,
                     Alignment::Center);
}

// Returns min when the range is empty or inverted, when the comparison fails on NaN, when the
// bounds have no width, or when x is at or before the left edge. It returns max at or past the
// right edge. With a step, the value snaps to the nearest multiple counted from min. For example,
// x 37 in bounds 0–100 with min 0, max 10 and step 2 gives 3.7/2 = 1.85, which rounds to 2 and
// yields 4.
double slider_value_at(Rectangle bounds, float x, double min, double max, double step) {
  if (!(max > min)) return min;
  if (x <= bounds.x || !(bounds.width > 0)) return min;
  if (x >= bounds.x + bounds.width) return max;
  double percent = static_cast<double>(x - bounds.x) / static_cast<double>(bounds.width);
  double range = max - min;
  if (!(step > 0)) return min + percent * range;
  double v = std::round(percent * range / step) * step + min;
  // Snapping can overshoot. With max 10, step 6 and 95%, 9.5/6 rounds to 2, giving 12, which is
  // cut back to 10.
  return std::min(v, max);
}

// The handle travels over width minus its own width, so it stays inside the bounds. The rail
// changes colour at the handle's centre. For example, with width 200, handle 20 and fraction 0.5,
// the handle is at x+90 and the split is at x+100.
void draw_slider(Renderer& renderer, const SliderStyle& style, Rectangle b, float fraction) {
  const auto& h = style.handle;
  bool circle = h.shape == SliderStyle::HandleShape::Circle;
  float hw = circle ? 2 * h.circle_radius : h.rectangle_width;
  float hh = circle ? 2 * h.circle_radius : b.height;
  float hx = b.x + fraction * std::max(0.0f, b.width - hw);
  float cy = b.y + b.height / 2;
  float rail_y = cy - style.rail.width / 2;
  float split = hx + hw / 2;
  renderer.fill_quad({{b.x, rail_y, split - b.x, style.rail.width}, style.rail.border, {}, false}, style.rail.before);
  renderer.fill_quad({{split, rail_y, b.x + b.width - split, style.rail.width}, style.rail.border, {}, false},
                     style.rail.after);
  Border border{h.border_color, h.border_width, Radius::all(circle ? h.circle_radius : h.rectangle_radius)};
  renderer.fill_quad({{hx, cy - hh / 2, hw, hh}, border, {}, false}, h.background);
}

// Opens below the field if the menu fits there, otherwise above if that fits, otherwise as low as
// it can go while keeping y at least 0. For example, in a 600-high window, a field at y 500 with
// height 30 and five rows of 40 does not fit below, since 530+200 > 600. It goes above at y 300.
Rectangle pick_list_menu_bounds(Rectangle field, Size window, std::size_t options, float item_height) {
  float h = static_cast<float>(options) * item_height;
  float below = field.y + field.height;
  float y = below;
  if (below + h > window.height) {
    if (field.y - h >= 0)
      y = field.y - h;
    else
      y = std::max(0.0f, window.height - h);
  }
  // The menu is pinned to x 0 when the field is wider than the window.
  float x = std::clamp(field.x, 0.0f, std::max(0.0f, window.width - field.width));
  return {x, y, field.width, h};
}

namespace {

// The handle: a small downward triangle, one text size wide, at the field's right.
void draw_handle(Renderer& renderer, Color color, Rectangle b, const Padding& padding, float size) {
  // A triangle half a text size wide, centred in the last text-size slot before the right padding.
  float w = size * 0.5f;
  float cx = b.x + b.width - padding.right - size / 2;
  float cy = b.y + b.height / 2;
  Path p;
  p.move_to({cx - w / 2, cy - w / 4}).line_to({cx + w / 2, cy - w / 4}).line_to({cx, cy + w / 4}).close();
  renderer.fill_path(p, color);
}

}  // namespace

void draw_pick_list(Renderer& renderer, const PickListStyle& style, Rectangle b, const Padding& padding,
                    const TextLayout* selected, const TextLayout* placeholder, float text_size) {
  renderer.fill_quad({b, style.border, {}, false}, style.background);
  // Text gets the inner width minus a text-size slot reserved for the handle. It is floored at 0.
  Rectangle text{b.x + padding.left, b.y, std::max(0.0f, b.width - padding.horizontal() - text_size), b.height};
  // Clipping stops long text from running under the handle.
  renderer.push_clip(text.intersection(b));
  // A selection hides the placeholder. With neither one, only the frame and the handle are drawn.
  if (selected)
    renderer.fill_text(*selected, text, style.text_color, Alignment::Start, Alignment::Center);
  else if (placeholder)
    renderer.fill_text(*placeholder, text, style.placeholder_color, Alignment::Start, Alignment::Center);
  renderer.pop_clip();
  draw_handle(renderer, style.handle_color, b, padding, text_size);
}

void draw_pick_list_menu(Renderer& renderer, const MenuStyle& style, Rectangle menu, const Padding& padding,
                         const std::vector<std::shared_ptr<const TextLayout>>& items, float item_height,
                         std::optional<std::size_t> highlighted) {
  renderer.fill_quad({menu, style.border, style.shadow, false}, style.background);
  renderer.push_clip(menu);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Rows stack from the menu's top at item_height each. Rows past the menu's height are cut off
    // by the clip.
    Rectangle row{menu.x, menu.y + static_cast<float>(i) * item_height, menu.width, item_height};
    bool hi = highlighted && *highlighted == i;
    if (hi) renderer.fill_quad({row, {}, {}, false}, style.selected_background);
    Rectangle text{row.x + padding.left, row.y, std::max(0.0f, row.width - padding.horizontal()), row.height};
    renderer.fill_text(*items[i], text, hi ? style.selected_text_color : style.text_color, Alignment::Start,
                       Alignment::Center);
  }
  renderer.pop_clip();
}

// Aims right of the content and centred vertically, then clamps into the window. Because max(0) is
// applied last, a box larger than the window is pinned to 0. For example, content at x 900 with
// width 80, gap 8, box width 150 and window width 1024 gives 988, which is clamped to 874.
Rectangle tooltip_bounds(Rectangle content, Size box, float gap, Size window) {
  float x = content.x + content.width + gap;
  float y = content.y + (content.height - box.height) / 2;
  x = std::max(0.0f, std::min(x, window.width - box.width));
  y = std::max(0.0f, std::min(y, window.height - box.height));
  return {x, y, box.width, box.height};
}

}  // namespace vantor::ui
