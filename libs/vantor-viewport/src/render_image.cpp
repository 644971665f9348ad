/*
 * Uploads images to GPU textures and builds what one previewed image needs to draw.
 * upload_image_texture checks that the format samples as float colour and that frame 0 holds all
 * of level 0, then copies it into a new texture. RenderImage::create adds a clamping sampler, a
 * texture bind group, a pipeline over the camera and texture layouts, and a quad sized to the
 * image. The two layout helpers give the binding shapes that images, materials and the camera
 * share, and material_image_order sorts a material's entries.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "preview_pipeline.h"
#include "vantor/gpu/command_encoder.h"
#include "vantor/gpu/texture_format.h"
#include "vantor/texture/gpu_converter.h"
#include "vantor/texture/image_format.h"
#include "vantor/viewport/render_image.h"

namespace vantor::viewport {
namespace {

// One colour component: the r8, r16 and r32 families and bc4.
bool single_component(std::string_view name) {
  // For example, names beginning r8, r16 or r32 count, while rgba8unorm does not, because its
  // second character is a letter.
  if (name.starts_with("bc4")) return true;
  return name.size() > 1 && name[0] == 'r' && name[1] >= '0' && name[1] <= '9';
}

std::int64_t format_value(texture::ImageFormat format) { return static_cast<std::int64_t>(format); }

}  // namespace

RenderResult<gpu::BindGroupLayout> create_texture_layout(const gpu::GpuInstance& gpu) {
  const gpu::BindGroupLayoutEntry entries[] = {
      {0, gpu::ShaderStage::Fragment, gpu::BindingType::FilterableFloatTexture},
      {1, gpu::ShaderStage::Fragment, gpu::BindingType::FilteringSampler},
  };
  auto layout = gpu::BindGroupLayout::create(gpu, entries);
  if (!layout) return std::unexpected(detail::from_gpu_error(layout.error(), "texture bind group layout"));
  return std::move(*layout);
}

RenderResult<gpu::BindGroupLayout> create_camera_layout(const gpu::GpuInstance& gpu) {
  const gpu::BindGroupLayoutEntry entries[] = {
      {0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment, gpu::BindingType::UniformBuffer},
  };
  auto layout = gpu::BindGroupLayout::create(gpu, entries);
  if (!layout) return std::unexpected(detail::from_gpu_error(layout.error(), "camera bind group layout"));
  return std::move(*layout);
}

RenderResult<ImageTexture> upload_image_texture(const gpu::GpuInstance& gpu, const texture::Image& image) {
  const texture::ImageFormat format = image.format;
  // Integer formats are refused first. Then any format with no GPU equivalent, or whose samples
  // are not float, is refused, since the texture layout binds a filterable float texture.
  if (texture::is_integer(format)) {
    return render_fail(RenderErrorKind::UnsupportedFormat, format_value(format),
                       fmt::format("integer format {} cannot be previewed", texture::image_format_name(format)));
  }
  auto mapped = texture::image_format_to_texture_format(format);
  std::optional<gpu::TextureFormat> gpu_format;
  if (mapped) gpu_format = texture::to_gpu_texture_format(*mapped);
  if (!gpu_format || gpu::texture_format_sample_kind(*gpu_format) != gpu::SampleKind::Float) {
    return render_fail(RenderErrorKind::UnsupportedFormat, format_value(format),
                       fmt::format("format {} ({}) cannot be sampled as colour", texture::image_format_name(format),
                                   static_cast<std::uint32_t>(format)));
  }
  if (image.frames.empty()) return render_fail(RenderErrorKind::MissingFrames, 0, "the image has no frame");

  const gpu::BlockSize block = gpu::texture_format_block_size(*gpu_format);
  // Level 0 is measured in whole blocks, rounded up. A 10 x 6 image in 4 x 4 blocks of 16 bytes
  // has 3 x 2 blocks, 48 bytes per row, and needs 96 bytes; with 1 x 1 blocks of 4 bytes it needs
  // 40 x 6 = 240.
  const std::uint64_t block_columns = (std::uint64_t{image.width} + block.width - 1) / block.width;
  const std::uint64_t block_rows = (std::uint64_t{image.height} + block.height - 1) / block.height;
  const std::uint64_t bytes_per_row = block_columns * gpu::texture_format_block_copy_size(*gpu_format);
  const std::uint64_t needed = bytes_per_row * block_rows;
  const texture::ImageFrame& frame = image.frames.front();
  // A shorter frame is refused. A longer one is cut to its first `needed` bytes, so any further
  // data in frame 0 is not uploaded.
  if (frame.size() < needed) {
    return render_fail(RenderErrorKind::FrameTooShort, static_cast<std::int64_t>(frame.size()),
                       fmt::format("frame 0 holds {} bytes, level 0 of a {} x {} {} image needs {}", frame.size(),
                                   image.width, image.height, texture::image_format_name(format), needed));
  }

  auto texture = gpu::Texture::create(
      gpu, {image.width, image.height, *gpu_format, 1, gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  if (!texture) {
    // Only out-of-memory is reported as such. Any other creation or submit failure is put down to
    // the image as an unsupported format, carrying the format value.
    if (texture.error().kind == gpu::GpuErrorKind::OutOfMemory) {
      return std::unexpected(detail::from_gpu_error(texture.error(), "image texture"));
    }
    return render_fail(RenderErrorKind::UnsupportedFormat, format_value(format),
                       fmt::format("the GPU cannot hold a {} x {} {} image: {}", image.width, image.height,
                                   texture::image_format_name(format), texture.error().message));
  }

  auto encoder = gpu::CommandEncoder::create(gpu);
  if (!encoder) return std::unexpected(detail::from_gpu_error(encoder.error(), "image upload"));
  encoder->write_texture(*texture, std::span(frame).first(needed), static_cast<std::uint32_t>(bytes_per_row));
  if (auto done = encoder->submit(); !done) {
    if (done.error().kind == gpu::GpuErrorKind::OutOfMemory) {
      return std::unexpected(detail::from_gpu_error(done.error(), "image upload"));
    }
    return render_fail(RenderErrorKind::UnsupportedFormat, format_value(format),
                       fmt::format("the GPU refused the {} x {} {} image: {}", image.width, image.height,
                                   texture::image_format_name(format), done.error().message));
  }
  ImageTexture result;
  result.texture = std::make_unique<gpu::Texture>(std::move(*texture));
  // The grayscale flag later chooses fs_image_grayscale in RenderImage::create.
  result.grayscale = single_component(gpu::texture_format_name(*gpu_format));
  return result;
}

// Six vertices of two triangles, each with three position floats then two texture coordinates. For
// a 4 x 2 image the corners are (-1, -1) with uv (0, 0), (4, -1), (4, 2) with uv (1, 1), and (-1,
// 2).
std::array<float, 30> image_quad_vertices(std::uint32_t width, std::uint32_t height) noexcept {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  return {-1, -1, 0, 0, 0,  //
          w,  -1, 0, 1, 0,  //
          w,  h,  0, 1, 1,  //
          -1, -1, 0, 0, 0,  //
          w,  h,  0, 1, 1,  //
          -1, h,  0, 0, 1};
}

RenderResult<std::unique_ptr<RenderImage>> RenderImage::create(const gpu::GpuInstance& gpu,
                                                               const gpu::BindGroupLayout& camera_layout,
                                                               const texture::Image& image) {
  auto uploaded = upload_image_texture(gpu, image);
  if (!uploaded) return std::unexpected(std::move(uploaded.error()));

  // Each later step that fails returns its error and drops the partly built image with it.
  std::unique_ptr<RenderImage> result(new RenderImage());
  result->texture_ = std::move(uploaded->texture);
  result->grayscale_ = uploaded->grayscale;
  result->width_ = image.width;
  result->height_ = image.height;
  result->format_ = image.format;

  gpu::SamplerDesc sampler_desc;
  // Clamping keeps edge texels from blending with the opposite side, unlike the repeating material
  // sampler.
  sampler_desc.address_u = sampler_desc.address_v = sampler_desc.address_w = gpu::AddressMode::ClampToEdge;
  sampler_desc.mag_filter = gpu::FilterMode::Linear;
  sampler_desc.min_filter = gpu::FilterMode::Linear;
  sampler_desc.mipmap_filter = gpu::FilterMode::Nearest;
  auto sampler = gpu::Sampler::create(gpu, sampler_desc);
  if (!sampler) return std::unexpected(detail::from_gpu_error(sampler.error(), "image sampler"));
  result->sampler_ = std::make_unique<gpu::Sampler>(std::move(*sampler));

  auto layout = create_texture_layout(gpu);
  if (!layout) return std::unexpected(std::move(layout.error()));
  result->layout_ = std::make_unique<gpu::BindGroupLayout>(std::move(*layout));

  const gpu::BindGroupEntry entries[] = {{0, nullptr, result->texture_.get(), nullptr},
                                         {1, nullptr, nullptr, result->sampler_.get()}};
  auto group = gpu::BindGroup::create(gpu, *result->layout_, entries);
  if (!group) return std::unexpected(detail::from_gpu_error(group.error(), "image bind group"));
  result->bind_group_ = std::make_unique<gpu::BindGroup>(std::move(*group));

  gpu::VertexBufferLayout quad_layout{QUAD_VERTEX_SIZE,
                                      {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x2, 12, 1}}};
  // The camera layout is bind group 0 and the texture layout is group 1, so the bind group indices
  // at draw time follow this order.
  gpu::RenderPipelineDesc desc = detail::preview_pipeline_desc(
      gpu, {&camera_layout, result->layout_.get()}, "vs_image_main",
      result->grayscale_ ? "fs_image_grayscale" : "fs_image_main", std::move(quad_layout));
  desc.topology = gpu::Topology::TriangleList;
  desc.front_face = gpu::FrontFace::Ccw;
  // No culling, so the quad shows whichever way its triangles wind.
  desc.cull_mode = gpu::CullMode::None;
  desc.polygon_mode = gpu::PolygonMode::Fill;
  auto pipeline = gpu::RenderPipeline::create(gpu, desc);
  if (!pipeline) return std::unexpected(detail::from_gpu_error(pipeline.error(), "image pipeline"));
  result->pipeline_ = std::move(*pipeline);

  const std::array<float, 30> quad = image_quad_vertices(image.width, image.height);
  auto buffer = gpu::Buffer::create_init(gpu, std::as_bytes(std::span(quad)), gpu::BufferUsage::Vertex);
  if (!buffer) return std::unexpected(detail::from_gpu_error(buffer.error(), "image quad"));
  result->quad_buffer_ = std::move(*buffer);
  return result;
}

// Sorts by usage value, then wider first, then taller first: of two entries with the same usage,
// 1024 x 512 comes before 512 x 1024. Equal keys compare false both ways, as std::sort needs.
bool material_image_order(const RenderImageEntry& a, const RenderImageEntry& b) noexcept {
  const auto ua = static_cast<std::uint32_t>(a.usage);
  const auto ub = static_cast<std::uint32_t>(b.usage);
  if (ua != ub) return ua < ub;
  if (a.width() != b.width()) return a.width() > b.width();
  return a.height() > b.height();
}

}  // namespace vantor::viewport
