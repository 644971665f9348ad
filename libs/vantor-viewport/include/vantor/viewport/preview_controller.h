#pragma once
// The preview controller: owns the renderer, applies the viewport widget's input (resize,
// orbit, pan, dolly, zoom, image cycling, display toggles) under the Maya or Blender mouse
// scheme, and keeps the last frame and the instant from which a new frame is due.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "vantor/core/shared_types.h"
#include "vantor/viewport/render_error.h"
#include "vantor/viewport/viewport_camera.h"
#include "vantor/viewport/viewport_renderer.h"

namespace vantor::viewport {

using Instant = std::chrono::steady_clock::time_point;

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Other, None };

// The keyboard modifiers that take part in mouse input.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// The viewport widget's input.
struct ViewportMessage {
  struct Resize {
    Rect bounds;
  };
  struct FrameRendered {
    std::shared_ptr<const ViewportFrame> frame;
    Instant instant;  // of the redraw request that rendered it
  };
  struct ResetView {};  // back to the renderer's home view
  struct ToggleGrid {};
  struct ToggleBones {};
  struct ToggleWireframe {};
  struct ToggleShaded {};
  struct CycleImage {};
  struct Zoom {
    float delta = 0.0f;  // the wheel's vertical scroll, positive away from the user
  };
  struct Drag {
    MouseButton button = MouseButton::None;
    float dx = 0.0f;  // previous cursor position minus the new one
    float dy = 0.0f;
    Modifiers modifiers;
  };
  std::variant<Resize, FrameRendered, ResetView, ToggleGrid, ToggleBones, ToggleWireframe, ToggleShaded, CycleImage,
               Zoom, Drag>
      payload;
};

enum class DragAction : std::uint8_t { Orbit, Dolly, Pan };

// What a drag does under a mouse scheme; none when it is ignored.
// Maya: Alt or Control with left orbits, right dollies, middle pans.
// Blender: middle only; with Shift it pans, else with Alt or Control it dollies, else orbits.
std::optional<DragAction> drag_action(PreviewControls controls, MouseButton button, Modifiers modifiers) noexcept;

class PreviewController {
 public:
  // A controller with a fresh renderer and a redraw pending from now.
  static RenderResult<PreviewController> create();

  // Applies one input; `far_clip` is the settings' far clip (10000 ..= 1000000).
  void update(const ViewportMessage& message, float far_clip, PreviewControls controls);
  // Marks a redraw as due from now (after new content or a settings change).
  void request_redraw();

  const Rect& bounds() const noexcept { return bounds_; }
  const std::optional<Instant>& pending_redraw() const noexcept { return pending_redraw_; }
  bool redraw_pending() const noexcept { return pending_redraw_.has_value(); }
  const std::shared_ptr<const ViewportFrame>& frame() const noexcept { return frame_; }
  ViewportRenderer& renderer() noexcept { return renderer_; }
  const ViewportRenderer& renderer() const noexcept { return renderer_; }

 private:
  explicit PreviewController(ViewportRenderer renderer);
  void redraw();
  void drag(const ViewportMessage::Drag& drag, PreviewControls controls);
  void zoom(float delta);
  void cycle_image();

  Rect bounds_;
  std::optional<Instant> pending_redraw_;
  ViewportRenderer renderer_;
  std::shared_ptr<const ViewportFrame> frame_;
};

}  // namespace vantor::viewport
