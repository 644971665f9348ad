#pragma once
// The offscreen preview renderer: shows nothing, one image, the images of one material (one at
// a time) or a model (meshes solid or wireframe, hair ribbons, bones, grid). Draws into a 4x
// multisampled target with depth, resolves it, reads it back and returns tightly packed RGBA.
// Main thread only; every call is synchronous and returns after the GPU has finished.
//
// Limits: the targets are clamped to 1 ..= the device's largest 2D texture side; building
// content either succeeds wholly or leaves the renderer as it was (set_material never fails).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/resources.h"
#include "vantor/gpu/uniforms.h"
#include "vantor/model/model.h"
#include "vantor/texture/image.h"
#include "vantor/viewport/render_error.h"
#include "vantor/viewport/preview_constants.h"
#include "vantor/viewport/render_image.h"
#include "vantor/viewport/render_mesh.h"
#include "vantor/viewport/render_skeleton.h"
#include "vantor/viewport/viewport_camera.h"

namespace vantor::viewport {

// A rendered frame: width x height pixels, rows top to bottom, RGBA8, no padding.
struct ViewportFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The clear colour of the viewport.
inline constexpr std::array<double, 4> CLEAR_COLOR = {0.066, 0.066, 0.066, 1.0};

struct NoContent {};
struct ImageContent {
  std::unique_ptr<RenderImage> image;
};
struct ImagesContent {
  std::vector<RenderImageEntry> entries;  // in material image order
  std::uint64_t current = 0;
};
struct ModelContent {
  std::vector<RenderMesh> meshes;  // meshes, then hair ribbons
  std::optional<RenderSkeleton> skeleton;
  bool srgb = false;
  std::optional<Bounds> bounds;  // what the model draws, placed by the model matrix; none when empty
  Facing facing;                 // which way its faces show, placed likewise (model_facing)
};
using RenderContent = std::variant<NoContent, ImageContent, ImagesContent, ModelContent>;

class PreviewController;

class ViewportRenderer {
 public:
  // A renderer of 256 x 256 showing nothing; creates the shared GPU device on first use
  // (GpuFailure when it cannot be made).
  static RenderResult<ViewportRenderer> create();

  ViewportRenderer(ViewportRenderer&&) noexcept = default;
  ViewportRenderer& operator=(ViewportRenderer&&) noexcept = default;

  // Rebuilds the targets at `size` (each side clamped to 1 ..= the device maximum; NaN is 1)
  // and stores `far_clip`, then updates the camera. While a shown model's camera still stands
  // at its home view, the camera is fitted again for the new size. On failure the old targets
  // stay.
  RenderResult<void> resize(std::array<float, 2> size, float far_clip);
  // Shows nothing; the camera, model matrix, zoom and toggles keep their values.
  void clear();
  // Shows one image, fitted into the viewport (never enlarged).
  RenderResult<void> set_image(std::optional<std::string> label, texture::Image image);
  // Shows a material's images one at a time, in material image order; images that cannot be
  // shown stay in the list as non-previewable entries. Never fails.
  void set_material(std::optional<std::string> label,
                    std::vector<std::pair<model::TextureUsage, texture::Image>> images);
  // Shows a model; `images` holds the texture of each of `model.materials` (or none). A
  // texture that cannot be uploaded makes its material grey. The orbit camera starts at the
  // model's fitted view (home_view).
  RenderResult<void> set_model(std::optional<std::string> label, model::Model model,
                               std::vector<std::optional<texture::Image>> images);
  // Renders one frame and reads it back; a failed read-back gives an empty (0 x 0) frame.
  ViewportFrame render() const;
  // Recomputes the camera uniform from the current state and uploads it. The far plane is the
  // far clip, or further when the shown model's fitted view needs it to see the whole model.
  void update_camera();
  // The view that showing a model starts from and reset view returns to: fitted to the shown
  // model at the current size, else the orbit camera's defaults looking at the origin.
  OrbitView home_view() const noexcept;
  // Whether the orbit camera stands at the home view: set when a model is shown and by reset
  // view, cleared when the user moves the camera (orbit, pan, dolly, zoom).
  bool at_home() const noexcept { return at_home_; }

  // Read access for the preview panel and the controller.
  const RenderContent& content() const noexcept { return content_; }
  const std::optional<std::string>& label() const noexcept { return label_; }
  std::array<float, 2> size() const noexcept { return size_; }
  float far_clip() const noexcept { return far_clip_; }
  std::uint32_t image_zoom() const noexcept { return image_zoom_; }
  bool wireframe() const noexcept { return wireframe_; }
  bool show_bones() const noexcept { return show_bones_; }
  bool show_grid() const noexcept { return show_grid_; }
  CameraMode camera_mode() const noexcept { return camera_mode_; }
  std::array<float, 2> image_size() const noexcept { return image_size_; }
  float image_scale() const noexcept { return image_scale_; }
  const Camera& camera() const noexcept { return camera_; }
  const gpu::CameraUniform& camera_uniform() const noexcept { return camera_uniform_; }
  Vector3 target() const noexcept {
    return {camera_uniform_.target_c[0], camera_uniform_.target_c[1], camera_uniform_.target_c[2]};
  }
  // The target size in pixels: the saturated conversions of `size`.
  std::uint32_t target_width() const noexcept;
  std::uint32_t target_height() const noexcept;
  // The resolved colour target that frames are read from; a resize replaces it.
  const gpu::Texture& color_target() const noexcept { return *targets_.resolve; }

  // Set by the preview component when the settings change (then update_camera).
  void set_far_clip(float far_clip) noexcept { far_clip_ = far_clip; }

 private:
  friend class PreviewController;
  ViewportRenderer() = default;

  struct Targets {
    std::unique_ptr<gpu::Texture> resolve;
    std::unique_ptr<gpu::Texture> depth;
    std::unique_ptr<gpu::Texture> msaa;
    gpu::Buffer read_back;
  };
  static RenderResult<Targets> create_targets(const gpu::GpuInstance& gpu, std::uint32_t width, std::uint32_t height);
  // Enters the image camera for an image of the given size (0 x 0 when none).
  void show_image_size(std::uint32_t width, std::uint32_t height);
  bool content_srgb() const noexcept;
  // Puts the orbit camera and its target at the home view, which they then stand at (`at_home`);
  // the uniform is updated by update_camera.
  void go_home() noexcept;

  const gpu::GpuInstance* gpu_ = nullptr;
  Targets targets_;
  std::array<float, 2> size_{256.0f, 256.0f};

  CameraMode camera_mode_ = CameraMode::Perspective;
  std::array<float, 2> image_size_{0.0f, 0.0f};
  float image_scale_ = 1.0f;
  Camera camera_;
  gpu::CameraUniform camera_uniform_;
  gpu::Buffer uniform_buffer_;
  std::unique_ptr<gpu::BindGroupLayout> camera_bind_group_layout_;
  std::unique_ptr<gpu::BindGroup> camera_bind_group_;

  RenderContent content_;
  gpu::Buffer grid_buffer_;
  gpu::RenderPipeline grid_pipeline_;
  std::uint32_t grid_vertex_count_ = GRID_VERTEX_COUNT;
  std::optional<std::string> label_;
  float far_clip_ = 10000.0f;
  std::uint32_t image_zoom_ = 100;
  bool at_home_ = false;
  bool wireframe_ = false;
  bool show_bones_ = true;
  bool show_grid_ = true;
};

// Row bytes of the read-back buffer: width x 4 rounded up to a multiple of 256.
std::uint64_t padded_row_bytes(std::uint32_t width) noexcept;

// Copies `height` rows of width x 4 bytes out of a read-back mapping whose rows are
// `padded_row` bytes apart (the whole mapping when there is no padding).
std::vector<std::uint8_t> unpad_rows(std::span<const std::uint8_t> mapped, std::uint32_t width, std::uint32_t height,
                                     std::uint64_t padded_row);

}  // namespace vantor::viewport
