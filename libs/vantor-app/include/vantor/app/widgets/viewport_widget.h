#pragma once
// Viewport widget: shows the preview controller's last rendered frame, turns window, keyboard
// and mouse events into viewport messages, and runs the offscreen render itself.
//
// Input: a change of the widget's bounds (against the controller's last bounds; a NaN differs)
// sends `Resize` and nothing else happens with that event. The keys b, g, m, n, r and w without
// any modifier toggle bones, grid, shading, cycle the image, reset the view and toggle wireframe
// (and are captured), wherever the pointer is. Moving the pointer over the widget, or anywhere
// while a button pressed over it is held, sends a `Drag` with the held button, the movement
// (previous position minus new) and the modifiers; the controller ignores the drags its control
// scheme does not use. The wheel over the widget zooms.
//
// Rendering: only on a window redraw while the controller has a render pending, so any number
// of inputs between two redraws cost one render. The frame goes to the controller as
// `FrameRendered` with the redraw's instant; a frame that cannot be loaded for drawing is
// dropped. Main thread only: a render blocks the event loop until the GPU read-back is done.
//
// The widget keeps a reference to the controller, which must outlive the view it was given to.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "vantor/app/widgets/leaf.h"
#include "vantor/ui/image.h"
#include "vantor/ui/widget.h"
#include "vantor/viewport/preview_controller.h"

namespace vantor::app {

// A mouse button pressed over the viewport and not yet released (`code` for Other).
struct HeldButton {
  ui::MouseButton button = ui::MouseButton::Left;
  std::uint16_t code = 0;
  friend bool operator==(const HeldButton&, const HeldButton&) = default;
};

// A frame as the toolkit draws it.
struct ViewportImage {
  std::shared_ptr<const viewport::ViewportFrame> frame;
  ui::ImageHandle image;
};

struct ViewportWidgetState {
  std::optional<HeldButton> pressed_button;
  ui::Point last_position;  // where the last drag message was sent from
  ui::Modifiers modifiers;  // from the last modifiers-changed event
  // The controller's frame and one rendered but not yet handed to it, ready to draw. Drawing
  // fills `shown` on demand (a fresh tree state over a controller that already has a frame).
  mutable ViewportImage shown;
  mutable ViewportImage rendered;
};

// What one event asks of the widget.
struct ViewportInput {
  std::optional<viewport::ViewportMessage> message;
  bool capture = false;
  bool redraw = false;
};

// The message of a key press: b, g, m, n, r, w with no modifier; nothing for any other key.
std::optional<viewport::ViewportMessage> viewport_key_message(const ui::keyboard::KeyPressed& key);
// Whether `bounds` differs from the controller's `last` bounds in any component (a NaN differs).
bool viewport_bounds_changed(const viewport::Rect& last, ui::Rectangle bounds);
// The held button as the controller sees it (Back, Forward and Other are Other; none is None).
viewport::MouseButton viewport_mouse_button(const std::optional<HeldButton>& button);

// Handles one event for a widget at `bounds` (steps: resize, keys, mouse, render on a redraw).
// `captured` tells whether an earlier widget took the event.
ViewportInput viewport_update(const viewport::PreviewController& controller, ViewportWidgetState& state,
                              const ui::Event& event, ui::Rectangle bounds, std::optional<ui::Point> cursor,
                              bool captured);

// Fills `bounds` with the viewport background, then draws the controller's frame over it.
void draw_viewport(ui::Renderer& renderer, const viewport::PreviewController& controller,
                   const ViewportWidgetState& state, ui::Rectangle bounds);

template <class M>
class ViewportWidget final : public ui::Widget<M> {
 public:
  ViewportWidget(const viewport::PreviewController& controller, std::function<M(viewport::ViewportMessage)> on_message)
      : controller_(&controller), on_message_(std::move(on_message)) {}

  ui::Sizing size() const override { return {ui::Length::fill(), ui::Length::fill()}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, ui::Length::fill(), ui::Length::fill());
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme&, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_viewport(renderer, *controller_, tree.state_as<ViewportWidgetState>(), layout.bounds());
  }
  ui::Tag tag() const override { return ui::Tag::of<ViewportWidgetState>(); }
  ui::State state() const override { return ui::State::make(ViewportWidgetState{}); }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout layout, std::optional<ui::Point> cursor,
              ui::TextEngine&, ui::Clipboard&, ui::Shell<M>& shell, const ui::Rectangle&) override {
    ViewportInput in = viewport_update(*controller_, tree.state_as<ViewportWidgetState>(), event, layout.bounds(),
                                       cursor, shell.is_event_captured());
    if (in.message) shell.publish(on_message_(std::move(*in.message)));
    if (in.capture) shell.capture_event();
    if (in.redraw) shell.request_redraw();
  }

 private:
  const viewport::PreviewController* controller_;
  std::function<M(viewport::ViewportMessage)> on_message_;
};

}  // namespace vantor::app
