/*
 * Builds the pipeline description every preview object starts from, and turns GPU errors into
 * RenderError values.
 */
#include "preview_pipeline.h"

#include <fmt/format.h>

namespace vantor::viewport::detail {

gpu::RenderPipelineDesc preview_pipeline_desc(const gpu::GpuInstance& gpu,
                                              std::vector<const gpu::BindGroupLayout*> layouts,
                                              std::string_view vertex_entry, std::string_view fragment_entry,
                                              gpu::VertexBufferLayout vertex_layout) {
  gpu::RenderPipelineDesc desc;
  desc.bind_group_layouts = std::move(layouts);
  desc.shader = &gpu.preview_shader();
  desc.vertex_entry = vertex_entry;
  desc.fragment_entry = fragment_entry;
  desc.vertex_buffers.push_back(std::move(vertex_layout));
  desc.color_format = gpu::TextureFormat::Rgba8Unorm;
  desc.blend = gpu::BlendMode::Replace;
  // The depth test passes on less-than with writes on. The 4 samples match the 4x multisampled
  // targets these pipelines draw into.
  desc.depth = gpu::DepthState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Less};
  desc.sample_count = 4;
  return desc;
}

RenderError from_gpu_error(const gpu::GpuError& error, std::string_view what) {
  // Out-of-memory keeps the GPU's value and raw message. Any other kind is stored as its numeric
  // kind together with the GPU's full description.
  if (error.kind == gpu::GpuErrorKind::OutOfMemory) {
    return RenderError{RenderErrorKind::OutOfMemory, error.value, fmt::format("{}: {}", what, error.message)};
  }
  return RenderError{RenderErrorKind::GpuFailure, static_cast<std::int64_t>(error.kind),
                     fmt::format("{}: {}", what, error.describe())};
}

}  // namespace vantor::viewport::detail
