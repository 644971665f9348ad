/*
 * Writes an Image as a DDS file: a magic number, the 124-byte header, an optional DX10 extension
 * header, and then every frame's bytes in order. Six frames are written as a cube map and other
 * counts of two or more as an array. A single image in a few formats uses a legacy four-character
 * code or 24-bit RGB masks. Every other case uses the DX10 header, which carries the image format.
 */
#include "vantor/texture/image_file_type_dds.h"

#include <cstring>

namespace vantor::texture {
namespace {

using F = ImageFormat;

// Packs four characters little-endian, with the first character in the lowest byte.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// The DDS header fields in file order; all little-endian 32-bit values.
struct DdsHeader {
  std::uint32_t size, flags, height, width, pitch_or_linear_size, depth, mip_map_count;
  std::uint32_t reserved1[11];
  std::uint32_t pf_size, pf_flags, pf_fourcc, pf_rgb_bit_count, pf_r_mask, pf_g_mask, pf_b_mask, pf_a_mask;
  std::uint32_t caps, caps2, caps3, caps4, reserved2;
};
// The asserts pin the struct to the file layout, since it is written with one raw copy.
static_assert(sizeof(DdsHeader) == 124);
static_assert(offsetof(DdsHeader, pf_size) == 72 && offsetof(DdsHeader, caps) == 104);

struct DdsHeaderDx10 {
  std::uint32_t dxgi_format, resource_dimension, misc_flag, array_size, misc_flags2;
};
static_assert(sizeof(DdsHeaderDx10) == 20);

constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr std::uint32_t DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP_ALL_FACES = 0xFE00;
constexpr std::uint32_t DDS_MAGIC = 0x20534444;

}  // namespace

TextureResult<void> save_dds(const Image& image, ByteWriter& writer) {
  const std::size_t frame_count = image.frames.size();
  // Exactly six frames make a cube, while 2 to 5 or 7 and more make an array, which never gets a
  // legacy code.
  const bool cube = frame_count == 6;
  const bool array = frame_count >= 2 && !cube;

  DdsHeader h{};
  h.size = 124;
  h.pf_size = 32;
  std::uint32_t legacy = 0;
  bool rgb = false;
  if (!array) {
    switch (image.format) {
      case F::BC1_UNORM: legacy = fourcc("DXT1"); break;
      case F::BC2_UNORM: legacy = fourcc("DXT3"); break;
      case F::BC3_UNORM: legacy = fourcc("DXT5"); break;
      case F::BC4_UNORM: legacy = fourcc("ATI1"); break;
      case F::BC5_UNORM: legacy = fourcc("ATI2"); break;
      case F::R8G8B8: rgb = true; break;
      default: break;
    }
  }
  // The DX10 extension is used whenever neither a legacy code nor the RGB layout applies.
  const bool dx10 = legacy == 0 && !rgb;
  if (rgb) {
    h.pf_flags = DDPF_RGB;
    h.pf_rgb_bit_count = 24;
    h.pf_r_mask = 0x00FF0000;
    h.pf_g_mask = 0x0000FF00;
    h.pf_b_mask = 0x000000FF;
  } else {
    h.pf_flags = DDPF_FOURCC;
    h.pf_fourcc = dx10 ? fourcc("DX10") : legacy;
  }

  h.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  if (image.mipmaps != 0) h.flags |= DDSD_MIPMAPCOUNT;
  if (is_block_compressed(image.format)) {
    h.flags |= DDSD_LINEARSIZE;
    // Block columns and rows round up, with at least one each: 10 x 6 gives 3 x 2 blocks, so with
    // 8-byte blocks the linear size is 48.
    const std::uint32_t across = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((std::uint64_t{image.width} + 3) / 4));
    const std::uint32_t down = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((std::uint64_t{image.height} + 3) / 4));
    h.pitch_or_linear_size = across * bytes_per_block(image.format) * down;  // 32-bit, as the field
  } else {
    h.flags |= DDSD_PITCH;
    // Row pitch in whole bytes: width 10 at 1 bit per pixel gives (10 + 7) / 8 = 2.
    h.pitch_or_linear_size =
        static_cast<std::uint32_t>((std::uint64_t{image.width} * bits_per_pixel(image.format) + 7) / 8);
  }
  h.height = image.height;
  h.width = image.width;
  h.depth = 1;
  h.mip_map_count = image.mipmaps;
  if (image.mipmaps != 0) {
    h.caps = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
  } else {
    h.caps = cube ? (DDSCAPS_COMPLEX | DDSCAPS_TEXTURE) : DDSCAPS_TEXTURE;
  }
  h.caps2 = cube ? DDSCAPS2_CUBEMAP_ALL_FACES : 0;

  auto put = [&](const void* data, std::size_t size) -> TextureResult<void> {
    if (auto r = writer.write(data, size); !r) return fail(TextureError::io_error(r.error()));
    return {};
  };
  const std::uint32_t magic = DDS_MAGIC;
  if (auto r = put(&magic, 4); !r) return r;
  if (auto r = put(&h, sizeof h); !r) return r;
  if (dx10) {
    DdsHeaderDx10 x{};
    // The ImageFormat value is written unchanged as the DXGI format number.
    x.dxgi_format = static_cast<std::uint32_t>(image.format);
    x.resource_dimension = 3;
    x.misc_flag = cube ? 0x4 : 0;
    // A cube counts as one array element; otherwise the array size is the frame count, which is 1
    // for a single frame.
    x.array_size = cube ? 1 : static_cast<std::uint32_t>(frame_count);
    if (auto r = put(&x, sizeof x); !r) return r;
  }
  // Frames go out as stored, all mip levels each, with no per-frame header.
  for (const ImageFrame& frame : image.frames) {
    if (auto r = put(frame.data(), frame.size()); !r) return r;
  }
  return {};
}

}  // namespace vantor::texture
