#pragma once
// One model mesh (or hair ribbon) on the GPU: its vertices in the preview layout, its faces as
// 32-bit indices, its material and the solid and wireframe pipelines.
//
// Limits: face corners must be below the mesh's vertex count; one draw takes at most 2^32 - 1
// indices.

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
#include "vantor/viewport/preview_constants.h"
#include "vantor/viewport/render_material.h"

namespace vantor::viewport {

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

}  // namespace vantor::viewport
