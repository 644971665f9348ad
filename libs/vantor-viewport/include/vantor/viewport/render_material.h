#pragma once
// The texture of one model material, with the sampler and layout all materials of a model share.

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
#include "vantor/texture/image.h"

namespace vantor::viewport {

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

}  // namespace vantor::viewport
