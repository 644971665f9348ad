#pragma once
// Byte reordering of whole pixels on the CPU, for format pairs that differ only in byte order
// (RGBA <-> BGRA, RGB <-> BGR, RGBA/BGRA <-> ARGB). In place, no allocation, every mip level.

#include <cstdint>
#include <span>

#include "vantor/texture/image.h"

namespace vantor::texture {

// True when `source` -> `target` is a byte-order pair handled by `software_swizzle_frames`.
bool is_software_swizzle(ImageFormat source, ImageFormat target) noexcept;

// Applies the pair's swizzle to every whole pixel of every frame (trailing bytes untouched);
// `format` is left to the caller. InvalidFormatChange carrying `target` for any other pair.
TextureResult<void> software_swizzle_frames(Image& image, ImageFormat target);

// One pixel in place: b0 b1 b2 (b3) -> b2 b1 b0 (b3). `pixel` holds 3 or 4 bytes.
void swizzle_swap_red_blue(std::span<std::uint8_t> pixel) noexcept;
// r g b a -> a r g b (4 bytes).
void swizzle_rgba_to_argb(std::span<std::uint8_t> pixel) noexcept;
// a r g b -> r g b a (4 bytes).
void swizzle_argb_to_rgba(std::span<std::uint8_t> pixel) noexcept;
// b0 b1 b2 b3 -> b3 b2 b1 b0 (4 bytes): b g r a <-> a r g b.
void swizzle_bgra_to_argb(std::span<std::uint8_t> pixel) noexcept;

}  // namespace vantor::texture
