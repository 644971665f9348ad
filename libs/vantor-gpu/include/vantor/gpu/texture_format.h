#pragma once
// Texture formats by their WebGPU names, with the facts the layer needs about each: the
// Vulkan format, the texel block size, the bytes a block takes in a buffer copy and how a
// shader samples it. Includes the ETC2, EAC and ASTC formats for completeness; whether the
// device can use a format is asked when a texture is made.

#include <cstdint>
#include <string_view>

#include <vulkan/vulkan_core.h>

namespace vantor::gpu {

enum class TextureFormat : std::uint8_t {
  // 8 bits a channel
  R8Unorm, R8Snorm, R8Uint, R8Sint,
  // 16 bits
  R16Uint, R16Sint, R16Float, R16Unorm, R16Snorm,
  Rg8Unorm, Rg8Snorm, Rg8Uint, Rg8Sint,
  // 32 bits
  R32Uint, R32Sint, R32Float,
  Rg16Uint, Rg16Sint, Rg16Float, Rg16Unorm, Rg16Snorm,
  Rgba8Unorm, Rgba8UnormSrgb, Rgba8Snorm, Rgba8Uint, Rgba8Sint,
  Bgra8Unorm, Bgra8UnormSrgb,
  Rgb9e5Ufloat, Rgb10a2Uint, Rgb10a2Unorm, Rg11b10Ufloat,
  // 64 bits
  Rg32Uint, Rg32Sint, Rg32Float,
  Rgba16Uint, Rgba16Sint, Rgba16Float, Rgba16Unorm, Rgba16Snorm,
  // 128 bits
  Rgba32Uint, Rgba32Sint, Rgba32Float,
  // depth and stencil
  Stencil8, Depth16Unorm, Depth24Plus, Depth24PlusStencil8, Depth32Float, Depth32FloatStencil8,
  // BC
  Bc1RgbaUnorm, Bc1RgbaUnormSrgb, Bc2RgbaUnorm, Bc2RgbaUnormSrgb, Bc3RgbaUnorm, Bc3RgbaUnormSrgb,
  Bc4RUnorm, Bc4RSnorm, Bc5RgUnorm, Bc5RgSnorm, Bc6hRgbUfloat, Bc6hRgbFloat,
  Bc7RgbaUnorm, Bc7RgbaUnormSrgb,
  // ETC2 and EAC
  Etc2Rgb8Unorm, Etc2Rgb8UnormSrgb, Etc2Rgb8a1Unorm, Etc2Rgb8a1UnormSrgb,
  Etc2Rgba8Unorm, Etc2Rgba8UnormSrgb,
  EacR11Unorm, EacR11Snorm, EacRg11Unorm, EacRg11Snorm,
  // ASTC (unorm and unorm-srgb of each block size)
  Astc4x4Unorm, Astc4x4UnormSrgb, Astc5x4Unorm, Astc5x4UnormSrgb,
  Astc5x5Unorm, Astc5x5UnormSrgb, Astc6x5Unorm, Astc6x5UnormSrgb,
  Astc6x6Unorm, Astc6x6UnormSrgb, Astc8x5Unorm, Astc8x5UnormSrgb,
  Astc8x6Unorm, Astc8x6UnormSrgb, Astc8x8Unorm, Astc8x8UnormSrgb,
  Astc10x5Unorm, Astc10x5UnormSrgb, Astc10x6Unorm, Astc10x6UnormSrgb,
  Astc10x8Unorm, Astc10x8UnormSrgb, Astc10x10Unorm, Astc10x10UnormSrgb,
  Astc12x10Unorm, Astc12x10UnormSrgb, Astc12x12Unorm, Astc12x12UnormSrgb,
};

inline constexpr std::size_t TEXTURE_FORMAT_COUNT =
    static_cast<std::size_t>(TextureFormat::Astc12x12UnormSrgb) + 1;

// How a shader reads a format: as filterable floats (normalised, the float formats and the
// block-compressed ones; 32-bit floats too, since the device is asked for float32 filtering),
// as integers, or as depth. Stencil-only formats have no sampled value.
enum class SampleKind : std::uint8_t { Float, Uint, Sint, Depth, None };

// The WebGPU name ("rgba8unorm", "bc7-rgba-unorm-srgb").
std::string_view texture_format_name(TextureFormat format) noexcept;

// The Vulkan format used for it.
VkFormat texture_format_vk(TextureFormat format) noexcept;

// Width and height of one texel block: 1 x 1 for uncompressed formats, 4 x 4 for BC, ETC2 and
// EAC, the named size for ASTC. Never 0.
struct BlockSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  friend bool operator==(const BlockSize&, const BlockSize&) = default;
};
BlockSize texture_format_block_size(TextureFormat format) noexcept;

// Bytes one texel block takes in a texture-to-buffer copy (WebGPU's copy footprint): the pixel
// size for uncompressed formats, 1 for stencil8, 2 for depth16unorm, 4 for depth32float, 8 or 16
// for compressed blocks, and 0 for formats that cannot be copied whole (depth24plus,
// depth24plus-stencil8, depth32float-stencil8).
std::uint32_t texture_format_block_copy_size(TextureFormat format) noexcept;

SampleKind texture_format_sample_kind(TextureFormat format) noexcept;

bool texture_format_is_compressed(TextureFormat format) noexcept;
bool texture_format_is_srgb(TextureFormat format) noexcept;
bool texture_format_has_depth(TextureFormat format) noexcept;
bool texture_format_has_stencil(TextureFormat format) noexcept;

}  // namespace vantor::gpu
