/*
 * Tests the TIFF writer by saving images into memory and keeping each one as a file. Outside
 * readers then check the file: tiffdump and tiffinfo report tags and decoded strip bytes, and
 * python3 with Pillow reports pixels and the embedded profile. Each test builds an Image with
 * image_of, saves it with save_ok or Image::save into a MemoryWriter, and compares what the
 * readers print with the input bytes. Error cases check both the returned TextureError and how
 * many bytes reached the writer before the failure.
 */
#include "vantor/texture/image_file_type_tiff.h"

#include <libdeflate.h>

#include <cctype>

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;
using F = ImageFormat;

// A non-zero exit fails the test, but the output is still returned so that the tag checks that
// follow print it.
std::string tiffdump(const std::filesystem::path& path) {
  auto r = vantor::testing::run_command({"tiffdump", path.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// The bytes that `tiffinfo -d` prints after "Strip 0:", as one hex string.
std::string strip_hex(const std::string& text) {
  const auto at = text.find("Strip 0:");
  // With no strip marker the result is empty, which never matches the hex of a non-empty frame.
  if (at == std::string::npos) return {};
  std::string out;
  // 8 is the length of "Strip 0:", so reading starts just after the marker.
  std::size_t pos = at + 8;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
    // Stops at the first token that is not two hex digits, or when fewer than two characters
    // remain. For "Strip 0:\n 0a 1b\nStrip 1:", it takes 0a and 1b, then stops at 'S' and returns
    // "0a1b".
    if (pos + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])) ||
        !std::isxdigit(static_cast<unsigned char>(text[pos + 1]))) {
      break;
    }
    out += text.substr(pos, 2);
    pos += 2;
  }
  return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Both RGBA8 formats must give the same tags; only the sRGB one may carry the ICC profile tag.
TEST(TiffWriter, TagsAreThoseOfTheFormat) {
  for (const ImageFormat format : {F::R8G8B8A8_UNORM_SRGB, F::R8G8B8A8_UNORM}) {
    const bool srgb = format == F::R8G8B8A8_UNORM_SRGB;
    const Bytes file = save_ok(image_of(format, 5, 3, {pattern(60)}), ImageFileType::Tiff);
    ASSERT_GE(file.size(), 8u);
    // A little-endian TIFF header: byte order "II", then 42 as a little-endian 16-bit value.
    EXPECT_EQ(hex(Bytes(file.begin(), file.begin() + 4)), "49492a00");
    const auto path = keep(file, srgb ? "srgb.tiff" : "linear.tiff");
    const std::string dump = tiffdump(path);
    // Under the TIFF standard these values mean Deflate compression, no predictor, RGB photometric
    // and unassociated alpha as the fourth sample.
    EXPECT_TRUE(has(dump, "Compression (259) SHORT (3) 1<8>")) << dump;
    EXPECT_TRUE(has(dump, "Predictor (317) SHORT (3) 1<1>")) << dump;
    EXPECT_TRUE(has(dump, "Software (305) ASCII (2) 22<Exported by VantorLib\\0>")) << dump;
    EXPECT_TRUE(has(dump, "Artist (315) ASCII (2) 11<Marrowgate\\0>")) << dump;
    EXPECT_TRUE(has(dump, "ExtraSamples (338) SHORT (3) 1<2>")) << dump;
    EXPECT_TRUE(has(dump, "SamplesPerPixel (277) SHORT (3) 1<4>")) << dump;
    EXPECT_TRUE(has(dump, "Photometric (262) SHORT (3) 1<2>")) << dump;
    // The profile tag must be present exactly when the format is sRGB.
    EXPECT_EQ(has(dump, "ICC Profile (34675) UNDEFINED (7) 3144<"), srgb) << dump;

    auto info = vantor::testing::run_command({"tiffinfo", path.string()});
    EXPECT_EQ(info.status, 0) << info.output;
    // tiffinfo must read the file without printing any warning.
    EXPECT_FALSE(has(info.output, "Warning")) << info.output;
    EXPECT_EQ(has(info.output, "ICC Profile: <present>, 3144 bytes"), srgb) << info.output;
  }
}

TEST(TiffWriter, EmbedsTheProfileUnchanged) {
  const auto profile = srgb_icc_profile();
  ASSERT_EQ(profile.size(), 3144u);
  // Bytes 36 to 39 of an ICC profile hold its "acsp" signature, so this checks the profile's
  // header before it is embedded.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(profile.data()) + 36, 4), "acsp");
  const Bytes file = save_ok(image_of(F::R8G8B8A8_UNORM_SRGB, 2, 2, {pattern(16)}), ImageFileType::Tiff);
  const auto path = keep(file, "srgb.tiff");
  // Pillow hands back the embedded profile; compare it with the embedded data.
  EXPECT_EQ(python("import sys, zlib\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                   "p=im.info['icc_profile']\nprint(len(p), zlib.crc32(p))",
                   path),
            "3144 " + std::to_string(libdeflate_crc32(0, profile.data(), profile.size())) + "\n");
}

TEST(TiffWriter, PillowReadsBackThePixels) {
  struct Case {
    const char* name;
    ImageFormat format;
    std::uint32_t w, h;
    std::string mode;  // Pillow's mode; its tobytes() is little-endian for I;16 and F
  };
  const Case cases[] = {
      {"rgba8.tiff", F::R8G8B8A8_UNORM, 37, 11, "RGBA"},
      {"grey8.tiff", F::R8_UNORM, 300, 260, "L"},
      {"grey16.tiff", F::R16_UNORM, 19, 7, "I;16"},
      {"float.tiff", F::R32_FLOAT, 9, 4, "F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes pixels(image_byte_size(c.format, c.w, c.h));
    // The fill changes at every byte and shifts again every 13 bytes, so a row or byte out of
    // place shows in the hex.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    // Float samples are overwritten with plain values: byte offset times 0.25 minus 3 gives -3,
    // -2, -1, … for offsets 0, 4, 8, ….
    if (c.format == F::R32_FLOAT) {
      for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const float v = static_cast<float>(i) * 0.25f - 3.0f;
        std::memcpy(&pixels[i], &v, 4);
      }
    }
    const auto path = keep(save_ok(image_of(c.format, c.w, c.h, {pixels}), ImageFileType::Tiff), c.name);
    // The expected line is "MODE WxH hex". Because tobytes() is little-endian for the 16-bit and
    // float modes, the hex equals the input bytes in every case.
    EXPECT_EQ(pillow_pixels(path), c.mode + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " " + hex(pixels) + "\n");
  }
}

TEST(TiffWriter, WideSamplesKeepTheirValues) {
  // RGBA at 16 bits and 32-bit float: the decompressed strip holds the frame's bytes as they are
  // (little-endian); tiffinfo -d prints the decoded strip.
  struct Case {
    const char* name;
    ImageFormat format;
    const char* bits;
  };
  for (const Case c : {Case{"rgba16.tiff", F::R16G16B16A16_UNORM, "Bits/Sample: 16"},
                       Case{"rgba32f.tiff", F::R32G32B32A32_FLOAT, "Bits/Sample: 32"}}) {
    SCOPED_TRACE(c.name);
    // The bytes run 1, 4, 7, …, so every sample byte differs.
    Bytes pixels = pattern(image_byte_size(c.format, 2, 2), 1, 3);
    const auto path = keep(save_ok(image_of(c.format, 2, 2, {pixels}), ImageFileType::Tiff), c.name);
    auto info = vantor::testing::run_command({"tiffinfo", "-d", "-s", path.string()});
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_TRUE(has(info.output, c.bits)) << info.output;
    if (c.format == F::R32G32B32A32_FLOAT) {
      EXPECT_TRUE(has(info.output, "IEEE floating point")) << info.output;
    }
    // The decoded strip must hold the frame's bytes unchanged.
    EXPECT_EQ(strip_hex(info.output), hex(pixels));
    // R16 sample bytes 02 01 stay 02 01 in the strip: the file is little-endian.
    Bytes grey = {0x02, 0x01, 0x04, 0x03};
    // This runs once per case and writes the same r16.tiff each time.
    const auto grey_path = keep(save_ok(image_of(F::R16_UNORM, 2, 1, {grey}), ImageFileType::Tiff), "r16.tiff");
    // The first sample's bytes 02 01, read little-endian, are 0x0102 = 258.
    EXPECT_EQ(python("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getpixel((0,0)))", grey_path),
              "258\n");
  }
}

TEST(TiffWriter, StacksUpToSixFramesIntoOnePicture) {
  std::vector<Bytes> frames;
  // Each frame holds level 0 at 16x16 (1024 bytes) plus level 1 at 8x8 (256 bytes), filled with f
  // × 30.
  for (int f = 0; f < 8; ++f) frames.push_back(Bytes(16 * 16 * 4 + 8 * 8 * 4, static_cast<std::uint8_t>(f * 30)));
  const auto path = keep(save_ok(image_of(F::R8G8B8A8_UNORM, 16, 16, frames, 2), ImageFileType::Tiff), "stack.tiff");
  // The picture is 16x96, six frames of 16 rows each with only level 0 in it. Row 16 starts frame
  // 1 (30), row 50 lies in frame 3 (90) and row 95 in frame 5 (150).
  EXPECT_EQ(python("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                   "print(im.size, [im.getpixel((0, y))[0] for y in (0, 15, 16, 50, 95)])",
                   path),
            "(16, 96) [0, 0, 30, 90, 150]\n");
  // Saving only six frames gives a byte-identical file, so frames 6 and 7 do not reach the output.
  frames.resize(6);
  EXPECT_EQ(save_ok(image_of(F::R8G8B8A8_UNORM, 16, 16, frames, 2), ImageFileType::Tiff),
            vantor::testing::read_file(path));
}

TEST(TiffWriter, EdgeCasesHaveTheirResults) {
  // With no frames only the 8-byte header is written, and its first-directory offset is 0.
  EXPECT_EQ(hex(save_ok(image_of(F::R8_UNORM, 4, 4, {}), ImageFileType::Tiff)), "49492a0000000000");

  struct Case {
    const char* name;
    Image image;
    TextureError error;
    // The number of bytes that reached the writer before the error.
    std::size_t written;
  };
  TextureError undersized = TextureError::tiff_encoding("Input data slice is undersized for provided dimensions");
  // Only the BC1 cases get the 8 header bytes out before refusing. Every other case fails first.
  // For example, width 0 reports height 6, which is 3 rows × 2 frames, and the undersized R8 4x4
  // frame has 15 of the 16 bytes it needs.
  const Case cases[] = {
      {"bc1 one frame", image_of(F::BC1_UNORM, 4, 4, {Bytes(8)}),
       TextureError::unsupported_file_format(ImageFileType::Tiff, F::BC1_UNORM), 8},
      {"bc1 two frames", image_of(F::BC1_UNORM, 4, 4, {Bytes(8), Bytes(8)}),
       TextureError::unsupported_file_format(ImageFileType::Tiff, F::BC1_UNORM), 8},
      {"short second frame", image_of(F::R8G8B8A8_UNORM, 4, 4, {Bytes(64), Bytes(54)}),
       TextureError::unsupported_unpack("frame 1 holds 54 bytes, level 0 needs 64"), 0},
      {"width 0", image_of(F::R8G8B8A8_UNORM, 0, 3, {Bytes(4), Bytes(4)}), TextureError::invalid_dimensions(0, 6), 0},
      {"unknown", image_of(F::UNKNOWN, 4, 4, {Bytes(4), Bytes(4)}), TextureError::invalid_format_change(F::UNKNOWN), 0},
      {"undersized", image_of(F::R8_UNORM, 4, 4, {Bytes(15)}), undersized, 0},
  };
  for (const auto& c : cases) {
    MemoryWriter writer;
    auto r = c.image.save(writer, ImageFileType::Tiff);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name << ": " << r.error().message();
    EXPECT_EQ(writer.bytes().size(), c.written) << c.name;
  }
}

// Whatever limit the MemoryWriter is given (0, 5 or 100 bytes), the failed write comes back as a
// TiffEncoding error.
TEST(TiffWriter, AFailedWriteIsAnEncoderError) {
  const Image image = image_of(F::R8_UNORM, 8, 8, {pattern(64)});
  for (std::size_t limit : {0, 5, 100}) {
    MemoryWriter writer(limit);
    auto r = image.save(writer, ImageFileType::Tiff);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, TextureErrorKind::TiffEncoding);
  }
}

}  // namespace
}  // namespace vantor::texture
