#pragma once
// The bone lines of a skeleton: one line from each bone to its parent (or the origin).
//
// Limits: a bone's parent must be below the bone count.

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
#include "vantor/model/skeleton.h"
#include "vantor/viewport/preview_constants.h"

namespace vantor::viewport {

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

}  // namespace vantor::viewport
