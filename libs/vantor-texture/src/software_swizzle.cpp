/*
 * Reorders channel bytes in place for a fixed table of format pairs that differ only in byte
 * order. find_pair looks a pair up, is_software_swizzle reports whether one exists, and
 * software_swizzle_frames runs the pair's per-pixel function over every frame, leaving
 * image.format unchanged.
 */
#include "vantor/texture/software_swizzle.h"

#include <utility>

namespace vantor::texture {
namespace {

using F = ImageFormat;
using Swizzle = void (*)(std::span<std::uint8_t>) noexcept;

// The per-pixel function from source to target byte order, and the bytes each pixel spans (3 or
// 4).
struct Pair {
  ImageFormat source;
  ImageFormat target;
  Swizzle swizzle;
  std::size_t pixel_bytes;
};

constexpr Pair PAIRS[] = {
    {F::R8G8B8A8_TYPELESS, F::B8G8R8A8_TYPELESS, swizzle_swap_red_blue, 4},
    {F::B8G8R8A8_TYPELESS, F::R8G8B8A8_TYPELESS, swizzle_swap_red_blue, 4},
    {F::R8G8B8A8_UNORM, F::B8G8R8A8_UNORM, swizzle_swap_red_blue, 4},
    {F::B8G8R8A8_UNORM, F::R8G8B8A8_UNORM, swizzle_swap_red_blue, 4},
    {F::R8G8B8A8_UNORM_SRGB, F::B8G8R8A8_UNORM_SRGB, swizzle_swap_red_blue, 4},
    {F::B8G8R8A8_UNORM_SRGB, F::R8G8B8A8_UNORM_SRGB, swizzle_swap_red_blue, 4},
    {F::R8G8B8, F::B8G8R8, swizzle_swap_red_blue, 3},
    {F::B8G8R8, F::R8G8B8, swizzle_swap_red_blue, 3},
    {F::R8G8B8A8_UNORM, F::A8R8G8B8, swizzle_rgba_to_argb, 4},
    {F::B8G8R8A8_UNORM, F::A8R8G8B8, swizzle_bgra_to_argb, 4},
    {F::A8R8G8B8, F::R8G8B8A8_UNORM, swizzle_argb_to_rgba, 4},
    {F::A8R8G8B8, F::B8G8R8A8_UNORM, swizzle_bgra_to_argb, 4},
};

// A linear scan where the first entry matching both formats wins; nullptr means the conversion is
// not a plain byte reorder.
const Pair* find_pair(ImageFormat source, ImageFormat target) noexcept {
  for (const Pair& p : PAIRS) {
    if (p.source == source && p.target == target) return &p;
  }
  return nullptr;
}

// Every whole pixel of `frame`, with the swizzle inlined into the loop.
template <Swizzle S>
void apply(ImageFrame& frame, std::size_t n) noexcept {
  // Trailing bytes short of a whole pixel are left untouched: 10 bytes with 4-byte pixels reorder
  // bytes 0 to 7 only.
  const std::size_t whole = frame.size() - frame.size() % n;
  std::uint8_t* data = frame.data();
  for (std::size_t i = 0; i < whole; i += n) S(std::span<std::uint8_t>(data + i, n));
}

}  // namespace

bool is_software_swizzle(ImageFormat source, ImageFormat target) noexcept {
  return find_pair(source, target) != nullptr;
}

TextureResult<void> software_swizzle_frames(Image& image, ImageFormat target) {
  const Pair* pair = find_pair(image.format, target);
  if (pair == nullptr) return fail(TextureError::invalid_format_change(target));
  for (ImageFrame& frame : image.frames) {
    // Comparing the pointer picks a template instance so the call can inline; the else branch
    // covers swizzle_bgra_to_argb, the table's only other function.
    if (pair->swizzle == swizzle_swap_red_blue) {
      apply<swizzle_swap_red_blue>(frame, pair->pixel_bytes);
    } else if (pair->swizzle == swizzle_rgba_to_argb) {
      apply<swizzle_rgba_to_argb>(frame, pair->pixel_bytes);
    } else if (pair->swizzle == swizzle_argb_to_rgba) {
      apply<swizzle_argb_to_rgba>(frame, pair->pixel_bytes);
    } else {
      apply<swizzle_bgra_to_argb>(frame, pair->pixel_bytes);
    }
  }
  return {};
}

void swizzle_swap_red_blue(std::span<std::uint8_t> pixel) noexcept { std::swap(pixel[0], pixel[2]); }

void swizzle_rgba_to_argb(std::span<std::uint8_t> pixel) noexcept {
  const std::uint8_t a = pixel[3];
  pixel[3] = pixel[2];
  pixel[2] = pixel[1];
  pixel[1] = pixel[0];
  pixel[0] = a;
}

void swizzle_argb_to_rgba(std::span<std::uint8_t> pixel) noexcept {
  const std::uint8_t a = pixel[0];
  pixel[0] = pixel[1];
  pixel[1] = pixel[2];
  pixel[2] = pixel[3];
  pixel[3] = a;
}

// Reverses the four bytes, which is its own inverse, so the table uses it both for BGRA to ARGB
// and for ARGB to BGRA.
void swizzle_bgra_to_argb(std::span<std::uint8_t> pixel) noexcept {
  std::swap(pixel[0], pixel[3]);
  std::swap(pixel[1], pixel[2]);
}

}  // namespace vantor::texture
