/*
 * Answers questions about image formats from one table, indexed by the format's numeric value,
 * holding each format's name, bits per pixel, bytes per 4 x 4 block and GPU format. info() picks
 * the table row, one of three extra rows for the formats numbered past the table, or an empty row.
 * The name, size, byte-count and GPU lookups all read through info(). The sRGB, integer and block
 * tests use fixed number lists that match the table's rows. The GPU name list is indexed by
 * GpuTextureFormat's value, and file-type names and extensions come from plain switches.
 */
#include "vantor/texture/image_format.h"

#include <array>

namespace vantor::texture {
namespace {

using G = GpuTextureFormat;
// Marks rows with no GPU format; image_format_to_texture_format turns it into an
// unsupported_format error.
constexpr int NO_GPU = -1;

// A sized format has exactly one of bits and block nonzero. Both are zero for UNKNOWN, UNSIZED_119
// and the empty row, which therefore size to 0 bytes.
struct FormatInfo {
  std::string_view name;
  std::uint8_t bits;   // bits per pixel, 0 for block formats
  std::uint8_t block;  // bytes per 4 x 4 block, 0 for pixel formats
  int gpu;             // GpuTextureFormat or NO_GPU
};

// Stores the enum as an int so that NO_GPU can share the field.
constexpr int g(G f) { return static_cast<int>(f); }

// Indexed by DXGI number 0 to 119.
constexpr std::array<FormatInfo, 120> FORMATS = {{
    {"UNKNOWN", 0, 0, NO_GPU},
    {"R32G32B32A32_TYPELESS", 128, 0, g(G::Rgba32Uint)},
    {"R32G32B32A32_FLOAT", 128, 0, g(G::Rgba32Float)},
    {"R32G32B32A32_UINT", 128, 0, g(G::Rgba32Uint)},
    {"R32G32B32A32_SINT", 128, 0, g(G::Rgba32Sint)},
    {"R32G32B32_TYPELESS", 96, 0, NO_GPU},
    {"R32G32B32_FLOAT", 96, 0, NO_GPU},
    {"R32G32B32_UINT", 96, 0, NO_GPU},
    {"R32G32B32_SINT", 96, 0, NO_GPU},
    {"R16G16B16A16_TYPELESS", 64, 0, g(G::Rgba16Unorm)},
    {"R16G16B16A16_FLOAT", 64, 0, g(G::Rgba16Float)},
    {"R16G16B16A16_UNORM", 64, 0, g(G::Rgba16Unorm)},
    {"R16G16B16A16_UINT", 64, 0, g(G::Rgba16Uint)},
    {"R16G16B16A16_SNORM", 64, 0, g(G::Rgba16Snorm)},
    {"R16G16B16A16_SINT", 64, 0, g(G::Rgba16Sint)},
    {"R32G32_TYPELESS", 64, 0, g(G::Rg32Uint)},
    {"R32G32_FLOAT", 64, 0, g(G::Rg32Float)},
    {"R32G32_UINT", 64, 0, g(G::Rg32Uint)},
    {"R32G32_SINT", 64, 0, g(G::Rg32Sint)},
    {"R32G8X24_TYPELESS", 64, 0, NO_GPU},
    {"D32_FLOAT_S8X24_UINT", 64, 0, NO_GPU},
    {"R32_FLOAT_X8X24_TYPELESS", 64, 0, NO_GPU},
    {"X32_TYPELESS_G8X24_UINT", 64, 0, NO_GPU},
    {"R10G10B10A2_TYPELESS", 32, 0, g(G::Rgb10a2Unorm)},
    {"R10G10B10A2_UNORM", 32, 0, g(G::Rgb10a2Unorm)},
    {"R10G10B10A2_UINT", 32, 0, NO_GPU},
    {"R11G11B10_FLOAT", 32, 0, g(G::Rg11b10Ufloat)},
    {"R8G8B8A8_TYPELESS", 32, 0, g(G::Rgba8Unorm)},
    {"R8G8B8A8_UNORM", 32, 0, g(G::Rgba8Unorm)},
    {"R8G8B8A8_UNORM_SRGB", 32, 0, g(G::Rgba8UnormSrgb)},
    {"R8G8B8A8_UINT", 32, 0, g(G::Rgba8Uint)},
    {"R8G8B8A8_SNORM", 32, 0, g(G::Rgba8Snorm)},
    {"R8G8B8A8_SINT", 32, 0, g(G::Rgba8Sint)},
    {"R16G16_TYPELESS", 32, 0, g(G::Rg16Unorm)},
    {"R16G16_FLOAT", 32, 0, g(G::Rg16Float)},
    {"R16G16_UNORM", 32, 0, g(G::Rg16Unorm)},
    {"R16G16_UINT", 32, 0, g(G::Rg16Uint)},
    {"R16G16_SNORM", 32, 0, g(G::Rg16Snorm)},
    {"R16G16_SINT", 32, 0, g(G::Rg16Sint)},
    {"R32_TYPELESS", 32, 0, g(G::R32Uint)},
    {"D32_FLOAT", 32, 0, g(G::Depth32Float)},
    {"R32_FLOAT", 32, 0, g(G::R32Float)},
    {"R32_UINT", 32, 0, g(G::R32Uint)},
    {"R32_SINT", 32, 0, g(G::R32Sint)},
    {"R24G8_TYPELESS", 32, 0, NO_GPU},
    {"D24_UNORM_S8_UINT", 32, 0, g(G::Depth24PlusStencil8)},
    {"R24_UNORM_X8_TYPELESS", 32, 0, NO_GPU},
    {"X24_TYPELESS_G8_UINT", 32, 0, NO_GPU},
    {"R8G8_TYPELESS", 16, 0, g(G::Rg8Unorm)},
    {"R8G8_UNORM", 16, 0, g(G::Rg8Unorm)},
    {"R8G8_UINT", 16, 0, g(G::Rg8Uint)},
    {"R8G8_SNORM", 16, 0, g(G::Rg8Snorm)},
    {"R8G8_SINT", 16, 0, g(G::Rg8Sint)},
    {"R16_TYPELESS", 16, 0, g(G::R16Unorm)},
    {"R16_FLOAT", 16, 0, g(G::R16Float)},
    {"D16_UNORM", 16, 0, g(G::Depth16Unorm)},
    {"R16_UNORM", 16, 0, g(G::R16Unorm)},
    {"R16_UINT", 16, 0, g(G::R16Uint)},
    {"R16_SNORM", 16, 0, g(G::R16Snorm)},
    {"R16_SINT", 16, 0, g(G::R16Sint)},
    {"R8_TYPELESS", 8, 0, g(G::R8Unorm)},
    {"R8_UNORM", 8, 0, g(G::R8Unorm)},
    {"R8_UINT", 8, 0, g(G::R8Uint)},
    {"R8_SNORM", 8, 0, g(G::R8Snorm)},
    {"R8_SINT", 8, 0, g(G::R8Sint)},
    {"A8_UNORM", 8, 0, NO_GPU},
    {"R1_UNORM", 1, 0, NO_GPU},
    {"R9G9B9E5_SHAREDEXP", 32, 0, g(G::Rgb9e5Ufloat)},
    {"R8G8_B8G8_UNORM", 32, 0, NO_GPU},
    {"G8R8_G8B8_UNORM", 32, 0, NO_GPU},
    {"BC1_TYPELESS", 0, 8, g(G::Bc1RgbaUnorm)},
    {"BC1_UNORM", 0, 8, g(G::Bc1RgbaUnorm)},
    {"BC1_UNORM_SRGB", 0, 8, g(G::Bc1RgbaUnormSrgb)},
    {"BC2_TYPELESS", 0, 16, g(G::Bc2RgbaUnorm)},
    {"BC2_UNORM", 0, 16, g(G::Bc2RgbaUnorm)},
    {"BC2_UNORM_SRGB", 0, 16, g(G::Bc2RgbaUnormSrgb)},
    {"BC3_TYPELESS", 0, 16, g(G::Bc3RgbaUnorm)},
    {"BC3_UNORM", 0, 16, g(G::Bc3RgbaUnorm)},
    {"BC3_UNORM_SRGB", 0, 16, g(G::Bc3RgbaUnormSrgb)},
    {"BC4_TYPELESS", 0, 8, g(G::Bc4RUnorm)},
    {"BC4_UNORM", 0, 8, g(G::Bc4RUnorm)},
    {"BC4_SNORM", 0, 8, g(G::Bc4RSnorm)},
    {"BC5_TYPELESS", 0, 16, g(G::Bc5RgUnorm)},
    {"BC5_UNORM", 0, 16, g(G::Bc5RgUnorm)},
    {"BC5_SNORM", 0, 16, g(G::Bc5RgSnorm)},
    {"B5G6R5_UNORM", 16, 0, NO_GPU},
    {"B5G5R5A1_UNORM", 16, 0, NO_GPU},
    {"B8G8R8A8_UNORM", 32, 0, g(G::Bgra8Unorm)},
    {"B8G8R8X8_UNORM", 32, 0, NO_GPU},
    {"R10G10B10_XR_BIAS_A2_UNORM", 32, 0, NO_GPU},
    {"B8G8R8A8_TYPELESS", 32, 0, g(G::Bgra8Unorm)},
    {"B8G8R8A8_UNORM_SRGB", 32, 0, g(G::Bgra8UnormSrgb)},
    {"B8G8R8X8_TYPELESS", 32, 0, NO_GPU},
    {"B8G8R8X8_UNORM_SRGB", 32, 0, NO_GPU},
    {"BC6H_TYPELESS", 0, 16, g(G::Bc6hRgbUfloat)},
    {"BC6H_UF16", 0, 16, g(G::Bc6hRgbUfloat)},
    {"BC6H_SF16", 0, 16, g(G::Bc6hRgbFloat)},
    {"BC7_TYPELESS", 0, 16, g(G::Bc7RgbaUnorm)},
    {"BC7_UNORM", 0, 16, g(G::Bc7RgbaUnorm)},
    {"BC7_UNORM_SRGB", 0, 16, g(G::Bc7RgbaUnormSrgb)},
    {"AYUV", 32, 0, NO_GPU},
    {"Y410", 32, 0, NO_GPU},
    {"Y416", 64, 0, NO_GPU},
    {"NV12", 12, 0, NO_GPU},
    {"P010", 24, 0, NO_GPU},
    {"P016", 24, 0, NO_GPU},
    {"420_OPAQUE", 12, 0, NO_GPU},
    {"YUY2", 32, 0, NO_GPU},
    {"Y210", 64, 0, NO_GPU},
    {"Y216", 64, 0, NO_GPU},
    {"NV11", 12, 0, NO_GPU},
    {"AI44", 8, 0, NO_GPU},
    {"IA44", 8, 0, NO_GPU},
    {"P8", 8, 0, NO_GPU},
    {"A8P8", 16, 0, NO_GPU},
    {"B4G4R4A4_UNORM", 16, 0, NO_GPU},
    {"P208", 16, 0, NO_GPU},
    {"V208", 16, 0, NO_GPU},
    {"V408", 24, 0, NO_GPU},
    {"UNSIZED_119", 0, 0, NO_GPU},
}};

// Formats numbered past the table's end get their rows here, through info().
constexpr FormatInfo R8G8B8_INFO{"R8G8B8", 24, 0, NO_GPU};
constexpr FormatInfo B8G8R8_INFO{"B8G8R8", 24, 0, NO_GPU};
constexpr FormatInfo A8R8G8B8_INFO{"A8R8G8B8", 32, 0, NO_GPU};
// The row for any value with no entry: an empty name, zero size and no GPU format.
constexpr FormatInfo OUTSIDE{"", 0, 0, NO_GPU};

// Pins four rows to their indices, so inserting or dropping a row fails to compile.
static_assert(FORMATS[28].name == "R8G8B8A8_UNORM" && FORMATS[71].name == "BC1_UNORM" &&
              FORMATS[99].name == "BC7_UNORM_SRGB" && FORMATS[115].name == "B4G4R4A4_UNORM");

// Values below 120 index FORMATS directly; for example, 28 yields R8G8B8A8_UNORM.
constexpr const FormatInfo& info(ImageFormat format) {
  const auto n = static_cast<std::uint32_t>(format);
  if (n < FORMATS.size()) return FORMATS[n];
  switch (format) {
    case ImageFormat::R8G8B8: return R8G8B8_INFO;
    case ImageFormat::B8G8R8: return B8G8R8_INFO;
    case ImageFormat::A8R8G8B8: return A8R8G8B8_INFO;
    default: return OUTSIDE;
  }
}

// The order must follow GpuTextureFormat's numbering, since the enum's value is the index.
constexpr std::array<std::string_view, 59> GPU_NAMES = {
    "r8unorm", "r8snorm", "r8uint", "r8sint",
    "r16unorm", "r16snorm", "r16uint", "r16sint", "r16float",
    "rg8unorm", "rg8snorm", "rg8uint", "rg8sint",
    "r32uint", "r32sint", "r32float",
    "rg16unorm", "rg16snorm", "rg16uint", "rg16sint", "rg16float",
    "rgba8unorm", "rgba8unorm-srgb", "rgba8snorm", "rgba8uint", "rgba8sint",
    "bgra8unorm", "bgra8unorm-srgb",
    "rgb9e5ufloat", "rgb10a2unorm", "rg11b10ufloat",
    "rg32uint", "rg32sint", "rg32float",
    "rgba16unorm", "rgba16snorm", "rgba16uint", "rgba16sint", "rgba16float",
    "rgba32uint", "rgba32sint", "rgba32float",
    "depth16unorm", "depth24plus-stencil8", "depth32float",
    "bc1-rgba-unorm", "bc1-rgba-unorm-srgb", "bc2-rgba-unorm", "bc2-rgba-unorm-srgb",
    "bc3-rgba-unorm", "bc3-rgba-unorm-srgb",
    "bc4-r-unorm", "bc4-r-snorm", "bc5-rg-unorm", "bc5-rg-snorm", "bc6h-rgb-ufloat",
    "bc6h-rgb-float", "bc7-rgba-unorm", "bc7-rgba-unorm-srgb",
};
// Checks only the count against the last enumerator, not the order.
static_assert(GPU_NAMES.size() == static_cast<std::size_t>(G::Bc7RgbaUnormSrgb) + 1);

}  // namespace

std::string_view gpu_texture_format_name(GpuTextureFormat format) noexcept {
  const auto n = static_cast<std::size_t>(format);
  // Out-of-range values yield an empty name.
  return n < GPU_NAMES.size() ? GPU_NAMES[n] : std::string_view{};
}

// Unknown values give the empty name of OUTSIDE.
std::string_view image_format_name(ImageFormat format) noexcept { return info(format).name; }

bool is_srgb(ImageFormat format) noexcept {
  switch (static_cast<std::uint32_t>(format)) {
    // These are the table rows whose names end in _SRGB: 29 is R8G8B8A8, 72, 75 and 78 are BC1 to
    // BC3, 91 and 93 are B8G8R8A8 and B8G8R8X8, and 99 is BC7.
    case 29: case 72: case 75: case 78: case 91: case 93: case 99: return true;
    default: return false;
  }
}

bool is_integer(ImageFormat format) noexcept {
  switch (static_cast<std::uint32_t>(format)) {
    // These are the rows with UINT or SINT in their names, including the depth-stencil rows 20,
    // 22, 45 and 47; SNORM rows are not listed.
    case 3: case 4: case 7: case 8: case 12: case 14: case 17: case 18: case 20: case 22:
    case 25: case 30: case 32: case 36: case 38: case 42: case 43: case 45: case 47: case 50:
    case 52: case 57: case 59: case 62: case 64:
      return true;
    default:
      return false;
  }
}

bool is_block_compressed(ImageFormat format) noexcept {
  const auto n = static_cast<std::uint32_t>(format);
  // BC1 to BC5 (70 to 84) and BC6H and BC7 (94 to 99), which are exactly the rows with a nonzero
  // block size.
  return (n >= 70 && n <= 84) || (n >= 94 && n <= 99);
}

std::uint32_t bits_per_pixel(ImageFormat format) noexcept { return info(format).bits; }
// Gives 0 for pixel formats and for any format outside the table.
std::uint32_t bytes_per_block(ImageFormat format) noexcept { return info(format).block; }

std::uint64_t image_byte_size_u64(ImageFormat format, std::uint32_t width,
                                  std::uint32_t height) noexcept {
  const FormatInfo& f = info(format);
  // Block formats round each side up to whole 4 x 4 blocks. BC1 at 10 x 10 needs 3 x 3 blocks of 8
  // bytes, which is 72 bytes; a 1 x 1 BC7 image still takes one 16-byte block.
  if (f.block != 0) {
    const std::uint64_t across = (std::uint64_t{width} + 3) / 4;
    const std::uint64_t down = (std::uint64_t{height} + 3) / 4;
    return across * f.block * down;
  }
  // Each row rounds up to whole bytes: R1_UNORM 10 pixels wide takes 2 bytes per row, and NV12 at
  // 12 bits and 3 pixels wide takes 5.
  const std::uint64_t row = (std::uint64_t{width} * f.bits + 7) / 8;
  return row * height;
}

std::uint32_t image_byte_size(ImageFormat format, std::uint32_t width, std::uint32_t height) noexcept {
  // Keeps only the low 32 bits of the exact count.
  return static_cast<std::uint32_t>(image_byte_size_u64(format, width, height));
}

TextureResult<GpuTextureFormat> image_format_to_texture_format(ImageFormat format) {
  // TYPELESS rows map to a concrete GPU format, for example R8G8B8A8_TYPELESS to Rgba8Unorm; rows
  // with no GPU entry fail.
  const int gpu = info(format).gpu;
  if (gpu == NO_GPU) return fail(TextureError::unsupported_format(format));
  return static_cast<GpuTextureFormat>(gpu);
}

std::string_view image_file_type_text(ImageFileType type) noexcept {
  switch (type) {
    case ImageFileType::Dds: return "Dds";
    case ImageFileType::Png: return "Png";
    case ImageFileType::Tiff: return "Tiff";
    case ImageFileType::Tga: return "Tga";
    case ImageFileType::Pvr: return "Pvr";
  }
  // Reached only for a value outside the listed enumerators, which gets an empty name.
  return {};
}

std::string_view image_file_type_extension(ImageFileType type) noexcept {
  switch (type) {
    case ImageFileType::Dds: return "dds";
    case ImageFileType::Png: return "png";
    case ImageFileType::Tiff: return "tiff";
    case ImageFileType::Tga: return "tga";
    case ImageFileType::Pvr: return "pvr";
  }
  // An unlisted value gets the same empty result.
  return {};
}

}  // namespace vantor::texture
