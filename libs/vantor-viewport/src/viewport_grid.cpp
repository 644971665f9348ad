/*
 * Supplies the floor grid's vertices and the pipeline that draws them. grid_vertices lays lines at
 * y = 0, from -120 to 120 every 4 units, along both X and Z. Each vertex is six floats: position,
 * then colour. create_grid_pipeline reads those six floats as two Float32x3 attributes, at byte
 * offsets 0 and 12.
 */
#include "vantor/viewport/viewport_grid.h"

#include "preview_pipeline.h"

namespace vantor::viewport {

std::vector<float> grid_vertices() {
  std::vector<float> v;
  v.reserve(GRID_VERTEX_COUNT * 6);
  // k runs from 0 to 60, giving 61 values; k = 30 gives c = 0, the two lines through the origin,
  // which take BONE_COLOR instead of grey.
  for (int k = 0; k <= 60; ++k) {
    const float c = static_cast<float>(-120 + 4 * k);
    const float r = c == 0.0f ? BONE_COLOR[0] : 0.7f;
    const float g = c == 0.0f ? BONE_COLOR[1] : 0.7f;
    const float b = c == 0.0f ? BONE_COLOR[2] : 0.7f;
    const float points[4][3] = {{c, 0, 120}, {c, 0, -120}, {120, 0, c}, {-120, 0, c}};
    for (const auto& p : points) v.insert(v.end(), {p[0], p[1], p[2], r, g, b});
  }
  return v;
}

RenderResult<gpu::RenderPipeline> create_grid_pipeline(const gpu::GpuInstance& gpu,
                                                       const gpu::BindGroupLayout& camera_layout) {
  gpu::RenderPipelineDesc desc = detail::preview_pipeline_desc(
      gpu, {&camera_layout}, "vs_grid_main", "fs_grid_main",
      gpu::VertexBufferLayout{GRID_VERTEX_SIZE,
                              {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x3, 12, 1}}});
  desc.topology = gpu::Topology::LineList;
  desc.front_face = gpu::FrontFace::Ccw;
  desc.cull_mode = gpu::CullMode::Back;
  desc.polygon_mode = gpu::PolygonMode::Line;
  auto pipeline = gpu::RenderPipeline::create(gpu, desc);
  if (!pipeline) return std::unexpected(detail::from_gpu_error(pipeline.error(), "grid pipeline"));
  return std::move(*pipeline);
}

}  // namespace vantor::viewport
