/*
 * Sizing and creation of images. A frame's byte size is the sum of its mip levels, frames are
 * allocated at that size, and a format change is allowed only when that total stays the same.
 */
#include "vantor/texture/image.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "image_levels.h"

namespace vantor::texture {

// Sums the level sizes from width x height downward. Once both sides are 1, the remaining levels
// are counted at once: 1 x 1 reached at level 3 of 10 adds 7 × the 1 x 1 size.
std::uint64_t levels_byte_size(ImageFormat format, std::uint32_t width, std::uint32_t height,
                               std::uint32_t mipmaps) noexcept {
  std::uint64_t total = 0;
  std::uint32_t w = width;
  std::uint32_t h = height;
  for (std::uint32_t level = 0; level < mipmaps; ++level) {
    if (w == 1 && h == 1) {
      // Every remaining level is 1 x 1: no need to walk a huge mip count one by one.
      return total + std::uint64_t{mipmaps - level} * image_byte_size_u64(format, 1, 1);
    }
    total += image_byte_size_u64(format, w, h);
    w = next_mip_side(w);
    h = next_mip_side(h);
  }
  return total;
}

TextureResult<Image> Image::create(ImageFormat format, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t mipmaps) {
  // UNKNOWN is reported as InvalidFormatChange, the same kind that set_format uses.
  if (format == ImageFormat::UNKNOWN) return fail(TextureError::invalid_format_change(format));
  if (width == 0 || height == 0) return fail(TextureError::invalid_dimensions(width, height));
  if (mipmaps == 0) return fail(TextureError::invalid_mipmaps());
  Image image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.mipmaps = mipmaps;
  return image;
}

std::uint64_t Image::frame_byte_size() const noexcept {
  return levels_byte_size(format, width, height, mipmaps);
}

// Adds one frame sized for all mip levels and returns a pointer to it. Allocation failures and
// sizes past 32 bits both come back as AllocationFailed with the requested byte count.
TextureResult<ImageFrame*> Image::create_frame() {
  const std::uint64_t total = frame_byte_size();
  // Frame sizes are 32-bit values; a larger frame is refused rather than wrapped.
  if (total > std::numeric_limits<std::uint32_t>::max() || total > ImageFrame().max_size()) {
    return fail(TextureError::allocation_failed(total));
  }
  try {
    frames.emplace_back(vantor::zeroed_bulk(static_cast<std::size_t>(total)));
  } catch (const std::bad_alloc&) {
    return fail(TextureError::allocation_failed(total));
  } catch (const std::length_error&) {
    return fail(TextureError::allocation_failed(total));
  }
  return &frames.back();
}

TextureResult<void> Image::set_format(ImageFormat new_format) {
  // With no mip levels there is no stored size to keep, so any format is accepted.
  if (mipmaps == 0) {
    format = new_format;
    return {};
  }
  // The total over all levels must match, so the existing frames still fit the new format.
  if (levels_byte_size(format, width, height, mipmaps) !=
      levels_byte_size(new_format, width, height, mipmaps)) {
    return fail(TextureError::invalid_format_change(new_format));
  }
  format = new_format;
  return {};
}

}  // namespace vantor::texture
