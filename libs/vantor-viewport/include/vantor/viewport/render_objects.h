#pragma once
// The GPU objects the preview draws, each built once when content is set: an image on a quad,
// a model material's texture, a mesh (or a hair ribbon), the bone lines and the floor grid,
// with their fixed pipeline states (4 samples, rgba8unorm colour, depth32float depth).
//
// Limits: an image is shown from level 0 of its first frame only; its sides must be within the
// device's largest 2D texture, and its frame must hold the whole level (checked, never
// over-read). Integer and depth formats cannot be sampled as colour and are refused. A mesh's
// face corners must be below its vertex count and a bone's parent below the bone count.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/gpu/resources.h"
#include "vantor/model/hair.h"
#include "vantor/model/model.h"
#include "vantor/model/skeleton.h"
#include "vantor/texture/image.h"
#include "vantor/viewport/render_error.h"

namespace vantor::viewport {

// Bytes per vertex of each GPU vertex format (all floats, little-endian, no padding).
inline constexpr std::uint32_t MESH_VERTEX_SIZE = 32;   // position, normal, uv
inline constexpr std::uint32_t GRID_VERTEX_SIZE = 24;   // position, colour
inline constexpr std::uint32_t BONE_VERTEX_SIZE = 12;   // position
inline constexpr std::uint32_t QUAD_VERTEX_SIZE = 20;   // position, uv
inline constexpr std::uint32_t GRID_VERTEX_COUNT = 244;

// The colour of the bones and of the grid's centre lines.
inline constexpr float BONE_COLOR[3] = {0.153f, 0.608f, 0.831f};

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
// less than level 0 needs.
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

// What a model's materials share: one repeat-addressed sampler and one group 1 layout.
struct MaterialShared {
  std::unique_ptr<gpu::Sampler> sampler;
  std::unique_ptr<gpu::BindGroupLayout> layout;
  static RenderResult<std::shared_ptr<const MaterialShared>> create(const gpu::GpuInstance& gpu);
};

// The texture of one model material (the 4 x 4 grey A1 A1 A1 FF when there is no image).
class RenderMaterial {
 public:
  static RenderResult<std::shared_ptr<const RenderMaterial>> create(const gpu::GpuInstance& gpu,
                                                                    std::shared_ptr<const MaterialShared> shared,
                                                                    const texture::Image* image);
  const gpu::BindGroup& bind_group() const noexcept { return *bind_group_; }

 private:
  RenderMaterial() = default;
  std::shared_ptr<const MaterialShared> shared_;
  std::unique_ptr<gpu::Texture> texture_;
  std::unique_ptr<gpu::BindGroup> bind_group_;
};

// The solid and wireframe pipelines of meshes with or without back-face culling; shared by
// every mesh of a model that draws the same way.
struct MeshPipelines {
  gpu::RenderPipeline solid;
  gpu::RenderPipeline wireframe;
  static RenderResult<std::shared_ptr<const MeshPipelines>> create(const gpu::GpuInstance& gpu,
                                                                   const gpu::BindGroupLayout& camera_layout,
                                                                   const gpu::BindGroupLayout& material_layout,
                                                                   bool cull);
};

// A mesh's vertices in the GPU layout: position, normal and the first UV layer (0, 0 without
// one), 32 bytes each. Colours and influences are dropped.
std::vector<std::uint8_t> mesh_vertex_bytes(const model::VertexBuffer& vertices);

// The first face corner at or above `vertex_count`, if any.
std::optional<std::uint32_t> first_bad_face_index(const model::FaceBuffer& faces, std::uint64_t vertex_count) noexcept;

class RenderMesh {
 public:
  // Uploads `mesh` (corners must be below its vertex count: InvalidIndex otherwise) with the
  // material it names, or the last of `materials` when it names none or one past the list.
  static RenderResult<RenderMesh> create(const gpu::GpuInstance& gpu, const model::Mesh& mesh,
                                         std::span<const std::shared_ptr<const RenderMaterial>> materials,
                                         std::shared_ptr<const MeshPipelines> pipelines);

  std::uint64_t vertex_count() const noexcept { return vertex_count_; }
  std::uint64_t face_count() const noexcept { return face_count_; }
  const RenderMaterial& material() const noexcept { return *material_; }
  const std::shared_ptr<const RenderMaterial>& material_handle() const noexcept { return material_; }
  const gpu::RenderPipeline& solid_pipeline() const noexcept { return pipelines_->solid; }
  const gpu::RenderPipeline& wireframe_pipeline() const noexcept { return pipelines_->wireframe; }
  const gpu::Buffer& vertex_buffer() const noexcept { return vertex_buffer_; }  // invalid when empty
  const gpu::Buffer& index_buffer() const noexcept { return index_buffer_; }    // invalid when empty

 private:
  std::shared_ptr<const MeshPipelines> pipelines_;
  std::shared_ptr<const RenderMaterial> material_;
  gpu::Buffer vertex_buffer_;
  gpu::Buffer index_buffer_;
  std::uint64_t vertex_count_ = 0;
  std::uint64_t face_count_ = 0;
};

// Each segment of each strand as two overlapping triangles offset by (0, 0, 0.01); 24-byte
// vertices (no UV), the hair's name and material. Only segments whose two particles exist are
// turned (a hair short of particles loses its incomplete segments).
model::Mesh to_ribbon_mesh(const model::Hair& hair);

// Two points per bone, last bone first: the bone's world position, then its parent's (the
// origin for a root). InvalidIndex for a parent at or above the bone count.
RenderResult<std::vector<model::Vector3>> bone_line_points(std::span<const model::Bone> bones);

class RenderSkeleton {
 public:
  // Called for a non-empty bone list.
  static RenderResult<RenderSkeleton> create(const gpu::GpuInstance& gpu, std::span<const model::Bone> bones,
                                             const gpu::BindGroupLayout& camera_layout);
  std::uint64_t bone_count() const noexcept { return bone_count_; }
  const gpu::Buffer& vertex_buffer() const noexcept { return vertex_buffer_; }
  const gpu::RenderPipeline& pipeline() const noexcept { return pipeline_; }

 private:
  gpu::Buffer vertex_buffer_;
  gpu::RenderPipeline pipeline_;
  std::uint64_t bone_count_ = 0;
};

// The floor grid: 61 lines parallel to Z and 61 parallel to X, every 4 units from -120 to 120 in
// the plane y = 0; grey (0.7) but for the blue centre lines. 244 vertices of 6 floats.
std::vector<float> grid_vertices();
RenderResult<gpu::RenderPipeline> create_grid_pipeline(const gpu::GpuInstance& gpu,
                                                       const gpu::BindGroupLayout& camera_layout);

}  // namespace vantor::viewport
