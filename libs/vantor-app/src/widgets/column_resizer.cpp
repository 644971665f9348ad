/*
 * Handles a draggable column divider: a widened hit test, an event step that tracks hover and drag
 * state and reports what the caller should publish and capture, and a plain fill for drawing.
 */
#include "vantor/app/widgets/column_resizer.h"

#include "vantor/ui/renderer.h"

namespace vantor::app {

bool column_resizer_hit(ui::Rectangle bounds, ui::Point p) {
  // Accepts points up to COLUMN_RESIZER_GRIP beyond either side edge, which widens the grab area.
  // Vertically only the bounds count. The right and bottom edges are excluded.
  return p.x >= bounds.x - COLUMN_RESIZER_GRIP && p.x < bounds.x + bounds.width + COLUMN_RESIZER_GRIP &&
         p.y >= bounds.y && p.y < bounds.y + bounds.height;
}

ColumnResizerResponse column_resizer_update(ColumnResizerState& state, const ui::Event& event, ui::Rectangle bounds,
                                            std::optional<ui::Point> cursor) {
  using P = ColumnResizerResponse::Publish;
  ColumnResizerResponse r;
  bool inside = cursor && column_resizer_hit(bounds, *cursor);
  // A redraw is requested only when the hover state flips, not on every event.
  if (inside != state.hovered) {
    state.hovered = inside;
    r.redraw = true;
  }
  if (auto* moved = ui::mouse_event<ui::mouse::CursorMoved>(event)) {
    state.cursor_position = moved->position;
    // While dragging, each move reports the x change since the previous move, even after the
    // cursor leaves the hit area. A move from 100 to 112 publishes a Step with delta 12.
    if (state.dragging) {
      r.delta = moved->position.x - state.drag_position.x;
      state.drag_position = moved->position;
      r.publish = P::Step;
      r.capture = true;
    }
  } else if (auto* pressed = ui::mouse_event<ui::mouse::ButtonPressed>(event)) {
    if (pressed->button == ui::MouseButton::Left && inside) {
      state.dragging = true;
      state.drag_position = *cursor;
      r.publish = P::DragStart;
      r.capture = true;
    }
  } else if (auto* released = ui::mouse_event<ui::mouse::ButtonReleased>(event)) {
    // Only a left release during a drag ends it and is captured; other releases pass through
    // untouched.
    if (released->button == ui::MouseButton::Left && state.dragging) {
      state.dragging = false;
      r.publish = P::DragEnd;
      r.capture = true;
    }
  }
  return r;
}

void draw_column_resizer(ui::Renderer& renderer, const ui::ContainerStyle& style, ui::Rectangle bounds) {
  ui::Background fill = style.background ? *style.background : ui::Background(ui::Color::transparent());
  renderer.fill_quad({bounds, style.border, style.shadow, true}, fill);
}

}  // namespace vantor::app
