#pragma once
// Mip-level arithmetic shared by the image operations and writers.

#include <cstddef>
#include <cstdint>

#include "vantor/texture/image_format.h"

namespace vantor::texture {

// The side of the next mip level: halved, fraction dropped, never below 1.
constexpr std::uint32_t next_mip_side(std::uint32_t side) noexcept {
  return (side < 2 ? 2 : side) / 2;
}

// The PNG, TGA and TIFF writers write at most this many frames of an image (a cube's faces),
// stacked one under another in one picture.
inline constexpr std::size_t MAX_WRITTEN_FRAMES = 6;

// Exact byte count of `mipmaps` levels starting at `width` x `height` (64-bit, no wrap).
std::uint64_t levels_byte_size(ImageFormat format, std::uint32_t width, std::uint32_t height,
                               std::uint32_t mipmaps) noexcept;

}  // namespace vantor::texture
