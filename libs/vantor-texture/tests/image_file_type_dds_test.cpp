/*
 * Checks the DDS writer byte by byte. Each table case builds an image with a test helper, saves it
 * to memory and reads little-endian words back at fixed header offsets, comparing them with the
 * expected flags, pitch, codes and extended-block fields. Frame data must follow the header
 * unchanged, whether the header is 128 bytes or 148 bytes with the extended block. Further tests
 * pin the masks written for three-byte RGB, the refusal of another file type before any byte is
 * written, the error kind and prefix output when the writer stops early, and that Pillow opens
 * files built from hand-made compressed blocks.
 */
#include "vantor/texture/image_file_type_dds.h"

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;
using F = ImageFormat;

// One table row: the image to build and every header value the writer must emit for it.
// fourcc_or_zero is the word expected at offset 84, and dx10 says whether the 20-byte extended
// block, with misc_flag and array_size, follows.
struct DdsCase {
  const char* name;
  ImageFormat format;
  std::uint32_t width, height, mipmaps, frames;
  std::uint32_t flags, pitch, fourcc_or_zero, caps, caps2;
  bool dx10;
  std::uint32_t misc_flag, array_size;
};

// Packs four characters into a little-endian word, first character in the low byte, so cc("DXT1")
// matches the word read at offset 84. The array size of 5 takes the literal's terminating NUL,
// which is not used.
constexpr std::uint32_t cc(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

TEST(DdsWriter, HeadersAreExactForEachKindOfImage) {
  // Pitch examples: BC1 256 x 256 is 64 x 64 blocks of 8 bytes, so 32768. rgba8 3 x 3 has a row of
  // 3 x 4 = 12. bc3zero still expects one 16-byte block with height 0, and the unknown format
  // expects 0. Six frames set caps2 to 0xFE00; with the extended block they also give misc_flag 4
  // and an array size of 1, while two plain frames give an array size of 2.
  const DdsCase cases[] = {
      {"bc1", F::BC1_UNORM, 256, 256, 9, 1, 0xA1007, 32768, cc("DXT1"), 0x401008, 0, false, 0, 0},
      {"rgba8", F::R8G8B8A8_UNORM, 3, 3, 1, 1, 0x2100F, 12, cc("DX10"), 0x401008, 0, true, 0, 1},
      {"bc7cube", F::BC7_UNORM, 8, 8, 4, 6, 0xA1007, 64, cc("DX10"), 0x401008, 0xFE00, true, 4, 1},
      {"bc1cube", F::BC1_UNORM, 4, 4, 1, 6, 0xA1007, 8, cc("DXT1"), 0x401008, 0xFE00, false, 0, 0},
      {"bc1array", F::BC1_UNORM, 4, 4, 1, 2, 0xA1007, 8, cc("DX10"), 0x401008, 0, true, 0, 2},
      {"nomips", F::R8_UNORM, 4, 4, 0, 1, 0x100F, 4, cc("DX10"), 0x1000, 0, true, 0, 1},
      {"nomipscube", F::R8_UNORM, 4, 4, 0, 6, 0x100F, 4, cc("DX10"), 0x1008, 0xFE00, true, 4, 1},
      {"noframes", F::BC7_UNORM, 4, 4, 1, 0, 0xA1007, 16, cc("DX10"), 0x401008, 0, true, 0, 0},
      {"bc3zero", F::BC3_UNORM, 2, 0, 1, 1, 0xA1007, 16, cc("DXT5"), 0x401008, 0, false, 0, 0},
      {"bc2", F::BC2_UNORM, 4, 4, 1, 1, 0xA1007, 16, cc("DXT3"), 0x401008, 0, false, 0, 0},
      {"bc4", F::BC4_UNORM, 4, 4, 1, 1, 0xA1007, 8, cc("ATI1"), 0x401008, 0, false, 0, 0},
      {"bc5", F::BC5_UNORM, 4, 4, 1, 1, 0xA1007, 16, cc("ATI2"), 0x401008, 0, false, 0, 0},
      {"bc1srgb", F::BC1_UNORM_SRGB, 4, 4, 1, 1, 0xA1007, 8, cc("DX10"), 0x401008, 0, true, 0, 1},
      {"unknown", F::UNKNOWN, 4, 4, 1, 1, 0x2100F, 0, cc("DX10"), 0x401008, 0, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = image_of(c.format, c.width, c.height, {}, c.mipmaps);
    std::size_t frames_bytes = 0;
    for (std::uint32_t f = 0; f < c.frames; ++f) {
      // Frame f is f bytes longer than a level-0 frame and has its own start value. This checks
      // that frames of unequal size and content are copied as they are and in order.
      image.frames.push_back(pattern(static_cast<std::size_t>(image.frame_byte_size()) + f, static_cast<std::uint8_t>(f * 16)));
      frames_bytes += image.frames.back().size();
    }
    const Bytes file = save_ok(image, ImageFileType::Dds);
    // The extended block adds 20 bytes after the 128-byte header, so the file is exactly header
    // plus all frame bytes.
    const std::size_t header = c.dx10 ? 148 : 128;
    ASSERT_EQ(file.size(), header + frames_bytes);
    EXPECT_EQ(u32le(file, 0), 0x20534444u);
    EXPECT_EQ(u32le(file, 4), 124u);
    EXPECT_EQ(u32le(file, 8), c.flags);
    EXPECT_EQ(u32le(file, 12), c.height);
    EXPECT_EQ(u32le(file, 16), c.width);
    EXPECT_EQ(u32le(file, 20), c.pitch);
    EXPECT_EQ(u32le(file, 24), 1u);
    EXPECT_EQ(u32le(file, 28), c.mipmaps);
    // The eleven words from offset 32 to 72 must all be zero.
    for (std::size_t at = 32; at < 76; at += 4) EXPECT_EQ(u32le(file, at), 0u);
    EXPECT_EQ(u32le(file, 76), 32u);
    EXPECT_EQ(u32le(file, 80), 4u);
    EXPECT_EQ(u32le(file, 84), c.fourcc_or_zero);
    for (std::size_t at = 88; at < 108; at += 4) EXPECT_EQ(u32le(file, at), 0u);
    EXPECT_EQ(u32le(file, 108), c.caps);
    EXPECT_EQ(u32le(file, 112), c.caps2);
    EXPECT_EQ(u32le(file, 116), 0u);
    EXPECT_EQ(u32le(file, 120), 0u);
    EXPECT_EQ(u32le(file, 124), 0u);
    if (c.dx10) {
      // The extended block's first word is the ImageFormat enumerator's own value, so the enum's
      // numbering is what lands in the file.
      EXPECT_EQ(u32le(file, 128), static_cast<std::uint32_t>(c.format));
      EXPECT_EQ(u32le(file, 132), 3u);
      EXPECT_EQ(u32le(file, 136), c.misc_flag);
      EXPECT_EQ(u32le(file, 140), c.array_size);
      EXPECT_EQ(u32le(file, 144), 0u);
    }
    // Frames lie back to back straight after the header, and each one is compared at its running
    // offset.
    std::size_t at = header;
    for (const auto& frame : image.frames) {
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
      at += frame.size();
    }
  }
}

TEST(DdsWriter, WritesThreeByteRgbWithItsMasks) {
  // Ten pixels of three bytes by 4 rows is 120 bytes, and the pitch at offset 20 is 10 x 3 = 30.
  // The fourcc word is 0; the bit count and the red, green and blue masks follow, with a zero
  // alpha mask.
  Image image = image_of(F::R8G8B8, 10, 4, {pattern(120)});
  const Bytes file = save_ok(image, ImageFileType::Dds);
  ASSERT_EQ(file.size(), 128u + 120u);
  EXPECT_EQ(u32le(file, 8), 0x2100Fu);
  EXPECT_EQ(u32le(file, 20), 30u);
  EXPECT_EQ(u32le(file, 80), 0x40u);
  EXPECT_EQ(u32le(file, 84), 0u);
  EXPECT_EQ(u32le(file, 88), 24u);
  EXPECT_EQ(u32le(file, 92), 0x00FF0000u);
  EXPECT_EQ(u32le(file, 96), 0x0000FF00u);
  EXPECT_EQ(u32le(file, 100), 0x000000FFu);
  EXPECT_EQ(u32le(file, 104), 0u);
}

// Asking this image for Pvr fails with UnsupportedFileType and leaves the writer empty.
TEST(DdsWriter, PvrIsRefusedWithNothingWritten) {
  Image image = image_of(F::R8G8B8A8_UNORM, 1, 1, {pattern(4)});
  MemoryWriter writer;
  auto r = image.save(writer, ImageFileType::Pvr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, TextureErrorKind::UnsupportedFileType);
  EXPECT_TRUE(writer.bytes().empty());
}

TEST(DdsWriter, EveryFailedWriteIsAnIoError) {
  // Two 8 x 8 BC7 frames of four 16-byte blocks each take the extended header, so the file is 148
  // + 128 = 276 bytes.
  Image image = image_of(F::BC7_UNORM, 8, 8, {pattern(64), pattern(64)});
  const Bytes whole = save_ok(image, ImageFileType::Dds);
  // Every cap from 0 to 275 bytes must fail as Io. Whatever reached the writer must be a prefix of
  // the full file.
  for (std::size_t limit = 0; limit < whole.size(); ++limit) {
    MemoryWriter writer(limit);
    auto r = image.save(writer, ImageFileType::Dds);
    ASSERT_FALSE(r) << limit;
    EXPECT_EQ(r.error().kind, TextureErrorKind::Io);
    EXPECT_TRUE(std::equal(writer.bytes().begin(), writer.bytes().end(), whole.begin()));
  }
}

TEST(DdsWriter, PillowOpensDxt1Bc7AndCubeFiles) {
  // 8 x 8 with blocks of one colour each (endpoints equal, indices 0).
  Bytes bc1;
  for (int b = 0; b < 4; ++b) {
    // Both endpoints hold the same 565 value and every index is 0, so each of the four blocks
    // decodes to one solid colour. Pixel (3,3) must therefore come out opaque red.
    const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // red 565
    bc1.insert(bc1.end(), block.begin(), block.end());
  }
  const auto dxt1 = keep(save_ok(image_of(F::BC1_UNORM, 8, 8, {bc1}), ImageFileType::Dds), "dxt1.dds");
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nim.load()\n"
                   "print(im.format, im.mode, im.size, im.getpixel((3,3)))",
                   dxt1),
            "DDS RGBA (8, 8) (255, 0, 0, 255)\n");

  // BC7 mode 6 block: all texels the colour of endpoint 0 with index 0.
  Bytes bc7;
  for (int b = 0; b < 4; ++b) {
    Bytes block(16, 0);
    block[0] = 0x40;  // mode 6
    bc7.insert(bc7.end(), block.begin(), block.end());
  }
  // For BC7 only the format and size reported by Pillow are checked, not the decoded colours.
  const auto bc7_path = keep(save_ok(image_of(F::BC7_UNORM, 8, 8, {bc7}), ImageFileType::Dds), "bc7.dds");
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nim.load()\n"
                   "print(im.format, im.size)",
                   bc7_path),
            "DDS (8, 8)\n");

  // Six identical BC1 faces make a cube file; Pillow must load it and report the size of one face.
  const auto cube = keep(save_ok(image_of(F::BC1_UNORM, 8, 8, {bc1, bc1, bc1, bc1, bc1, bc1}), ImageFileType::Dds),
                         "cube.dds");
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nim.load()\n"
                   "print(im.format, im.size)",
                   cube),
            "DDS (8, 8)\n");
}

}  // namespace
}  // namespace vantor::texture
