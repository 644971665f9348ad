/*
 * Prepares model meshes for the GPU. MeshPipelines holds a solid and a wireframe pipeline over one
 * vertex layout, with or without back-face culling. RenderMesh::create picks the mesh's material,
 * checks its faces, repacks its vertices into that layout and uploads vertex and index buffers.
 * Empty meshes keep only their counts.
 */
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "preview_pipeline.h"
#include "vantor/viewport/render_mesh.h"

namespace vantor::viewport {
RenderResult<std::shared_ptr<const MeshPipelines>> MeshPipelines::create(const gpu::GpuInstance& gpu,
                                                                         const gpu::BindGroupLayout& camera_layout,
                                                                         const gpu::BindGroupLayout& material_layout,
                                                                         bool cull) {
  auto pipelines = std::make_shared<MeshPipelines>();
  // The two pipelines differ only in polygon mode. With culling, clockwise faces are front faces
  // and back faces are dropped, and the fragment entry differs between the culled and unculled
  // sets.
  for (const bool wireframe : {false, true}) {
    gpu::VertexBufferLayout layout{MESH_VERTEX_SIZE,
                                   {{gpu::VertexFormat::Float32x3, 0, 0},
                                    {gpu::VertexFormat::Float32x3, 12, 1},
                                    {gpu::VertexFormat::Float32x2, 24, 2}}};
    gpu::RenderPipelineDesc desc = detail::preview_pipeline_desc(
        gpu, {&camera_layout, &material_layout}, "vs_main", cull ? "fs_main" : "fs_main_nocull", std::move(layout));
    desc.topology = gpu::Topology::TriangleList;
    desc.front_face = gpu::FrontFace::Cw;
    desc.cull_mode = cull ? gpu::CullMode::Back : gpu::CullMode::None;
    desc.polygon_mode = wireframe ? gpu::PolygonMode::Line : gpu::PolygonMode::Fill;
    auto pipeline = gpu::RenderPipeline::create(gpu, desc);
    if (!pipeline) return std::unexpected(detail::from_gpu_error(pipeline.error(), "mesh pipeline"));
    (wireframe ? pipelines->wireframe : pipelines->solid) = std::move(*pipeline);
  }
  return std::shared_ptr<const MeshPipelines>(std::move(pipelines));
}

// Each output vertex takes position and normal from the source's first 24 bytes, then the 8 bytes
// after them when the buffer has a UV layer. Without UVs those bytes stay zero from the vector's
// initialisation.
std::vector<std::uint8_t> mesh_vertex_bytes(const model::VertexBuffer& vertices) {
  const std::size_t count = vertices.len();
  std::vector<std::uint8_t> out(count * MESH_VERTEX_SIZE);
  const std::size_t stride = vertices.stride();
  const bool has_uv = vertices.uv_layers >= 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* source = vertices.data.data() + i * stride;
    std::uint8_t* target = out.data() + i * MESH_VERTEX_SIZE;
    std::memcpy(target, source, 24);  // position and normal
    if (has_uv) std::memcpy(target + 24, source + 24, 8);
  }
  return out;
}

// Returns the first corner, in face order, that is not below the vertex count; with zero vertices,
// any face fails.
std::optional<std::uint32_t> first_bad_face_index(const model::FaceBuffer& faces, std::uint64_t vertex_count) noexcept {
  for (const model::Face& face : faces) {
    for (const std::uint32_t corner : face) {
      if (corner >= vertex_count) return corner;
    }
  }
  return std::nullopt;
}

RenderResult<RenderMesh> RenderMesh::create(const gpu::GpuInstance& gpu, const model::Mesh& mesh,
                                            std::span<const std::shared_ptr<const RenderMaterial>> materials,
                                            std::shared_ptr<const MeshPipelines> pipelines) {
  RenderMesh result;
  result.pipelines_ = std::move(pipelines);
  // Expects at least one material. An absent or out-of-range index falls back to the last one, so
  // index 7 with 3 materials uses material 2.
  const std::size_t which = mesh.material && *mesh.material < materials.size() ? *mesh.material : materials.size() - 1;
  result.material_ = materials[which];

  const std::uint64_t vertex_count = mesh.vertices.len();
  const std::uint64_t face_count = mesh.faces.size();
  if (auto bad = first_bad_face_index(mesh.faces, vertex_count)) {
    return render_fail(RenderErrorKind::InvalidIndex, *bad,
                       fmt::format("a face uses vertex {} of a mesh with {} vertices", *bad, vertex_count));
  }
  // Draws count indices in 32 bits.
  if (face_count > std::numeric_limits<std::uint32_t>::max() / 3) {
    // Reported as 12 bytes per face, three 32-bit indices each; 1431655765 faces is the most
    // accepted.
    return render_fail(RenderErrorKind::OutOfMemory, static_cast<std::int64_t>(face_count * 12),
                       fmt::format("{} faces are more than one draw can hold", face_count));
  }
  result.vertex_count_ = vertex_count;
  result.face_count_ = face_count;
  // Validation comes first; a mesh with no vertices or no faces ends here with its counts and no
  // buffers.
  if (vertex_count == 0 || face_count == 0) return result;  // never drawn

  std::vector<std::uint8_t> bytes;
  try {
    bytes = mesh_vertex_bytes(mesh.vertices);
  } catch (const std::bad_alloc&) {
    return render_fail(RenderErrorKind::OutOfMemory, static_cast<std::int64_t>(vertex_count * MESH_VERTEX_SIZE),
                       "mesh vertex data");
  }
  auto vertex_buffer = gpu::Buffer::create_init(gpu, std::as_bytes(std::span(bytes)), gpu::BufferUsage::Vertex);
  if (!vertex_buffer) return std::unexpected(detail::from_gpu_error(vertex_buffer.error(), "mesh vertex buffer"));
  result.vertex_buffer_ = std::move(*vertex_buffer);
  auto index_buffer =
      gpu::Buffer::create_init(gpu, std::as_bytes(std::span(mesh.faces)), gpu::BufferUsage::Index);
  if (!index_buffer) return std::unexpected(detail::from_gpu_error(index_buffer.error(), "mesh index buffer"));
  result.index_buffer_ = std::move(*index_buffer);
  return result;
}

}  // namespace vantor::viewport
