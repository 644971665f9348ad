/*
 * Checks the TGA writer's run-length packets and header. Helpers build rows of four-byte pixels
 * named by letters, along with the packets they should encode to, and encode_row saves a one-row
 * image and strips the 18-byte header. Tests pin the packet boundaries, how up to six frames stack
 * into one taller image with each row encoded alone, and exact decoding by Pillow with BGRA turned
 * into RGBA. Others check that sRGB output matches linear, which formats and sizes are refused
 * before any write, and that a writer cut short gives an Io error at every length.
 */
#include "vantor/texture/image_file_type_tga.h"

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;
using F = ImageFormat;

// A 32-bit pixel named by a letter: all four bytes the letter.
Bytes px(char c) { return Bytes(4, static_cast<std::uint8_t>(c)); }

// One px per letter, so a string of n letters is an n-pixel row of 4n bytes.
Bytes row_of(const std::string& letters) {
  Bytes row;
  for (char c : letters) {
    const Bytes p = px(c);
    row.insert(row.end(), p.begin(), p.end());
  }
  return row;
}

// Expected packets: "82A" style text, header byte in hex then letters.
Bytes packets(std::initializer_list<std::pair<std::uint8_t, std::string>> list) {
  // Header byte: with the high bit set, one pixel is repeated (low seven bits + 1) times; with it
  // clear, that many raw pixels follow. So 0x82 is three equal pixels and 0x02 is three different
  // ones.
  Bytes out;
  for (const auto& [header, letters] : list) {
    out.push_back(header);
    const Bytes r = row_of(letters);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

Bytes encode_row(const std::string& letters) {
  Image image = image_of(F::B8G8R8A8_UNORM, static_cast<std::uint32_t>(letters.size()), 1, {row_of(letters)});
  Bytes file = save_ok(image, ImageFileType::Tga);
  // The packet bytes start right after the 18-byte header.
  return Bytes(file.begin() + 18, file.end());
}

TEST(TgaWriter, PacketsFollowTheRunRules) {
  struct Case {
    std::string row;
    Bytes expected;
  };
  const std::string differ128 = [] {
    std::string s;
    // Alternating lower- and upper-case letters give 128 pixels with no two neighbours equal.
    for (int i = 0; i < 128; ++i) s += static_cast<char>(i % 2 == 0 ? 'a' + (i / 2) % 26 : 'A' + (i / 2) % 26);
    return s;
  }();
  // Two equal pixels already form a run (ABB, AAB), and a lone pixel is a run of one (0x80). In
  // AABBB the B's come out as a raw single followed by a run of two. A run stops at 128 (0xFF), so
  // 130 A's leave a run of two; a raw packet stops at 128 (0x7F), so a 129th pixel starts a new
  // packet.
  const Case cases[] = {
      {"AAA", packets({{0x82, "A"}})},
      {"ABC", packets({{0x02, "ABC"}})},
      {"ABB", packets({{0x00, "A"}, {0x81, "B"}})},
      {"AABBB", packets({{0x81, "A"}, {0x00, "B"}, {0x81, "B"}})},
      {"A", packets({{0x80, "A"}})},
      {"AAB", packets({{0x81, "A"}, {0x00, "B"}})},
      {std::string(130, 'A'), packets({{0xFF, "A"}, {0x81, "A"}})},
      {differ128, packets({{0x7F, differ128}})},
      {differ128 + "z", packets({{0x7F, differ128}, {0x00, "z"}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(encode_row(c.row)), hex(c.expected)) << c.row;
  }
}

TEST(TgaWriter, StacksUpToSixFramesAndEncodesEachRowAlone) {
  std::vector<Bytes> frames;
  for (int f = 0; f < 6; ++f) frames.push_back(Bytes(4 * 4 * 4, static_cast<std::uint8_t>(f * 40)));
  const Bytes file = save_ok(image_of(F::B8G8R8A8_UNORM, 4, 4, frames), ImageFileType::Tga);
  // Image type 10, width 4, height 24 (six frames of four rows), 32 bits per pixel, then the
  // descriptor byte.
  const Bytes header = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 24, 0, 32, 0x20};
  EXPECT_EQ(hex(Bytes(file.begin(), file.begin() + 18)), hex(header));
  // 24 rows, each one run packet of four equal pixels (rows of the same colour stay apart).
  ASSERT_EQ(file.size(), 18u + 24u * 5u);
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(file[18 + r * 5], 0x83);
    EXPECT_EQ(file[18 + r * 5 + 1], static_cast<std::uint8_t>((r / 4) * 40));
  }
  // Frames beyond the sixth are dropped.
  frames.push_back(Bytes(64, 7));
  EXPECT_EQ(save_ok(image_of(F::B8G8R8A8_UNORM, 4, 4, frames), ImageFileType::Tga), file);
}

TEST(TgaWriter, PillowDecodesExactlyTheInput) {
  struct Case {
    const char* name;
    ImageFormat format;
    std::uint32_t w, h, frames;
    std::size_t pixel;
  };
  const Case cases[] = {
      {"grey.tga", F::R8_UNORM, 37, 5, 1, 1},
      {"bgra.tga", F::B8G8R8A8_UNORM, 33, 7, 2, 4},
      {"bgra_srgb.tga", F::B8G8R8A8_UNORM_SRGB, 200, 3, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> frames;
    Bytes expected;  // as Pillow gives it: L, or RGBA from BGRA
    for (std::uint32_t f = 0; f < c.frames; ++f) {
      Bytes data(c.w * c.h * c.pixel);
      for (std::size_t i = 0; i < data.size(); ++i) {
        // Runs and raw stretches mixed: equal values in blocks of varying length.
        data[i] = static_cast<std::uint8_t>((i / c.pixel / (1 + (i / c.pixel) % 5)) * 37 + (i % c.pixel) * 11 + f);
      }
      frames.push_back(data);
      for (std::size_t i = 0; i < data.size(); i += c.pixel) {
        if (c.pixel == 1) {
          expected.push_back(data[i]);
        } else {
          // Pillow reports BGRA as RGBA, so the input bytes are taken in the order 2, 1, 0, 3.
          expected.insert(expected.end(), {data[i + 2], data[i + 1], data[i], data[i + 3]});
        }
      }
    }
    const auto path = keep(save_ok(image_of(c.format, c.w, c.h, frames), ImageFileType::Tga), c.name);
    const std::string mode = c.pixel == 1 ? "L" : "RGBA";
    // Frames stack vertically, so the reported height is h times the number of frames.
    EXPECT_EQ(pillow_pixels(path),
              mode + " " + std::to_string(c.w) + "x" + std::to_string(c.h * c.frames) + " " + hex(expected) + "\n");
  }
}

TEST(TgaWriter, SrgbIsWrittenLikeLinear) {
  const Bytes pixels = pattern(6 * 2 * 4, 0, 3);
  // The same pixels in the sRGB and linear formats must give identical files.
  EXPECT_EQ(save_ok(image_of(F::B8G8R8A8_UNORM_SRGB, 6, 2, {pixels}), ImageFileType::Tga),
            save_ok(image_of(F::B8G8R8A8_UNORM, 6, 2, {pixels}), ImageFileType::Tga));
}

TEST(TgaWriter, RefusesOtherFormatsAndOversizeImagesBeforeWriting) {
  MemoryWriter writer;
  // A four-byte RGBA-ordered image is refused, with an error naming Tga and that format.
  auto r = image_of(F::R8G8B8A8_UNORM, 1, 1, {Bytes(4)}).save(writer, ImageFileType::Tga);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::unsupported_file_format(ImageFileType::Tga, F::R8G8B8A8_UNORM));

  struct Case {
    std::uint32_t w, h, frames;
    bool ok;
  };
  // A side above 65535 fails, and frames multiply the height: 20000 x 4 = 80000 fails, while 65535
  // x 1 passes. The error carries the width and the stacked height, and nothing is written.
  const Case cases[] = {{65535, 10, 1, true}, {65536, 1, 1, false}, {1, 20000, 4, false}, {1, 65535, 1, true}};
  for (const auto& c : cases) {
    Image image = image_of(F::R8_UNORM, c.w, c.h, std::vector<Bytes>(c.frames, Bytes(std::size_t{c.w} * c.h, 9)));
    MemoryWriter out;
    auto saved = image.save(out, ImageFileType::Tga);
    EXPECT_EQ(saved.has_value(), c.ok) << c.w << "x" << c.h;
    if (!c.ok) {
      EXPECT_EQ(saved.error(), TextureError::invalid_dimensions(c.w, c.h * c.frames));
      EXPECT_TRUE(out.bytes().empty());
    }
  }
}

TEST(TgaWriter, EmptyImagesGiveTheHeaderAloneAndBrokenFramesAreRefused) {
  // A height of 0 or no frames at all gives the 18-byte header alone.
  for (const Image& image : {image_of(F::R8_UNORM, 4, 0, {Bytes(4)}), image_of(F::R8_UNORM, 4, 4, {})}) {
    const Bytes file = save_ok(image, ImageFileType::Tga);
    EXPECT_EQ(file.size(), 18u);
  }
  MemoryWriter out;
  // Zero width with a frame present, and a 15-byte frame where 16 are needed, both fail as
  // UnsupportedUnpack.
  auto zero_width = image_of(F::R8_UNORM, 0, 4, {Bytes(4)}).save(out, ImageFileType::Tga);
  ASSERT_FALSE(zero_width);
  EXPECT_EQ(zero_width.error().kind, TextureErrorKind::UnsupportedUnpack);
  auto short_frame = image_of(F::R8_UNORM, 4, 4, {Bytes(15)}).save(out, ImageFileType::Tga);
  ASSERT_FALSE(short_frame);
  EXPECT_EQ(short_frame.error().kind, TextureErrorKind::UnsupportedUnpack);
}

TEST(TgaWriter, EveryFailedWriteIsAnIoError) {
  // A 5 x 2 BGRA image: every cap below the full length must fail as Io.
  Image image = image_of(F::B8G8R8A8_UNORM, 5, 2, {pattern(40)});
  const Bytes whole = save_ok(image, ImageFileType::Tga);
  for (std::size_t limit = 0; limit < whole.size(); ++limit) {
    MemoryWriter writer(limit);
    auto r = image.save(writer, ImageFileType::Tga);
    ASSERT_FALSE(r) << limit;
    EXPECT_EQ(r.error().kind, TextureErrorKind::Io);
  }
}

}  // namespace
}  // namespace vantor::texture
