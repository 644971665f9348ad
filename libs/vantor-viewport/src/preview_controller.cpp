/*
 * Turns viewport messages into changes of a ViewportRenderer's state, reaching its private fields
 * as a friend. A change that moves the camera or its uniform calls update_camera to upload it.
 * Each handled change then calls redraw, which stamps pending_redraw_ with the current time. The
 * orbit target lives in the camera uniform's target_c: camera moves read it with target(), let the
 * camera helpers move it, and write it back before update_camera runs.
 */
#include "vantor/viewport/preview_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::viewport {

// Blender controls use only the middle button: shift pans, alt or control dollies, and otherwise
// it orbits. The other scheme needs alt or control held and maps left, right and middle to orbit,
// dolly and pan. No action means the drag is ignored.
std::optional<DragAction> drag_action(PreviewControls controls, MouseButton button, Modifiers modifiers) noexcept {
  if (controls == PreviewControls::Blender) {
    if (button != MouseButton::Middle) return std::nullopt;
    if (modifiers.shift) return DragAction::Pan;
    if (modifiers.alt || modifiers.control) return DragAction::Dolly;
    return DragAction::Orbit;
  }
  if (!modifiers.alt && !modifiers.control) return std::nullopt;
  switch (button) {
    case MouseButton::Left: return DragAction::Orbit;
    case MouseButton::Right: return DragAction::Dolly;
    case MouseButton::Middle: return DragAction::Pan;
    case MouseButton::Other:
    case MouseButton::None: break;
  }
  return std::nullopt;
}

RenderResult<PreviewController> PreviewController::create() {
  auto renderer = ViewportRenderer::create();
  if (!renderer) return std::unexpected(std::move(renderer.error()));
  return PreviewController(std::move(*renderer));
}

// The bounds start infinite until the first Resize stores real ones, and a redraw is already
// pending so that the first frame gets drawn.
PreviewController::PreviewController(ViewportRenderer renderer)
    : bounds_{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
      pending_redraw_(std::chrono::steady_clock::now()),
      renderer_(std::move(renderer)) {}

void PreviewController::redraw() { pending_redraw_ = std::chrono::steady_clock::now(); }
void PreviewController::request_redraw() { redraw(); }

void PreviewController::update(const ViewportMessage& message, float far_clip, PreviewControls controls) {
  ViewportRenderer& r = renderer_;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ViewportMessage::Resize>) {
          // A NaN side becomes 1 and anything below 1 is raised to 1, so 0.4 x 300 becomes 1 x
          // 300. The targets are rebuilt only when this size or the far clip differs from the
          // renderer's.
          auto side = [](float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); };
          const std::array<float, 2> size{side(m.bounds.width), side(m.bounds.height)};
          if (size[0] != r.size_[0] || size[1] != r.size_[1] || far_clip != r.far_clip_) {
            // A refused size keeps the old targets; the next resize tries again.
            (void)r.resize(size, far_clip);
          }
          bounds_ = m.bounds;
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::FrameRendered>) {
          frame_ = m.frame;
          // A frame begun before the latest redraw request carries an earlier instant, so it
          // leaves the request pending.
          if (pending_redraw_ && m.instant >= *pending_redraw_) pending_redraw_.reset();
        } else if constexpr (std::is_same_v<M, ViewportMessage::ResetView>) {
          // Only the perspective orbit camera is reset; in the image camera mode this just
          // redraws.
          if (r.camera_mode_ == CameraMode::Perspective) {
            r.go_home();
            r.update_camera();
          }
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::ToggleGrid>) {
          r.show_grid_ = !r.show_grid_;
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::ToggleBones>) {
          r.show_bones_ = !r.show_bones_;
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::ToggleWireframe>) {
          r.wireframe_ = !r.wireframe_;
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::ToggleShaded>) {
          // Any value other than 1 becomes 1; the change reaches the GPU only through
          // update_camera.
          r.camera_uniform_.default_shaded = r.camera_uniform_.default_shaded == 1u ? 0u : 1u;
          r.update_camera();
          redraw();
        } else if constexpr (std::is_same_v<M, ViewportMessage::CycleImage>) {
          cycle_image();
        } else if constexpr (std::is_same_v<M, ViewportMessage::Zoom>) {
          zoom(m.delta);
        } else if constexpr (std::is_same_v<M, ViewportMessage::Drag>) {
          drag(m, controls);
        }
      },
      message.payload);
}

void PreviewController::cycle_image() {
  ViewportRenderer& r = renderer_;
  auto* images = std::get_if<ImagesContent>(&r.content_);
  if (images == nullptr) {
    redraw();
    return;
  }
  const std::uint64_t n = images->entries.size();
  // Steps to the next entry and wraps, so with 3 entries current 2 becomes 0. An empty list keeps
  // current and shows a 0 x 0 image.
  if (n > 0) images->current = images->current + 1 >= n ? 0 : images->current + 1;
  if (n > 0 && images->current < n && images->entries[images->current].previewable()) {
    const RenderImageEntry& entry = images->entries[images->current];
    r.show_image_size(entry.width(), entry.height());
  } else {
    r.show_image_size(0, 0);
  }
  r.update_camera();
  redraw();
}

void PreviewController::zoom(float delta) {
  ViewportRenderer& r = renderer_;
  if (r.camera_mode_ == CameraMode::Orthographic) {
    // Signed arithmetic keeps 0 - 3 from wrapping before the clamp. Each step moves the zoom by 3
    // percent within 0 ..= 200, so 100 becomes 103 and the scale becomes 1.03.
    const std::int64_t zoom = static_cast<std::int64_t>(r.image_zoom_) + (delta > 0.0f ? 3 : -3);
    r.image_zoom_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(zoom, 0, 200));
    r.image_scale_ = static_cast<float>(r.image_zoom_) / 100.0f;
  } else {
    Vector3 target = r.target();
    // dolly may move the target, so it is written back to the uniform. Any camera move leaves the
    // home view.
    dolly(r.camera_, target, delta * -0.5f);
    r.at_home_ = false;
    r.camera_uniform_.target_c[0] = target.x;
    r.camera_uniform_.target_c[1] = target.y;
    r.camera_uniform_.target_c[2] = target.z;
  }
  r.update_camera();
  redraw();
}

void PreviewController::drag(const ViewportMessage::Drag& drag, PreviewControls controls) {
  const std::optional<DragAction> action = drag_action(controls, drag.button, drag.modifiers);
  if (!action) return;  // ignored: nothing changes, no redraw
  ViewportRenderer& r = renderer_;
  Vector3 target = r.target();
  switch (*action) {
    case DragAction::Orbit: orbit(r.camera_, drag.dx, drag.dy); break;
    case DragAction::Dolly: dolly(r.camera_, target, drag.dx * 0.5f); break;
    case DragAction::Pan: pan(r.camera_, target, drag.dx, drag.dy); break;
  }
  r.at_home_ = false;
  r.camera_uniform_.target_c[0] = target.x;
  r.camera_uniform_.target_c[1] = target.y;
  r.camera_uniform_.target_c[2] = target.z;
  r.update_camera();
  redraw();
}

}  // namespace vantor::viewport
