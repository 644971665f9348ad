// Image::convert and the widening operations (Image::unpack, Image::expand_pixels).

#include <cstring>

#include <fmt/format.h>

#include "gpu_step.h"
#include "vantor/texture/image.h"
#include "vantor/texture/software_swizzle.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;

// Formats that convert cannot pass on directly and that unpack widens on the CPU first:
// three-channel 32-bit, 1-bit, and the 24-bit byte formats.
bool is_widened_on_cpu(ImageFormat format) noexcept {
  switch (format) {
    case F::R32G32B32_TYPELESS:
    case F::R32G32B32_FLOAT:
    case F::R32G32B32_UINT:
    case F::R32G32B32_SINT:
    case F::R1_UNORM:
    case F::R8G8B8:
    case F::B8G8R8:
      return true;
    default:
      return false;
  }
}

// Alpha bytes appended by unpack: one 4-byte fill for the 12-byte formats and one byte for the
// 24-bit ones.
constexpr std::uint8_t FILL_ONES[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t FILL_FLOAT_ONE[4] = {0x00, 0x00, 0x80, 0x3F};
// Signed alpha is filled with the largest positive value, the signed twin of FF FF FF FF.
constexpr std::uint8_t FILL_INT_MAX[4] = {0xFF, 0xFF, 0xFF, 0x7F};
constexpr std::uint8_t FILL_BYTE[1] = {0xFF};

// Turns 1-bit rows into one byte per pixel, 255 for a set bit and 0 otherwise. The result has one
// mip level, so only level 0 of each frame is read.
TextureResult<void> unpack_r1(Image& image) {
  auto widened = Image::create(F::R8_UNORM, image.width, image.height, 1);
  if (!widened) return fail(std::move(widened.error()));
  // Source rows are padded to whole bytes: width 10 gives 2 bytes per row, and pixel 9 is bit 0x40
  // of byte 1, read most significant bit first.
  const std::uint64_t row_bytes = (std::uint64_t{image.width} + 7) / 8;
  const std::uint64_t needed = row_bytes * image.height;
  for (const ImageFrame& source : image.frames) {
    auto made = widened->create_frame();
    if (!made) return fail(std::move(made.error()));
    ImageFrame& target = **made;
    if (source.size() < needed) return fail(TextureError::read_overrun());
    if (target.size() < std::uint64_t{image.width} * image.height) {
      return fail(TextureError::write_overrun());
    }
    std::uint8_t* out = target.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
      const std::uint8_t* row = source.data() + y * row_bytes;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        *out++ = (row[x >> 3] & (0x80u >> (x & 7))) != 0 ? 255 : 0;
      }
    }
  }
  // The image is replaced only after every frame has succeeded, so a failure leaves it unchanged.
  image = std::move(*widened);
  return {};
}

}  // namespace

// Copies pixel_size bytes of each source pixel and appends fill after it, keeping all mip levels.
// For 3-byte pixels and a 1-byte fill, a 30-byte frame becomes 10 four-byte pixels, 40 bytes.
TextureResult<void> Image::expand_pixels(ImageFormat result, std::size_t pixel_size,
                                         std::span<const std::uint8_t> fill) {
  if (pixel_size == 0) return fail(TextureError::unsupported_unpack("pixel size 0"));
  auto widened = Image::create(result, width, height, mipmaps);
  if (!widened) return fail(std::move(widened.error()));
  const std::size_t out_pixel = pixel_size + fill.size();
  for (const ImageFrame& source : frames) {
    auto made = widened->create_frame();
    if (!made) return fail(std::move(made.error()));
    ImageFrame& target = **made;
    // The pixel count comes from the whole frame, every level included; a trailing partial pixel
    // is dropped.
    const std::size_t pixels = source.size() / pixel_size;
    if (pixels > target.size() / out_pixel) return fail(TextureError::write_overrun());
    const std::uint8_t* in = source.data();
    std::uint8_t* out = target.data();
    for (std::size_t i = 0; i < pixels; ++i) {
      std::memcpy(out, in, pixel_size);
      if (!fill.empty()) std::memcpy(out + pixel_size, fill.data(), fill.size());
      in += pixel_size;
      out += out_pixel;
    }
  }
  *this = std::move(*widened);
  return {};
}

// Each rule names the wider format, the source pixel size and the alpha fill; formats without a
// rule fail with UnsupportedUnpack.
TextureResult<void> Image::unpack() {
  switch (format) {
    case F::R32G32B32_TYPELESS: return expand_pixels(F::R32G32B32A32_TYPELESS, 12, FILL_ONES);
    case F::R32G32B32_FLOAT: return expand_pixels(F::R32G32B32A32_FLOAT, 12, FILL_FLOAT_ONE);
    case F::R32G32B32_UINT: return expand_pixels(F::R32G32B32A32_UINT, 12, FILL_ONES);
    case F::R32G32B32_SINT: return expand_pixels(F::R32G32B32A32_SINT, 12, FILL_INT_MAX);
    case F::R8G8B8: return expand_pixels(F::R8G8B8A8_UNORM, 3, FILL_BYTE);
    case F::B8G8R8: return expand_pixels(F::B8G8R8A8_UNORM, 3, FILL_BYTE);
    case F::R1_UNORM: return unpack_r1(*this);
    default: return fail(TextureError::unsupported_unpack());
  }
}

TextureResult<void> Image::convert(ImageFormat target, ConvertOptions options) {
  // Steps run in order. Equal formats do nothing, and block-compressed targets are refused.
  // CPU-only sources are widened unless a swizzle pair handles them, swizzle pairs are reordered
  // in place, and everything else goes through the GPU.
  if (format == target) return {};
  if (is_block_compressed(target)) return fail(TextureError::unsupported_format(target));
  if (is_widened_on_cpu(format) && !is_software_swizzle(format, target)) {
    if (auto widened = unpack(); !widened) return widened;
    // Widening may already reach the target, e.g. R8G8B8 to R8G8B8A8_UNORM.
    if (format == target) return {};
  }
  if (is_software_swizzle(format, target)) {
    if (auto swizzled = software_swizzle_frames(*this, target); !swizzled) return swizzled;
    // Set here because the swizzle only reorders bytes.
    format = target;
    return {};
  }
  // Integer formats are refused before any GPU route is tried.
  if (is_integer(format)) return fail(TextureError::unsupported_format(target));
  auto source_gpu = image_format_to_texture_format(format);
  if (!source_gpu) return fail(std::move(source_gpu.error()));
  auto target_gpu = image_format_to_texture_format(target);
  if (!target_gpu) return fail(std::move(target_gpu.error()));

  // Level 0 of every frame must be whole before anything changes.
  const std::uint64_t level0 = image_byte_size_u64(format, width, height);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].size() < level0) {
      return fail(TextureError::unsupported_unpack(
          fmt::format("frame {} holds {} bytes, level 0 needs {}", i, frames[i].size(), level0)));
    }
  }
  // The GPU step returns only level 0, so the image keeps a single mip level from here on.
  mipmaps = 1;
  for (ImageFrame& frame : frames) {
    auto converted =
        convert_frame_on_gpu(options, *source_gpu, *target_gpu, target, width, height, frame);
    if (!converted) return fail(std::move(converted.error()));
    frame = std::move(*converted);
  }
  format = target;
  return {};
}

}  // namespace vantor::texture
