#pragma once
// Pipeline states shared by every preview object, and the mapping of GPU failures to
// RenderError.

#include <string_view>
#include <vector>

#include "vantor/gpu/gpu_error.h"
#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/viewport/render_error.h"

namespace vantor::viewport::detail {

// 4 samples, rgba8unorm colour written as is, depth32float with writes on.
gpu::RenderPipelineDesc preview_pipeline_desc(const gpu::GpuInstance& gpu,
                                              std::vector<const gpu::BindGroupLayout*> layouts,
                                              std::string_view vertex_entry, std::string_view fragment_entry,
                                              gpu::VertexBufferLayout vertex_layout);

// OutOfMemory stays OutOfMemory (value: bytes); everything else becomes GpuFailure carrying
// the GPU error kind, with `what` in front of the GPU's own message.
RenderError from_gpu_error(const gpu::GpuError& error, std::string_view what);

}  // namespace vantor::viewport::detail
