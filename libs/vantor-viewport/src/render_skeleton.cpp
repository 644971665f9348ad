/*
 * Builds the data and GPU pipeline that draw a skeleton's bones as lines. bone_line_points turns
 * each bone into a two-point segment from its world position to its parent's position, or to the
 * origin for a root. RenderSkeleton::create uploads those points to a vertex buffer and builds a
 * line-list pipeline whose depth test always passes. A bad parent index or a failed GPU call ends
 * create with an error.
 */
#include <fmt/format.h>

#include "preview_pipeline.h"
#include "vantor/viewport/render_skeleton.h"

namespace vantor::viewport {

RenderResult<std::vector<model::Vector3>> bone_line_points(std::span<const model::Bone> bones) {
  std::vector<model::Vector3> points;
  points.reserve(bones.size() * 2);
  // Walks from the last bone to the first, so the pairs come out in reverse order: 3 bones give 6
  // points, with bone 2's pair first.
  for (std::size_t i = bones.size(); i-- > 0;) {
    const model::Bone& bone = bones[i];
    points.push_back(bone.world_position);
    if (bone.parent < 0) {
      points.push_back({0.0f, 0.0f, 0.0f});
    } else if (static_cast<std::uint64_t>(bone.parent) >= bones.size()) {
      // Checked only after the negative case, so the unsigned cast cannot wrap; any points built
      // so far are dropped.
      return render_fail(RenderErrorKind::InvalidIndex, bone.parent,
                         fmt::format("bone {} names parent {} of {} bones", i, bone.parent, bones.size()));
    } else {
      points.push_back(bones[static_cast<std::size_t>(bone.parent)].world_position);
    }
  }
  return points;
}

RenderResult<RenderSkeleton> RenderSkeleton::create(const gpu::GpuInstance& gpu, std::span<const model::Bone> bones,
                                                    const gpu::BindGroupLayout& camera_layout) {
  auto points = bone_line_points(bones);
  if (!points) return std::unexpected(std::move(points.error()));
  RenderSkeleton result;
  result.bone_count_ = bones.size();
  auto buffer = gpu::Buffer::create_init(gpu, std::as_bytes(std::span(*points)), gpu::BufferUsage::Vertex);
  if (!buffer) return std::unexpected(detail::from_gpu_error(buffer.error(), "bone lines"));
  result.vertex_buffer_ = std::move(*buffer);

  gpu::RenderPipelineDesc desc = detail::preview_pipeline_desc(
      gpu, {&camera_layout}, "vs_bone_main", "fs_bone_main",
      gpu::VertexBufferLayout{BONE_VERTEX_SIZE, {{gpu::VertexFormat::Float32x3, 0, 0}}});
  // LineList joins the points two by two, matching the pairs from bone_line_points.
  desc.topology = gpu::Topology::LineList;
  desc.front_face = gpu::FrontFace::Ccw;
  desc.cull_mode = gpu::CullMode::Back;
  desc.polygon_mode = gpu::PolygonMode::Line;
  desc.depth->compare = gpu::CompareFunction::Always;  // bones show through meshes
  auto pipeline = gpu::RenderPipeline::create(gpu, desc);
  if (!pipeline) return std::unexpected(detail::from_gpu_error(pipeline.error(), "bone pipeline"));
  result.pipeline_ = std::move(*pipeline);
  return result;
}

}  // namespace vantor::viewport
