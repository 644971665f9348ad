/*
 * Converts one level-0 image between two GPU texture formats by drawing it. The source bytes are
 * uploaded into a texture, a quad is rendered through the converter shader into a target texture,
 * and the result is copied to a mappable buffer and read back with row padding removed. The local
 * GpuTextureFormat enumeration is matched to the GPU library's formats by name, and helpers derive
 * row sizes, the fragment entry point and the options uniform from the formats and ConvertOptions.
 * convert_into checks formats, sizes and device limits before creating any GPU object, and turns
 * GPU errors into TextureError values.
 */
#include "vantor/texture/gpu_converter.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "vantor/gpu/command_encoder.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/gpu/resources.h"

namespace vantor::texture {

namespace {

using G = GpuTextureFormat;
// Assumes the enumerators run from 0 up to Bc7RgbaUnormSrgb; any value past it is outside the
// table.
constexpr std::size_t GPU_FORMAT_COUNT = static_cast<std::size_t>(G::Bc7RgbaUnormSrgb) + 1;

// Both enumerations carry the WebGPU names; match them once by name.
const std::array<gpu::TextureFormat, GPU_FORMAT_COUNT>& format_map() {
  // Built once on first use as a function-local static. Each name is searched linearly, and a name
  // with no GPU counterpart falls back to Rgba8Unorm.
  static const auto map = [] {
    std::array<gpu::TextureFormat, GPU_FORMAT_COUNT> m{};
    for (std::size_t i = 0; i < GPU_FORMAT_COUNT; ++i) {
      const std::string_view name = gpu_texture_format_name(static_cast<G>(i));
      m[i] = gpu::TextureFormat::Rgba8Unorm;
      for (std::size_t j = 0; j < gpu::TEXTURE_FORMAT_COUNT; ++j) {
        if (gpu::texture_format_name(static_cast<gpu::TextureFormat>(j)) == name) {
          m[i] = static_cast<gpu::TextureFormat>(j);
          break;
        }
      }
    }
    return m;
  }();
  return map;
}

// Ceiling division, e.g. div_up(10, 4) = 3; a + b - 1 must not overflow.
std::uint64_t div_up(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// OutOfMemory keeps its byte count (non-positive values become 0), and UnsupportedFormat reports
// the image format being converted. Every other GPU error becomes UnsupportedUnpack carrying the
// GPU's description.
TextureError gpu_failure(const gpu::GpuError& e, ImageFormat error_format) {
  switch (e.kind) {
    case gpu::GpuErrorKind::OutOfMemory:
      return TextureError::allocation_failed(e.value > 0 ? static_cast<std::uint64_t>(e.value) : 0);
    case gpu::GpuErrorKind::UnsupportedFormat:
      return TextureError::unsupported_format(error_format, e.describe());
    default:
      return TextureError::unsupported_unpack(e.describe());
  }
}

}  // namespace

// Values outside the table map to Rgba8Unorm, the same fallback as an unmatched name.
gpu::TextureFormat to_gpu_texture_format(GpuTextureFormat format) noexcept {
  auto i = static_cast<std::size_t>(format);
  return i < GPU_FORMAT_COUNT ? format_map()[i] : gpu::TextureFormat::Rgba8Unorm;
}

gpu::BlockSize texture_block_dimensions(GpuTextureFormat format) noexcept {
  return gpu::texture_format_block_size(to_gpu_texture_format(format));
}

// Partial blocks count as whole: width 10 with 4-wide blocks gives 2 + 1 = 3 blocks, times the
// block copy size.
std::uint32_t texture_row_bytes(GpuTextureFormat format, std::uint32_t width) noexcept {
  const gpu::TextureFormat f = to_gpu_texture_format(format);
  const std::uint32_t block_width = gpu::texture_format_block_size(f).width;
  const std::uint32_t blocks = width / block_width + (width % block_width != 0 ? 1 : 0);
  return blocks * gpu::texture_format_block_copy_size(f);
}

bool is_unorm_texture_format(GpuTextureFormat format) noexcept {
  switch (format) {
    case G::R8Unorm: case G::R16Unorm: case G::Rg8Unorm: case G::Rg16Unorm:
    case G::Rgba8Unorm: case G::Rgba8UnormSrgb: case G::Bgra8Unorm: case G::Bgra8UnormSrgb:
    case G::Rgb10a2Unorm: case G::Rgba16Unorm: case G::Depth16Unorm:
    case G::Bc1RgbaUnorm: case G::Bc1RgbaUnormSrgb: case G::Bc2RgbaUnorm: case G::Bc2RgbaUnormSrgb:
    case G::Bc3RgbaUnorm: case G::Bc3RgbaUnormSrgb: case G::Bc4RUnorm: case G::Bc5RgUnorm:
    case G::Bc6hRgbUfloat: case G::Bc7RgbaUnorm: case G::Bc7RgbaUnormSrgb:
      return true;
    default:
      return false;
  }
}

bool is_snorm_texture_format(GpuTextureFormat format) noexcept {
  switch (format) {
    case G::R8Snorm: case G::R16Snorm: case G::Rg8Snorm: case G::Rg16Snorm:
    case G::Rgba8Snorm: case G::Rgba16Snorm: case G::Bc4RSnorm: case G::Bc5RgSnorm:
      return true;
    default:
      return false;
  }
}

// The ReconstructZ kinds use the Z-reconstruction entry point. The BC5 kinds do so only when the
// source really is Bc5RgUnorm and otherwise draw plainly. None and any value not handled fall
// through to fs_main.
std::string_view converter_entry_point(ConvertOptions::Kind kind, GpuTextureFormat source) noexcept {
  switch (kind) {
    case ConvertOptions::ReconstructZ:
    case ConvertOptions::ReconstructZInvertY: return "fs_rz_main";
    case ConvertOptions::ReconstructZBc5:
    case ConvertOptions::ReconstructZBc5InvertY: return source == G::Bc5RgUnorm ? "fs_rz_main" : "fs_main";
    case ConvertOptions::ScaleBias: return "fs_sb_main";
    case ConvertOptions::None: break;
  }
  return "fs_main";
}

// Both InvertY kinds set invert_y. Scale and bias come from the options only for ScaleBias;
// otherwise they are the identity values 1 and 0.
gpu::OptionsUniform converter_options(const ConvertOptions& options, GpuTextureFormat source,
                                      GpuTextureFormat target) noexcept {
  gpu::OptionsUniform u;
  u.input_unorm = is_unorm_texture_format(source) ? 1 : 0;
  u.input_snorm = is_snorm_texture_format(source) ? 1 : 0;
  u.output_unorm = is_unorm_texture_format(target) ? 1 : 0;
  u.output_snorm = is_snorm_texture_format(target) ? 1 : 0;
  u.invert_y = (options.kind == ConvertOptions::ReconstructZInvertY ||
                options.kind == ConvertOptions::ReconstructZBc5InvertY) ? 1 : 0;
  u.scale = options.kind == ConvertOptions::ScaleBias ? options.scale : 1.0f;
  u.bias = options.kind == ConvertOptions::ScaleBias ? options.bias : 0.0f;
  return u;
}

TextureResult<std::vector<std::uint8_t>> GpuConverter::convert(std::span<const std::uint8_t> data) const {
  return convert_into<std::vector<std::uint8_t>>(data);
}

TextureResult<ImageFrame> GpuConverter::convert_frame(std::span<const std::uint8_t> data) const {
  return convert_into<ImageFrame>(data);
}

// Shared body for both result types. Bytes must be constructible from an iterator range and
// support resize and data.
template <class Bytes>
TextureResult<Bytes> GpuConverter::convert_into(std::span<const std::uint8_t> data) const {
  const gpu::TextureFormat source = to_gpu_texture_format(source_format);
  const gpu::TextureFormat target = to_gpu_texture_format(target_format);

  // Checks that keep every GPU object below well-defined.
  if (gpu::texture_format_sample_kind(source) != gpu::SampleKind::Float) {
    return fail(TextureError::unsupported_format(
        error_format, fmt::format("a {} source cannot be sampled as colour", gpu::texture_format_name(source))));
  }
  if (gpu::texture_format_sample_kind(target) != gpu::SampleKind::Float || gpu::texture_format_is_compressed(target)) {
    return fail(TextureError::unsupported_format(
        error_format, fmt::format("cannot draw into a {} target", gpu::texture_format_name(target))));
  }
  // A side of zero, or one beyond the device's 2D texture limit, is refused before any allocation.
  const std::uint32_t max_side = instance.limits().max_texture_dimension_2d;
  if (width == 0 || height == 0 || width > max_side || height > max_side) {
    return fail(TextureError::invalid_dimensions(width, height));
  }
  const gpu::BlockSize source_block = gpu::texture_format_block_size(source);
  // Packed source rows in whole blocks: a 10 x 6 source with 4 x 4 blocks of 16 bytes needs 3 × 16
  // = 48 bytes per row and 2 block rows, 96 bytes in all.
  const std::uint64_t source_row = div_up(width, source_block.width) * gpu::texture_format_block_copy_size(source);
  const std::uint64_t source_size = source_row * div_up(height, source_block.height);
  // Only a short input is refused; a longer one, such as a frame with mip levels after level 0,
  // passes.
  if (data.size() < source_size) {
    return fail(TextureError::unsupported_unpack(
        fmt::format("{} bytes for a {} x {} {} frame that needs {}", data.size(), width, height,
                    gpu::texture_format_name(source), source_size)));
  }
  const std::uint64_t unpadded = std::uint64_t{width} * gpu::texture_format_block_copy_size(target);
  // Example: width 100 at 4 bytes per pixel gives 400 unpadded bytes and 512 padded bytes per row.
  const std::uint64_t padded = div_up(unpadded, 256) * 256;  // the row alignment of GPU copies
  const std::uint64_t rows = height;
  // The padded pitch is later passed as a 32-bit value, and the whole read-back must fit one
  // buffer.
  if (padded > UINT32_MAX || padded * rows > instance.limits().max_buffer_size) {
    return fail(TextureError::invalid_dimensions(width, height));
  }

  // Every GPU object lives only inside this lambda. Any creation or submit failure returns the GPU
  // error, which is translated once after the call.
  auto run = [&]() -> gpu::GpuResult<Bytes> {
    using namespace gpu;
    const GpuInstance& g = instance;
    auto source_texture = Texture::create(g, {width, height, source, 1, TextureUsage::CopyDst | TextureUsage::TextureBinding});
    if (!source_texture) return std::unexpected(source_texture.error());
    const OptionsUniform uniform = converter_options(options, source_format, target_format);
    auto options_buffer = Buffer::create_init(g, std::as_bytes(std::span(&uniform, 1)), BufferUsage::Uniform);
    if (!options_buffer) return std::unexpected(options_buffer.error());
    auto sampler = Sampler::create(g, SamplerDesc{});  // clamp to edge, nearest, lod 0 to 32
    if (!sampler) return std::unexpected(sampler.error());
    // Bindings 0 to 2 are the options uniform, the source as an unfilterable float texture, and a
    // non-filtering sampler; the bind group below must use the same numbers.
    const BindGroupLayoutEntry layout_entries[] = {
        {0, ShaderStage::Fragment, BindingType::UniformBuffer},
        {1, ShaderStage::Fragment, BindingType::UnfilterableFloatTexture},
        {2, ShaderStage::Fragment, BindingType::NonFilteringSampler},
    };
    auto layout = BindGroupLayout::create(g, layout_entries);
    if (!layout) return std::unexpected(layout.error());
    const BindGroupEntry group_entries[] = {
        {.binding = 0, .buffer = &*options_buffer},
        {.binding = 1, .texture = &*source_texture},
        {.binding = 2, .sampler = &*sampler},
    };
    auto group = BindGroup::create(g, *layout, group_entries);
    if (!group) return std::unexpected(group.error());
    RenderPipelineDesc desc;
    desc.bind_group_layouts = {&*layout};
    desc.shader = &g.converter_shader();
    desc.vertex_entry = "vs_main";
    desc.fragment_entry = converter_entry_point(options.kind, source_format);
    desc.front_face = FrontFace::Cw;  // the quad's two triangles are clockwise
    // With back faces culled, declaring clockwise as front is what keeps the quad's triangles
    // drawn.
    desc.cull_mode = CullMode::Back;
    desc.color_format = target;
    desc.blend = BlendMode::Replace;
    auto pipeline = RenderPipeline::create(g, desc);
    if (!pipeline) return std::unexpected(pipeline.error());
    auto target_texture = Texture::create(g, {width, height, target, 1, TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    if (!target_texture) return std::unexpected(target_texture.error());
    // Only the copied rows are read, and the GPU writes all of them.
    auto read_back = Buffer::create(g, padded * rows, BufferUsage::MapRead | BufferUsage::CopyDst, Buffer::Fill::Unset);
    if (!read_back) return std::unexpected(read_back.error());

    auto encoder = CommandEncoder::create(g);
    if (!encoder) return std::unexpected(encoder.error());
    // Upload, draw, and copy to the buffer are recorded in one encoder and run by a single submit,
    // so the read-back sees the finished draw.
    encoder->write_texture(*source_texture, data, static_cast<std::uint32_t>(source_row));
    encoder->begin_render_pass({.target = &*target_texture, .clear = {0.0, 0.0, 0.0, 1.0}});
    encoder->set_pipeline(*pipeline);
    encoder->set_bind_group(0, *group);
    encoder->draw(6, 1, 0, 0);
    encoder->end_render_pass();
    encoder->copy_texture_to_buffer(*target_texture, *read_back, static_cast<std::uint32_t>(padded));
    if (auto done = encoder->submit(); !done) return std::unexpected(done.error());

    auto mapped = read_back->read();
    if (!mapped) return std::unexpected(mapped.error());
    // When rows need no padding, the mapped bytes are taken as one range; otherwise each row is
    // copied out of its padded slot.
    if (unpadded == padded) return Bytes(mapped->begin(), mapped->begin() + unpadded * rows);
    // Every byte is copied below: a frame's bulk storage is not zero-filled first.
    Bytes result;
    result.resize(unpadded * rows);
    {
      for (std::uint64_t r = 0; r < rows; ++r) {
        // Row r starts at r × padded in the buffer and r × unpadded in the result: with 400 and
        // 512, row 2 is read from offset 1024 into offset 800.
        std::memcpy(result.data() + r * unpadded, mapped->data() + r * padded, unpadded);
      }
    }
    return result;
  };

  auto result = run();
  if (!result) return fail(gpu_failure(result.error(), error_format));
  return std::move(*result);
}

}  // namespace vantor::texture
