#pragma once
// Small pieces shared by the application's leaf widgets (widgets without children).

#include "vantor/ui/widget.h"

namespace vantor::app {

// A childless node of `width` x `height` resolved against `limits`, for content of no size.
inline ui::Node leaf_node(const ui::Limits& limits, ui::Length width, ui::Length height) {
  return ui::Node::with_size(limits.width(width).height(height).resolve(width, height, {0, 0}));
}

// The time of `event`: a redraw event's frame time, else the runtime's time for the event.
template <class M>
ui::Instant event_time(const ui::Event& event, const ui::Shell<M>& shell) {
  auto* redraw = ui::window_event<ui::window::RedrawRequested>(event);
  return redraw ? redraw->now : shell.now();
}

}  // namespace vantor::app
