#include "vantor/app/widgets/context_menu.h"

namespace vantor::app {

// Shows a context menu on a right click whose press and release both land inside the bounds, with
// neither event already captured elsewhere.
ContextMenuResponse context_menu_update(ContextMenuState& state, const ui::Event& event, ui::Rectangle bounds,
                                        std::optional<ui::Point> cursor, bool captured) {
  ContextMenuResponse r;
  const bool inside = cursor && bounds.contains(*cursor);
  if (auto* p = ui::mouse_event<ui::mouse::ButtonPressed>(event)) {
    if (p->button != ui::MouseButton::Right) {
      // A press of any other button disarms the menu, and so does every release.
      state.armed = false;
    } else if (!captured && inside) {
      state.armed = true;
      r.capture = true;
    }
  } else if (auto* rel = ui::mouse_event<ui::mouse::ButtonReleased>(event)) {
    if (rel->button == ui::MouseButton::Right && !captured && inside && state.armed) {
      r.show_menu = true;
      r.capture = true;
    }
    state.armed = false;
  }
  return r;
}

}  // namespace vantor::app
