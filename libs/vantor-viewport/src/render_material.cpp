/*
 * Builds the GPU side of model materials. MaterialShared holds one repeating linear sampler and
 * the texture bind group layout, built once and shared. Each RenderMaterial uploads its own
 * texture, or a grey fallback, and binds it with the shared sampler. It keeps the shared pointer,
 * so the sampler and layout live as long as its bind group.
 */
#include <algorithm>

#include "preview_pipeline.h"
#include "vantor/viewport/render_image.h"
#include "vantor/viewport/render_material.h"

namespace vantor::viewport {

RenderResult<std::shared_ptr<const MaterialShared>> MaterialShared::create(const gpu::GpuInstance& gpu) {
  auto shared = std::make_shared<MaterialShared>();
  gpu::SamplerDesc desc;
  // Repeat addressing makes UVs outside 0..1 tile the texture.
  desc.address_u = desc.address_v = desc.address_w = gpu::AddressMode::Repeat;
  desc.mag_filter = gpu::FilterMode::Linear;
  desc.min_filter = gpu::FilterMode::Linear;
  desc.mipmap_filter = gpu::FilterMode::Nearest;
  auto sampler = gpu::Sampler::create(gpu, desc);
  if (!sampler) return std::unexpected(detail::from_gpu_error(sampler.error(), "material sampler"));
  shared->sampler = std::make_unique<gpu::Sampler>(std::move(*sampler));
  auto layout = create_texture_layout(gpu);
  if (!layout) return std::unexpected(std::move(layout.error()));
  shared->layout = std::make_unique<gpu::BindGroupLayout>(std::move(*layout));
  return std::shared_ptr<const MaterialShared>(std::move(shared));
}

RenderResult<std::shared_ptr<const RenderMaterial>> RenderMaterial::create(const gpu::GpuInstance& gpu,
                                                                           std::shared_ptr<const MaterialShared> shared,
                                                                           const texture::Image* image) {
  // The fallback image is declared here so that it outlives the upload that reads it through
  // `image`.
  texture::Image grey;
  if (image == nullptr) {
    // A 4 x 4 RGBA8 image of 64 bytes, with every pixel grey at 0xA1 and full alpha. The 64 in the
    // errors is that byte count.
    auto made = texture::Image::create(texture::ImageFormat::R8G8B8A8_UNORM, 4, 4, 1);
    if (!made) return render_fail(RenderErrorKind::OutOfMemory, 64, "the grey fallback image");
    grey = std::move(*made);
    auto frame = grey.create_frame();
    if (!frame) return render_fail(RenderErrorKind::OutOfMemory, 64, "the grey fallback image");
    for (std::size_t i = 0; i < (*frame)->size(); i += 4) {
      (**frame)[i] = (**frame)[i + 1] = (**frame)[i + 2] = 0xA1;
      (**frame)[i + 3] = 0xFF;
    }
    image = &grey;
  }
  auto uploaded = upload_image_texture(gpu, *image);
  if (!uploaded) return std::unexpected(std::move(uploaded.error()));

  std::shared_ptr<RenderMaterial> material(new RenderMaterial());
  // The shared parts are stored before the bind group is made from their sampler and layout.
  material->shared_ = std::move(shared);
  material->texture_ = std::move(uploaded->texture);
  const gpu::BindGroupEntry entries[] = {{0, nullptr, material->texture_.get(), nullptr},
                                         {1, nullptr, nullptr, material->shared_->sampler.get()}};
  auto group = gpu::BindGroup::create(gpu, *material->shared_->layout, entries);
  if (!group) return std::unexpected(detail::from_gpu_error(group.error(), "material bind group"));
  material->bind_group_ = std::make_unique<gpu::BindGroup>(std::move(*group));
  return std::shared_ptr<const RenderMaterial>(std::move(material));
}

}  // namespace vantor::viewport
