/*
 * Turns window events over the 3D preview area into viewport messages and draws the latest
 * rendered frame. viewport_update is the entry point. A bounds change wins over any event and
 * yields only a Resize. Keys map to single-letter toggles, mouse motion becomes Drag deltas, the
 * wheel becomes Zoom, and a redraw request renders a new frame. ViewportWidgetState is shared by
 * update and draw: update records the held button, the modifiers and the last cursor position, and
 * stores each new frame with its image in `rendered`, which draw_viewport then takes over as
 * `shown` so the image is not loaded twice.
 */
#include "vantor/app/widgets/viewport_widget.h"

#include <cmath>

#include "vantor/app/theme.h"
#include "vantor/ui/renderer.h"

namespace vantor::app {

namespace {

using viewport::ViewportMessage;

// Wraps any payload type into the ViewportMessage variant, so each branch can build its message in
// one call.
ViewportMessage message(auto payload) { return ViewportMessage{std::move(payload)}; }

// False when there is no cursor position, so such events never count as over the viewport.
bool over(ui::Rectangle bounds, std::optional<ui::Point> cursor) { return cursor && bounds.contains(*cursor); }

viewport::Modifiers drag_modifiers(ui::Modifiers m) { return {m.shift, m.control, m.alt}; }

// The image of `frame` ready to draw, or an empty handle when it cannot be made.
ui::ImageHandle load_image(const viewport::ViewportFrame& frame) {
  // Either step can fail: from_rgba may give no handle, and load may fail on one it gave; both
  // yield the empty handle that callers test with empty().
  auto image = ui::ImageHandle::from_rgba(frame.width, frame.height, frame.pixels);
  if (!image || !image->load()) return {};
  return std::move(*image);
}

// Renders the scene when a render is pending; the frame and its drawable image go to `rendered`.
std::optional<ViewportMessage> render(const viewport::PreviewController& controller, ViewportWidgetState& state,
                                      ui::Instant now) {
  if (!controller.redraw_pending()) return std::nullopt;
  // The frame is shared so the same pixels can go both to the FrameRendered message and to
  // state.rendered without a second render.
  auto frame = std::make_shared<const viewport::ViewportFrame>(controller.renderer().render());
  ui::ImageHandle image = load_image(*frame);
  // A frame whose image cannot be made produces no message and leaves state.rendered as it was.
  if (image.empty()) return std::nullopt;
  state.rendered = {frame, std::move(image)};
  return message(ViewportMessage::FrameRendered{std::move(frame), now});
}

}  // namespace

std::optional<ViewportMessage> viewport_key_message(const ui::keyboard::KeyPressed& key) {
  // Only bare character keys count: any modifier or any named key such as an arrow gives no
  // message, so Ctrl+B and the like fall through.
  if (!key.modifiers.empty() || key.key.named != ui::keyboard::Named::None) return std::nullopt;
  const std::string& c = key.key.character;
  if (c == "b") return message(ViewportMessage::ToggleBones{});
  if (c == "g") return message(ViewportMessage::ToggleGrid{});
  if (c == "m") return message(ViewportMessage::ToggleShaded{});
  if (c == "n") return message(ViewportMessage::CycleImage{});
  if (c == "r") return message(ViewportMessage::ResetView{});
  if (c == "w") return message(ViewportMessage::ToggleWireframe{});
  return std::nullopt;
}

bool viewport_bounds_changed(const viewport::Rect& last, ui::Rectangle bounds) {
  // Written as "not all equal" so that a NaN on either side counts as a change.
  return !(last.x == bounds.x && last.y == bounds.y && last.width == bounds.width && last.height == bounds.height);
}

viewport::MouseButton viewport_mouse_button(const std::optional<HeldButton>& button) {
  if (!button) return viewport::MouseButton::None;
  switch (button->button) {
    case ui::MouseButton::Left: return viewport::MouseButton::Left;
    case ui::MouseButton::Right: return viewport::MouseButton::Right;
    case ui::MouseButton::Middle: return viewport::MouseButton::Middle;
    case ui::MouseButton::Back:
    case ui::MouseButton::Forward:
    case ui::MouseButton::Other: break;
  }
  return viewport::MouseButton::Other;
}

ViewportInput viewport_update(const viewport::PreviewController& controller, ViewportWidgetState& state,
                              const ui::Event& event, ui::Rectangle bounds, std::optional<ui::Point> cursor,
                              bool captured) {
  ViewportInput in;
  // The resize is sent before anything else and the triggering event is dropped, so the controller
  // gets the new rectangle before any input measured against it.
  if (viewport_bounds_changed(controller.bounds(), bounds)) {
    in.message = message(ViewportMessage::Resize{{bounds.x, bounds.y, bounds.width, bounds.height}});
    in.redraw = true;
    return in;
  }
  if (auto* key = ui::keyboard_event<ui::keyboard::KeyPressed>(event)) {
    // A key already captured by another widget is ignored here.
    if (captured) return in;
    in.message = viewport_key_message(*key);
    // Capture and redraw are set only when the key matched one of the viewport shortcuts.
    in.capture = in.redraw = in.message.has_value();
  } else if (auto* mods = ui::keyboard_event<ui::keyboard::ModifiersChanged>(event)) {
    state.modifiers = mods->modifiers;
  } else if (auto* moved = ui::mouse_event<ui::mouse::CursorMoved>(event)) {
    // Motion becomes a drag while a button is held, even outside the bounds, or while the cursor
    // is over the viewport with no button, which drags with MouseButton::None.
    if (!state.pressed_button && !over(bounds, cursor)) return in;
    // The delta is previous minus current: moving from (10, 10) to (13, 8) gives dx = -3 and dy =
    // 2.
    ui::Vector d = state.last_position - moved->position;
    in.message = message(ViewportMessage::Drag{viewport_mouse_button(state.pressed_button), d.x, d.y,
                                               drag_modifiers(state.modifiers)});
    in.capture = in.redraw = true;
    // The stored position advances only when a drag is sent, so motion outside the viewport with
    // no button held leaves it unchanged.
    state.last_position = moved->position;
  } else if (auto* pressed = ui::mouse_event<ui::mouse::ButtonPressed>(event)) {
    // A press outside the viewport is not recorded, so motion after it does not drag with that
    // button.
    if (over(bounds, cursor)) state.pressed_button = HeldButton{pressed->button, pressed->other};
  } else if (ui::mouse_event<ui::mouse::ButtonReleased>(event)) {
    // Any release ends the drag, whichever button it was and wherever the cursor is.
    state.pressed_button.reset();
  } else if (auto* wheel = ui::mouse_event<ui::mouse::WheelScrolled>(event)) {
    if (!over(bounds, cursor)) return in;
    in.message = message(ViewportMessage::Zoom{wheel->dy});
    in.capture = in.redraw = true;
  } else if (auto* redraw = ui::window_event<ui::window::RedrawRequested>(event)) {
    // The message is empty when no redraw was pending or the image could not be made.
    in.message = render(controller, state, redraw->now);
  }
  return in;
}

void draw_viewport(ui::Renderer& renderer, const viewport::PreviewController& controller,
                   const ViewportWidgetState& state, ui::Rectangle bounds) {
  renderer.fill_quad({bounds, {}, {}, false}, GREY_0_0667);
  const auto& frame = controller.frame();
  if (!frame) return;
  // Nothing changes while the shown pair already belongs to the controller's current frame.
  // Otherwise the image that render prepared is moved in when it matches, and only a frame from
  // elsewhere has its image loaded here.
  if (state.shown.frame != frame) {
    if (state.rendered.frame == frame) {
      state.shown = std::move(state.rendered);
      state.rendered = {};
    } else {
      state.shown = {frame, load_image(*frame)};
    }
  }
  // A frame whose image failed to load leaves only the background fill.
  if (state.shown.image.empty()) return;
  renderer.push_clip(bounds);
  renderer.draw_image(state.shown.image, bounds);
  renderer.pop_clip();
}

}  // namespace vantor::app
