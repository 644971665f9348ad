#pragma once
// One image on a quad in the image camera, the images of a material with their display order,
// and the upload of an image's level 0 that images and model materials share.
//
// Limits: an image is shown from level 0 of its first frame only; its sides must be within the
// device's largest 2D texture, and its frame must hold the whole level (checked, never
// over-read). Integer and depth formats cannot be sampled as colour and are refused.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/gpu/resources.h"
#include "vantor/viewport/render_error.h"
#include "vantor/model/model.h"
#include "vantor/texture/image.h"
#include "vantor/viewport/preview_constants.h"

namespace vantor::viewport {

// The group 1 layout of images and materials: binding 0 a filterable float 2D texture,
// binding 1 a filtering sampler, both for the fragment stage.
RenderResult<gpu::BindGroupLayout> create_texture_layout(const gpu::GpuInstance& gpu);
// The group 0 layout: binding 0 the camera uniform, for the vertex and fragment stages.
RenderResult<gpu::BindGroupLayout> create_camera_layout(const gpu::GpuInstance& gpu);

// A texture holding level 0 of an image's first frame, ready for sampling.
struct ImageTexture {
  std::unique_ptr<gpu::Texture> texture;
  bool grayscale = false;  // one colour component (r8, r16, r32 and bc4 families)
};
// Uploads level 0 of frame 0. UnsupportedFormat for an integer, depth or unmapped format or a
// size the device refuses; MissingFrames without a frame; FrameTooShort when frame 0 holds
// less than level 0 needs (checked before anything is allocated).
RenderResult<ImageTexture> upload_image_texture(const gpu::GpuInstance& gpu, const texture::Image& image);

// One image on a quad of (width + 1) x (height + 1) pixel units, drawn in the image camera.
class RenderImage {
 public:
  static RenderResult<std::unique_ptr<RenderImage>> create(const gpu::GpuInstance& gpu,
                                                           const gpu::BindGroupLayout& camera_layout,
                                                           const texture::Image& image);

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  texture::ImageFormat format() const noexcept { return format_; }
  bool grayscale() const noexcept { return grayscale_; }

  const gpu::Buffer& quad_buffer() const noexcept { return quad_buffer_; }
  const gpu::BindGroup& bind_group() const noexcept { return *bind_group_; }
  const gpu::RenderPipeline& pipeline() const noexcept { return pipeline_; }

 private:
  RenderImage() = default;
  std::unique_ptr<gpu::Texture> texture_;
  std::unique_ptr<gpu::Sampler> sampler_;
  std::unique_ptr<gpu::BindGroupLayout> layout_;
  std::unique_ptr<gpu::BindGroup> bind_group_;
  gpu::Buffer quad_buffer_;
  gpu::RenderPipeline pipeline_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  texture::ImageFormat format_ = texture::ImageFormat::UNKNOWN;
  bool grayscale_ = false;
};

// The six quad vertices (position; uv) of a w x h image, 120 bytes as floats.
std::array<float, 30> image_quad_vertices(std::uint32_t width, std::uint32_t height) noexcept;

// One image of a material: absent when it could not be previewed.
struct RenderImageEntry {
  std::unique_ptr<RenderImage> image;
  texture::ImageFormat format = texture::ImageFormat::UNKNOWN;
  model::TextureUsage usage = model::TextureUsage::Unknown;

  bool previewable() const noexcept { return image != nullptr; }
  std::uint32_t width() const noexcept { return image ? image->width() : 0; }
  std::uint32_t height() const noexcept { return image ? image->height() : 0; }
};

// Whether a comes before b: by usage, then wider first, then taller first (a non-previewable
// entry counts as 0 x 0). Used with a stable sort.
bool material_image_order(const RenderImageEntry& a, const RenderImageEntry& b) noexcept;

}  // namespace vantor::viewport
