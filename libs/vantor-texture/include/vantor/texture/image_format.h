#pragma once
// Pixel formats of the image record, their size classes and the GPU texture formats they map
// to, and the file types images are exported as.
//
// `ImageFormat` numbers 0 to 115 are the DXGI_FORMAT numbers; 116 to 119 continue without
// DXGI's gaps; 1024 to 1026 are this program's own three-byte and alpha-first formats. A value
// outside that list (from a damaged file) has no size and no GPU format: every function here
// accepts any 32-bit value without reading out of bounds.
// Limits: byte sizes are unsigned 32-bit as the record defines them; `image_byte_size_u64`
// gives the exact 64-bit size for callers that must not wrap.

#include <cstdint>
#include <string_view>

#include "vantor/texture/texture_error.h"

namespace vantor::texture {

enum class ImageFormat : std::uint32_t {
  UNKNOWN = 0,
  R32G32B32A32_TYPELESS = 1,
  R32G32B32A32_FLOAT = 2,
  R32G32B32A32_UINT = 3,
  R32G32B32A32_SINT = 4,
  R32G32B32_TYPELESS = 5,
  R32G32B32_FLOAT = 6,
  R32G32B32_UINT = 7,
  R32G32B32_SINT = 8,
  R16G16B16A16_TYPELESS = 9,
  R16G16B16A16_FLOAT = 10,
  R16G16B16A16_UNORM = 11,
  R16G16B16A16_UINT = 12,
  R16G16B16A16_SNORM = 13,
  R16G16B16A16_SINT = 14,
  R32G32_TYPELESS = 15,
  R32G32_FLOAT = 16,
  R32G32_UINT = 17,
  R32G32_SINT = 18,
  R32G8X24_TYPELESS = 19,
  D32_FLOAT_S8X24_UINT = 20,
  R32_FLOAT_X8X24_TYPELESS = 21,
  X32_TYPELESS_G8X24_UINT = 22,
  R10G10B10A2_TYPELESS = 23,
  R10G10B10A2_UNORM = 24,
  R10G10B10A2_UINT = 25,
  R11G11B10_FLOAT = 26,
  R8G8B8A8_TYPELESS = 27,
  R8G8B8A8_UNORM = 28,
  R8G8B8A8_UNORM_SRGB = 29,
  R8G8B8A8_UINT = 30,
  R8G8B8A8_SNORM = 31,
  R8G8B8A8_SINT = 32,
  R16G16_TYPELESS = 33,
  R16G16_FLOAT = 34,
  R16G16_UNORM = 35,
  R16G16_UINT = 36,
  R16G16_SNORM = 37,
  R16G16_SINT = 38,
  R32_TYPELESS = 39,
  D32_FLOAT = 40,
  R32_FLOAT = 41,
  R32_UINT = 42,
  R32_SINT = 43,
  R24G8_TYPELESS = 44,
  D24_UNORM_S8_UINT = 45,
  R24_UNORM_X8_TYPELESS = 46,
  X24_TYPELESS_G8_UINT = 47,
  R8G8_TYPELESS = 48,
  R8G8_UNORM = 49,
  R8G8_UINT = 50,
  R8G8_SNORM = 51,
  R8G8_SINT = 52,
  R16_TYPELESS = 53,
  R16_FLOAT = 54,
  D16_UNORM = 55,
  R16_UNORM = 56,
  R16_UINT = 57,
  R16_SNORM = 58,
  R16_SINT = 59,
  R8_TYPELESS = 60,
  R8_UNORM = 61,
  R8_UINT = 62,
  R8_SNORM = 63,
  R8_SINT = 64,
  A8_UNORM = 65,
  R1_UNORM = 66,
  R9G9B9E5_SHAREDEXP = 67,
  R8G8_B8G8_UNORM = 68,
  G8R8_G8B8_UNORM = 69,
  BC1_TYPELESS = 70,
  BC1_UNORM = 71,
  BC1_UNORM_SRGB = 72,
  BC2_TYPELESS = 73,
  BC2_UNORM = 74,
  BC2_UNORM_SRGB = 75,
  BC3_TYPELESS = 76,
  BC3_UNORM = 77,
  BC3_UNORM_SRGB = 78,
  BC4_TYPELESS = 79,
  BC4_UNORM = 80,
  BC4_SNORM = 81,
  BC5_TYPELESS = 82,
  BC5_UNORM = 83,
  BC5_SNORM = 84,
  B5G6R5_UNORM = 85,
  B5G5R5A1_UNORM = 86,
  B8G8R8A8_UNORM = 87,
  B8G8R8X8_UNORM = 88,
  R10G10B10_XR_BIAS_A2_UNORM = 89,
  B8G8R8A8_TYPELESS = 90,
  B8G8R8A8_UNORM_SRGB = 91,
  B8G8R8X8_TYPELESS = 92,
  B8G8R8X8_UNORM_SRGB = 93,
  BC6H_TYPELESS = 94,
  BC6H_UF16 = 95,
  BC6H_SF16 = 96,
  BC7_TYPELESS = 97,
  BC7_UNORM = 98,
  BC7_UNORM_SRGB = 99,
  AYUV = 100,
  Y410 = 101,
  Y416 = 102,
  NV12 = 103,
  P010 = 104,
  P016 = 105,
  OPAQUE_420 = 106,  // DXGI's 420_OPAQUE (a name may not start with a digit)
  YUY2 = 107,
  Y210 = 108,
  Y216 = 109,
  NV11 = 110,
  AI44 = 111,
  IA44 = 112,
  P8 = 113,
  A8P8 = 114,
  B4G4R4A4_UNORM = 115,
  P208 = 116,
  V208 = 117,
  V408 = 118,
  UNSIZED_119 = 119,  // has no pixel size and no GPU texture format
  R8G8B8 = 1024,      // three bytes a pixel, red first
  B8G8R8 = 1025,      // three bytes a pixel, blue first
  A8R8G8B8 = 1026,    // four bytes a pixel, alpha first
};

// The GPU texture formats that image formats map to; each member is a WebGPU format name
// (`gpu_texture_format_name` gives the text, e.g. "rgba8unorm-srgb").
enum class GpuTextureFormat : std::uint8_t {
  R8Unorm, R8Snorm, R8Uint, R8Sint,
  R16Unorm, R16Snorm, R16Uint, R16Sint, R16Float,
  Rg8Unorm, Rg8Snorm, Rg8Uint, Rg8Sint,
  R32Uint, R32Sint, R32Float,
  Rg16Unorm, Rg16Snorm, Rg16Uint, Rg16Sint, Rg16Float,
  Rgba8Unorm, Rgba8UnormSrgb, Rgba8Snorm, Rgba8Uint, Rgba8Sint,
  Bgra8Unorm, Bgra8UnormSrgb,
  Rgb9e5Ufloat, Rgb10a2Unorm, Rg11b10Ufloat,
  Rg32Uint, Rg32Sint, Rg32Float,
  Rgba16Unorm, Rgba16Snorm, Rgba16Uint, Rgba16Sint, Rgba16Float,
  Rgba32Uint, Rgba32Sint, Rgba32Float,
  Depth16Unorm, Depth24PlusStencil8, Depth32Float,
  Bc1RgbaUnorm, Bc1RgbaUnormSrgb, Bc2RgbaUnorm, Bc2RgbaUnormSrgb, Bc3RgbaUnorm, Bc3RgbaUnormSrgb,
  Bc4RUnorm, Bc4RSnorm, Bc5RgUnorm, Bc5RgSnorm, Bc6hRgbUfloat, Bc6hRgbFloat, Bc7RgbaUnorm,
  Bc7RgbaUnormSrgb,
};

// The WebGPU name of a GPU texture format ("bc1-rgba-unorm").
std::string_view gpu_texture_format_name(GpuTextureFormat format) noexcept;

// The format's name without the DXGI prefix ("R8G8B8A8_UNORM"), or "" for a value outside the list.
std::string_view image_format_name(ImageFormat format) noexcept;

// The image formats (sRGB, integer, block-compressed sets of the record).
bool is_srgb(ImageFormat format) noexcept;
bool is_integer(ImageFormat format) noexcept;
bool is_block_compressed(ImageFormat format) noexcept;

// Bits per pixel of a non-block format (0 for UNKNOWN, 119, block formats and unknown values).
std::uint32_t bits_per_pixel(ImageFormat format) noexcept;
// Bytes per 4 x 4 block of a block-compressed format (8 or 16), 0 for any other format.
std::uint32_t bytes_per_block(ImageFormat format) noexcept;

// Exact byte count of one mip level at `width` x `height`, in 64 bits (never wraps).
std::uint64_t image_byte_size_u64(ImageFormat format, std::uint32_t width, std::uint32_t height) noexcept;
// Byte count of one mip level as the record defines it: the low 32 bits of the exact count.
std::uint32_t image_byte_size(ImageFormat format, std::uint32_t width, std::uint32_t height) noexcept;

// The GPU texture format of `format`, or UnsupportedFormat carrying `format` when it has none.
TextureResult<GpuTextureFormat> image_format_to_texture_format(ImageFormat format);

// The file types images are exported as.
enum class ImageFileType : std::uint8_t { Dds = 0, Png = 1, Tiff = 2, Tga = 3, Pvr = 4 };

// The settings-file text of a file type ("Dds", "Png", "Tiff", "Tga", "Pvr").
std::string_view image_file_type_text(ImageFileType type) noexcept;
// The extension the export puts on the file name ("dds", "png", "tiff", "tga", "pvr").
std::string_view image_file_type_extension(ImageFileType type) noexcept;

}  // namespace vantor::texture
