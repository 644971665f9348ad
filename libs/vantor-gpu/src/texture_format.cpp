/*
 * Keeps one table row per TextureFormat and answers every per-format query by indexing that table
 * with the enum value. Each row holds the text name, the Vulkan format, the block width and height
 * in texels, the bytes per block for copies, and the kind of value the format samples as. A
 * compile-time check keeps row order equal to enum order, and out-of-range values fall back to the
 * first row. Compression and stencil are decided by enum position and a fixed list rather than by
 * table columns, and sRGB by the name's suffix.
 */
#include "vantor/gpu/texture_format.h"

#include <array>

namespace vantor::gpu {

namespace {

// One format's properties. The rows are constexpr, so every lookup reads static data and cannot
// fail.
struct FormatInfo {
  TextureFormat format;
  // Lowercase hyphenated name used in error messages; the -srgb suffix doubles as the sRGB test.
  std::string_view name;
  VkFormat vk;
  // Block width and height in texels: 1 x 1 for uncompressed and depth formats, 4 x 4 for BC, ETC2
  // and EAC, and the size given in the name for ASTC.
  std::uint8_t block_width;
  std::uint8_t block_height;
  // Bytes one block takes in a copy, such as 4 for rgba8unorm or 16 for bc7. Depth24Plus,
  // Depth24PlusStencil8 and Depth32FloatStencil8 hold 0.
  std::uint8_t copy_size;
  // The kind of texture binding that can sample the format. Stencil8 has None, so
  // takes_sample_kind refuses it for every texture binding; every depth format has Depth.
  SampleKind sample;
};

using enum TextureFormat;
using K = SampleKind;

// Rows run in enum order: uncompressed color first, then stencil and depth, then block-compressed.
// texture_format_is_compressed depends on every compressed row coming from Bc1RgbaUnorm on.
constexpr std::array<FormatInfo, TEXTURE_FORMAT_COUNT> FORMATS = {{
    {R8Unorm, "r8unorm", VK_FORMAT_R8_UNORM, 1, 1, 1, K::Float},
    {R8Snorm, "r8snorm", VK_FORMAT_R8_SNORM, 1, 1, 1, K::Float},
    {R8Uint, "r8uint", VK_FORMAT_R8_UINT, 1, 1, 1, K::Uint},
    {R8Sint, "r8sint", VK_FORMAT_R8_SINT, 1, 1, 1, K::Sint},
    {R16Uint, "r16uint", VK_FORMAT_R16_UINT, 1, 1, 2, K::Uint},
    {R16Sint, "r16sint", VK_FORMAT_R16_SINT, 1, 1, 2, K::Sint},
    {R16Float, "r16float", VK_FORMAT_R16_SFLOAT, 1, 1, 2, K::Float},
    {R16Unorm, "r16unorm", VK_FORMAT_R16_UNORM, 1, 1, 2, K::Float},
    {R16Snorm, "r16snorm", VK_FORMAT_R16_SNORM, 1, 1, 2, K::Float},
    {Rg8Unorm, "rg8unorm", VK_FORMAT_R8G8_UNORM, 1, 1, 2, K::Float},
    {Rg8Snorm, "rg8snorm", VK_FORMAT_R8G8_SNORM, 1, 1, 2, K::Float},
    {Rg8Uint, "rg8uint", VK_FORMAT_R8G8_UINT, 1, 1, 2, K::Uint},
    {Rg8Sint, "rg8sint", VK_FORMAT_R8G8_SINT, 1, 1, 2, K::Sint},
    {R32Uint, "r32uint", VK_FORMAT_R32_UINT, 1, 1, 4, K::Uint},
    {R32Sint, "r32sint", VK_FORMAT_R32_SINT, 1, 1, 4, K::Sint},
    {R32Float, "r32float", VK_FORMAT_R32_SFLOAT, 1, 1, 4, K::Float},
    {Rg16Uint, "rg16uint", VK_FORMAT_R16G16_UINT, 1, 1, 4, K::Uint},
    {Rg16Sint, "rg16sint", VK_FORMAT_R16G16_SINT, 1, 1, 4, K::Sint},
    {Rg16Float, "rg16float", VK_FORMAT_R16G16_SFLOAT, 1, 1, 4, K::Float},
    {Rg16Unorm, "rg16unorm", VK_FORMAT_R16G16_UNORM, 1, 1, 4, K::Float},
    {Rg16Snorm, "rg16snorm", VK_FORMAT_R16G16_SNORM, 1, 1, 4, K::Float},
    {Rgba8Unorm, "rgba8unorm", VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 4, K::Float},
    {Rgba8UnormSrgb, "rgba8unorm-srgb", VK_FORMAT_R8G8B8A8_SRGB, 1, 1, 4, K::Float},
    {Rgba8Snorm, "rgba8snorm", VK_FORMAT_R8G8B8A8_SNORM, 1, 1, 4, K::Float},
    {Rgba8Uint, "rgba8uint", VK_FORMAT_R8G8B8A8_UINT, 1, 1, 4, K::Uint},
    {Rgba8Sint, "rgba8sint", VK_FORMAT_R8G8B8A8_SINT, 1, 1, 4, K::Sint},
    {Bgra8Unorm, "bgra8unorm", VK_FORMAT_B8G8R8A8_UNORM, 1, 1, 4, K::Float},
    {Bgra8UnormSrgb, "bgra8unorm-srgb", VK_FORMAT_B8G8R8A8_SRGB, 1, 1, 4, K::Float},
    {Rgb9e5Ufloat, "rgb9e5ufloat", VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 1, 1, 4, K::Float},
    {Rgb10a2Uint, "rgb10a2uint", VK_FORMAT_A2B10G10R10_UINT_PACK32, 1, 1, 4, K::Uint},
    {Rgb10a2Unorm, "rgb10a2unorm", VK_FORMAT_A2B10G10R10_UNORM_PACK32, 1, 1, 4, K::Float},
    {Rg11b10Ufloat, "rg11b10ufloat", VK_FORMAT_B10G11R11_UFLOAT_PACK32, 1, 1, 4, K::Float},
    {Rg32Uint, "rg32uint", VK_FORMAT_R32G32_UINT, 1, 1, 8, K::Uint},
    {Rg32Sint, "rg32sint", VK_FORMAT_R32G32_SINT, 1, 1, 8, K::Sint},
    {Rg32Float, "rg32float", VK_FORMAT_R32G32_SFLOAT, 1, 1, 8, K::Float},
    {Rgba16Uint, "rgba16uint", VK_FORMAT_R16G16B16A16_UINT, 1, 1, 8, K::Uint},
    {Rgba16Sint, "rgba16sint", VK_FORMAT_R16G16B16A16_SINT, 1, 1, 8, K::Sint},
    {Rgba16Float, "rgba16float", VK_FORMAT_R16G16B16A16_SFLOAT, 1, 1, 8, K::Float},
    {Rgba16Unorm, "rgba16unorm", VK_FORMAT_R16G16B16A16_UNORM, 1, 1, 8, K::Float},
    {Rgba16Snorm, "rgba16snorm", VK_FORMAT_R16G16B16A16_SNORM, 1, 1, 8, K::Float},
    {Rgba32Uint, "rgba32uint", VK_FORMAT_R32G32B32A32_UINT, 1, 1, 16, K::Uint},
    {Rgba32Sint, "rgba32sint", VK_FORMAT_R32G32B32A32_SINT, 1, 1, 16, K::Sint},
    {Rgba32Float, "rgba32float", VK_FORMAT_R32G32B32A32_SFLOAT, 1, 1, 16, K::Float},
    {Stencil8, "stencil8", VK_FORMAT_S8_UINT, 1, 1, 1, K::None},
    {Depth16Unorm, "depth16unorm", VK_FORMAT_D16_UNORM, 1, 1, 2, K::Depth},
    {Depth24Plus, "depth24plus", VK_FORMAT_X8_D24_UNORM_PACK32, 1, 1, 0, K::Depth},
    {Depth24PlusStencil8, "depth24plus-stencil8", VK_FORMAT_D24_UNORM_S8_UINT, 1, 1, 0, K::Depth},
    {Depth32Float, "depth32float", VK_FORMAT_D32_SFLOAT, 1, 1, 4, K::Depth},
    {Depth32FloatStencil8, "depth32float-stencil8", VK_FORMAT_D32_SFLOAT_S8_UINT, 1, 1, 0, K::Depth},
    {Bc1RgbaUnorm, "bc1-rgba-unorm", VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 4, 4, 8, K::Float},
    {Bc1RgbaUnormSrgb, "bc1-rgba-unorm-srgb", VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 4, 4, 8, K::Float},
    {Bc2RgbaUnorm, "bc2-rgba-unorm", VK_FORMAT_BC2_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Bc2RgbaUnormSrgb, "bc2-rgba-unorm-srgb", VK_FORMAT_BC2_SRGB_BLOCK, 4, 4, 16, K::Float},
    {Bc3RgbaUnorm, "bc3-rgba-unorm", VK_FORMAT_BC3_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Bc3RgbaUnormSrgb, "bc3-rgba-unorm-srgb", VK_FORMAT_BC3_SRGB_BLOCK, 4, 4, 16, K::Float},
    {Bc4RUnorm, "bc4-r-unorm", VK_FORMAT_BC4_UNORM_BLOCK, 4, 4, 8, K::Float},
    {Bc4RSnorm, "bc4-r-snorm", VK_FORMAT_BC4_SNORM_BLOCK, 4, 4, 8, K::Float},
    {Bc5RgUnorm, "bc5-rg-unorm", VK_FORMAT_BC5_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Bc5RgSnorm, "bc5-rg-snorm", VK_FORMAT_BC5_SNORM_BLOCK, 4, 4, 16, K::Float},
    {Bc6hRgbUfloat, "bc6h-rgb-ufloat", VK_FORMAT_BC6H_UFLOAT_BLOCK, 4, 4, 16, K::Float},
    {Bc6hRgbFloat, "bc6h-rgb-float", VK_FORMAT_BC6H_SFLOAT_BLOCK, 4, 4, 16, K::Float},
    {Bc7RgbaUnorm, "bc7-rgba-unorm", VK_FORMAT_BC7_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Bc7RgbaUnormSrgb, "bc7-rgba-unorm-srgb", VK_FORMAT_BC7_SRGB_BLOCK, 4, 4, 16, K::Float},
    {Etc2Rgb8Unorm, "etc2-rgb8unorm", VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, 4, 4, 8, K::Float},
    {Etc2Rgb8UnormSrgb, "etc2-rgb8unorm-srgb", VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, 4, 4, 8, K::Float},
    {Etc2Rgb8a1Unorm, "etc2-rgb8a1unorm", VK_FORMAT_ETC2_R8G8B8A1_UNORM_BLOCK, 4, 4, 8, K::Float},
    {Etc2Rgb8a1UnormSrgb, "etc2-rgb8a1unorm-srgb", VK_FORMAT_ETC2_R8G8B8A1_SRGB_BLOCK, 4, 4, 8, K::Float},
    {Etc2Rgba8Unorm, "etc2-rgba8unorm", VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Etc2Rgba8UnormSrgb, "etc2-rgba8unorm-srgb", VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK, 4, 4, 16, K::Float},
    {EacR11Unorm, "eac-r11unorm", VK_FORMAT_EAC_R11_UNORM_BLOCK, 4, 4, 8, K::Float},
    {EacR11Snorm, "eac-r11snorm", VK_FORMAT_EAC_R11_SNORM_BLOCK, 4, 4, 8, K::Float},
    {EacRg11Unorm, "eac-rg11unorm", VK_FORMAT_EAC_R11G11_UNORM_BLOCK, 4, 4, 16, K::Float},
    {EacRg11Snorm, "eac-rg11snorm", VK_FORMAT_EAC_R11G11_SNORM_BLOCK, 4, 4, 16, K::Float},
    {Astc4x4Unorm, "astc-4x4-unorm", VK_FORMAT_ASTC_4x4_UNORM_BLOCK, 4, 4, 16, K::Float},
    {Astc4x4UnormSrgb, "astc-4x4-unorm-srgb", VK_FORMAT_ASTC_4x4_SRGB_BLOCK, 4, 4, 16, K::Float},
    {Astc5x4Unorm, "astc-5x4-unorm", VK_FORMAT_ASTC_5x4_UNORM_BLOCK, 5, 4, 16, K::Float},
    {Astc5x4UnormSrgb, "astc-5x4-unorm-srgb", VK_FORMAT_ASTC_5x4_SRGB_BLOCK, 5, 4, 16, K::Float},
    {Astc5x5Unorm, "astc-5x5-unorm", VK_FORMAT_ASTC_5x5_UNORM_BLOCK, 5, 5, 16, K::Float},
    {Astc5x5UnormSrgb, "astc-5x5-unorm-srgb", VK_FORMAT_ASTC_5x5_SRGB_BLOCK, 5, 5, 16, K::Float},
    {Astc6x5Unorm, "astc-6x5-unorm", VK_FORMAT_ASTC_6x5_UNORM_BLOCK, 6, 5, 16, K::Float},
    {Astc6x5UnormSrgb, "astc-6x5-unorm-srgb", VK_FORMAT_ASTC_6x5_SRGB_BLOCK, 6, 5, 16, K::Float},
    {Astc6x6Unorm, "astc-6x6-unorm", VK_FORMAT_ASTC_6x6_UNORM_BLOCK, 6, 6, 16, K::Float},
    {Astc6x6UnormSrgb, "astc-6x6-unorm-srgb", VK_FORMAT_ASTC_6x6_SRGB_BLOCK, 6, 6, 16, K::Float},
    {Astc8x5Unorm, "astc-8x5-unorm", VK_FORMAT_ASTC_8x5_UNORM_BLOCK, 8, 5, 16, K::Float},
    {Astc8x5UnormSrgb, "astc-8x5-unorm-srgb", VK_FORMAT_ASTC_8x5_SRGB_BLOCK, 8, 5, 16, K::Float},
    {Astc8x6Unorm, "astc-8x6-unorm", VK_FORMAT_ASTC_8x6_UNORM_BLOCK, 8, 6, 16, K::Float},
    {Astc8x6UnormSrgb, "astc-8x6-unorm-srgb", VK_FORMAT_ASTC_8x6_SRGB_BLOCK, 8, 6, 16, K::Float},
    {Astc8x8Unorm, "astc-8x8-unorm", VK_FORMAT_ASTC_8x8_UNORM_BLOCK, 8, 8, 16, K::Float},
    {Astc8x8UnormSrgb, "astc-8x8-unorm-srgb", VK_FORMAT_ASTC_8x8_SRGB_BLOCK, 8, 8, 16, K::Float},
    {Astc10x5Unorm, "astc-10x5-unorm", VK_FORMAT_ASTC_10x5_UNORM_BLOCK, 10, 5, 16, K::Float},
    {Astc10x5UnormSrgb, "astc-10x5-unorm-srgb", VK_FORMAT_ASTC_10x5_SRGB_BLOCK, 10, 5, 16, K::Float},
    {Astc10x6Unorm, "astc-10x6-unorm", VK_FORMAT_ASTC_10x6_UNORM_BLOCK, 10, 6, 16, K::Float},
    {Astc10x6UnormSrgb, "astc-10x6-unorm-srgb", VK_FORMAT_ASTC_10x6_SRGB_BLOCK, 10, 6, 16, K::Float},
    {Astc10x8Unorm, "astc-10x8-unorm", VK_FORMAT_ASTC_10x8_UNORM_BLOCK, 10, 8, 16, K::Float},
    {Astc10x8UnormSrgb, "astc-10x8-unorm-srgb", VK_FORMAT_ASTC_10x8_SRGB_BLOCK, 10, 8, 16, K::Float},
    {Astc10x10Unorm, "astc-10x10-unorm", VK_FORMAT_ASTC_10x10_UNORM_BLOCK, 10, 10, 16, K::Float},
    {Astc10x10UnormSrgb, "astc-10x10-unorm-srgb", VK_FORMAT_ASTC_10x10_SRGB_BLOCK, 10, 10, 16, K::Float},
    {Astc12x10Unorm, "astc-12x10-unorm", VK_FORMAT_ASTC_12x10_UNORM_BLOCK, 12, 10, 16, K::Float},
    {Astc12x10UnormSrgb, "astc-12x10-unorm-srgb", VK_FORMAT_ASTC_12x10_SRGB_BLOCK, 12, 10, 16, K::Float},
    {Astc12x12Unorm, "astc-12x12-unorm", VK_FORMAT_ASTC_12x12_UNORM_BLOCK, 12, 12, 16, K::Float},
    {Astc12x12UnormSrgb, "astc-12x12-unorm-srgb", VK_FORMAT_ASTC_12x12_SRGB_BLOCK, 12, 12, 16, K::Float},
}};

// The table is indexed by the enumeration: every row must sit at its own member's place.
consteval bool table_in_order() {
  for (std::size_t i = 0; i < FORMATS.size(); ++i) {
    if (static_cast<std::size_t>(FORMATS[i].format) != i) return false;
  }
  return true;
}
// A missing row also fails: the value-initialized rows at the end of the array carry format value
// 0, which matches only index 0.
static_assert(table_in_order(), "FORMATS rows must follow the TextureFormat order");

// An out-of-range value, such as an integer at or past the row count cast to the enum, gets row 0,
// r8unorm, instead of reading past the array.
const FormatInfo& info(TextureFormat format) noexcept {
  auto i = static_cast<std::size_t>(format);
  return FORMATS[i < FORMATS.size() ? i : 0];
}

}  // namespace

std::string_view texture_format_name(TextureFormat format) noexcept { return info(format).name; }

VkFormat texture_format_vk(TextureFormat format) noexcept { return info(format).vk; }

// Astc10x5Unorm gives {10, 5}, and Rgba8Unorm gives {1, 1}.
BlockSize texture_format_block_size(TextureFormat format) noexcept {
  return {info(format).block_width, info(format).block_height};
}

// Returns 0 for Depth24Plus, Depth24PlusStencil8 and Depth32FloatStencil8.
std::uint32_t texture_format_block_copy_size(TextureFormat format) noexcept {
  return info(format).copy_size;
}

SampleKind texture_format_sample_kind(TextureFormat format) noexcept { return info(format).sample; }

// Relies on enum order: Depth32FloatStencil8 sits just before Bc1RgbaUnorm and is not compressed,
// and every later member is. A value past the last member is compared rather than looked up, so it
// also counts as compressed.
bool texture_format_is_compressed(TextureFormat format) noexcept {
  return format >= Bc1RgbaUnorm;
}

// rgba8unorm-srgb and bc7-rgba-unorm-srgb match; rgba8unorm does not.
bool texture_format_is_srgb(TextureFormat format) noexcept {
  return info(format).name.ends_with("-srgb");
}

// Every depth format, including the two with stencil, has sample kind Depth. Stencil8 has None, so
// it reports no depth.
bool texture_format_has_depth(TextureFormat format) noexcept {
  return info(format).sample == K::Depth;
}

// A fixed list, because no table column records stencil. vk_image_usage and Texture::create
// combine it with texture_format_has_depth.
bool texture_format_has_stencil(TextureFormat format) noexcept {
  return format == Stencil8 || format == Depth24PlusStencil8 || format == Depth32FloatStencil8;
}

}  // namespace vantor::gpu
