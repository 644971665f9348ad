#pragma once
// The floor grid of the model view.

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
#include "vantor/viewport/preview_constants.h"

namespace vantor::viewport {

// The floor grid: 61 lines parallel to Z and 61 parallel to X, every 4 units from -120 to 120 in
// the plane y = 0; grey (0.7) but for the blue centre lines. 244 vertices of 6 floats.
std::vector<float> grid_vertices();
RenderResult<gpu::RenderPipeline> create_grid_pipeline(const gpu::GpuInstance& gpu,
                                                       const gpu::BindGroupLayout& camera_layout);

}  // namespace vantor::viewport
