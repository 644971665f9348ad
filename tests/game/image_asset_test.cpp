// The image reader: the largest stored level, block alignment, the row pitch rules, and every
// way a damaged image asset fails.

#include "image_asset.h"

#include <gtest/gtest.h>

#include "fake_members.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

using testing::Bytes;
using testing::FakeImage;
using testing::FakeMember;
using vantor::texture::ImageFormat;
using vantor::texture::TextureErrorKind;

// Reads an image from a header and the given levels' mip bytes, as the members would give them.
ReaderResult<vantor::texture::Image> parse(const Bytes& header, const std::map<std::uint32_t, Bytes>& mips) {
  // The levels are the map's keys, so they are offered in ascending order and each one has bytes
  // in `mips`.
  std::vector<std::uint32_t> levels;
  for (const auto& [level, bytes] : mips) levels.push_back(level);
  // The lambda holds `mips` by reference and copies the requested level's bytes into a fresh
  // BulkBytes on every call; `at` throws for a level that has no bytes.
  return parse_image_asset(header, levels, [&](std::uint32_t level) -> ReaderResult<vantor::BulkBytes> {
    const Bytes& b = mips.at(level);
    return vantor::BulkBytes(b.begin(), b.end());
  });
}

// Pitches follow from bits per pixel or block size. Format 71 at width 6 rounds up to 8 pixels,
// two blocks of 8 bytes, so 16. Format 28 at width 10 takes 4 bytes a pixel, so 40. Format 66 at
// width 9 takes 9 bits, rounded up to 2 bytes. Format 0 gives 0. Format 2 at the largest width
// gives 0xFFFFFFFF times 16, which only fits a 64-bit result.
TEST(ImageAsset, RowPitchFollowsTheFormatsBitsAndBlocks) {
  struct Case {
    std::uint32_t format, width;
    std::uint64_t pitch;
  };
  for (const Case& c : {Case{71, 8, 16}, Case{71, 6, 16}, Case{80, 4, 8}, Case{83, 4, 16},
                        Case{98, 9, 48}, Case{28, 10, 40}, Case{66, 9, 2}, Case{66, 8, 1},
                        Case{2, 3, 48}, Case{6, 2, 24}, Case{10, 1, 8}, Case{61, 5, 5},
                        Case{85, 3, 6}, Case{103, 3, 5}, Case{118, 2, 6}, Case{0, 100, 0},
                        Case{2, 0xFFFFFFFFu, 0xFFFFFFFFull * 16},
                        // Each edge of the bits-per-pixel groups, at a width of 8.
                        Case{1, 8, 128}, Case{4, 8, 128}, Case{5, 8, 96}, Case{8, 8, 96},
                        Case{9, 8, 64}, Case{22, 8, 64}, Case{23, 8, 32}, Case{47, 8, 32},
                        Case{48, 8, 16}, Case{59, 8, 16}, Case{60, 8, 8}, Case{65, 8, 8},
                        Case{67, 8, 32}, Case{69, 8, 32}, Case{86, 8, 16}, Case{87, 8, 32},
                        Case{93, 8, 32}, Case{100, 8, 32}, Case{101, 8, 32}, Case{102, 8, 64},
                        Case{104, 8, 24}, Case{105, 8, 24}, Case{106, 8, 12}, Case{107, 8, 32},
                        Case{108, 8, 64}, Case{109, 8, 64}, Case{110, 8, 12}, Case{111, 8, 8},
                        Case{113, 8, 8}, Case{114, 8, 16}, Case{117, 8, 16}, Case{118, 8, 24},
                        // Each edge of the block groups: 8-byte BC1 and BC4, 16-byte BC2, BC3,
                        // BC5, BC6H and BC7.
                        Case{70, 8, 16}, Case{72, 8, 16}, Case{73, 8, 32}, Case{78, 8, 32},
                        Case{79, 8, 16}, Case{81, 8, 16}, Case{82, 8, 32}, Case{84, 8, 32},
                        Case{94, 8, 32}, Case{99, 8, 32}}) {
    EXPECT_EQ(format_row_pitch(c.format, c.width), c.pitch) << c.format << " x " << c.width;
  }
  // Block width is 4 for the block formats and 1 for the pixel formats just outside their ranges.
  EXPECT_EQ(format_block_width(70), 4u);
  EXPECT_EQ(format_block_width(99), 4u);
  EXPECT_EQ(format_block_width(85), 1u);
  for (std::uint32_t f : {69u, 85u, 93u, 100u}) EXPECT_EQ(format_block_width(f), 1u) << f;
  for (std::uint32_t f : {70u, 84u, 94u}) EXPECT_EQ(format_block_width(f), 4u) << f;
}

// The braced FakeImage values in the cases read as format, width, height and level count.
struct ReadCase {
  const char* name;
  FakeImage image;
  std::uint32_t level;           // the one stored level
  std::uint32_t width, height;   // of the result (aligned)
  std::uint64_t pitch;           // bytes per row of the result
};

class ImageRead : public ::testing::TestWithParam<ReadCase> {};

// Rows of the result count block rows, not pixel rows. BC1 6 x 6 aligned to 8 x 8 gives 8 / 4 = 2
// rows of 16 bytes. Each row is compared byte for byte with the seeded pattern, so a row must
// arrive in the frame unchanged.
TEST_P(ImageRead, TakesTheFirstStoredLevelAlignedToBlocks) {
  const ReadCase& c = GetParam();
  const std::uint32_t block = format_block_width(c.image.format);
  const std::uint64_t rows = c.height / block;
  const Bytes mip = testing::image_mip(rows, c.pitch, 9);
  const auto image = parse(testing::image_header(c.image), {{c.level, mip}});
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_EQ(static_cast<std::uint32_t>(image->format), c.image.format);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  EXPECT_EQ(image->mipmaps, 1u);
  ASSERT_EQ(image->frames.size(), 1u);
  const auto& frame = image->frames[0];
  ASSERT_EQ(frame.size(), rows * c.pitch);
  for (std::uint64_t k = 0; k < rows; ++k) {
    for (std::uint64_t x = 0; x < c.pitch; ++x) {
      ASSERT_EQ(frame[k * c.pitch + x], testing::image_mip_byte(k, x, 9)) << "row " << k << " byte " << x;
    }
  }
}

// Level 2 of 1024 x 512 is 256 x 128 at 4 bytes a pixel, so 1024 a row. Width 1 stays 1 while
// height 8 halves to 1 at level 3. BC7 level 1 of 12 x 12 is 6 x 6, aligned to 8 x 8, so two
// 16-byte blocks a row. The last case has 20 pixels of 16 bytes, 320 bytes a row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRead,
    ::testing::Values(ReadCase{"level2_of_1024x512", {28, 1024, 512, 3}, 2, 256, 128, 1024},
                      ReadCase{"halving_stops_at_1", {28, 1, 8, 4}, 3, 1, 1, 4},
                      ReadCase{"bc1_6x6_aligned_to_8x8", {71, 6, 6, 1}, 0, 8, 8, 16},
                      ReadCase{"bc7_level1_of_12x12", {98, 12, 12, 2}, 1, 8, 8, 32},
                      ReadCase{"rgba8_width_10", {28, 10, 3, 1}, 0, 10, 3, 40},
                      ReadCase{"r1_width_9", {66, 9, 2, 1}, 0, 9, 2, 2},
                      ReadCase{"rgba32f_rows_over_256", {2, 20, 3, 1}, 0, 20, 3, 320}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

// Level 1's decompression error is not returned; level 2 of 64 x 32 is 16 x 8, so 8 rows of 16 * 4
// = 64 bytes.
TEST(ImageAsset, MissingLevelsAreSkippedAndAFailingLevelMovesOn) {
  const Bytes header = testing::image_header({28, 64, 32, 4});
  // Level 1 is offered but fails; level 2 serves.
  const auto image = parse_image_asset(header, std::vector<std::uint32_t>{1, 2},
                                       [](std::uint32_t level) -> ReaderResult<vantor::BulkBytes> {
                                         if (level == 1) return fail(ReaderError::decompression(1));
                                         const Bytes b = testing::image_mip(8, 64, 1);
                                         return vantor::BulkBytes(b.begin(), b.end());
                                       });
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
}

// 0x20000000 * 8 is 2^32 and 0xE0000000 * 8 is 7 * 2^32, so both wrap to 0.
TEST(ImageAsset, AHugeMipCountOnlyVisitsTheMembersThatExist) {
  // 8 x n wraps to 0 in 32 bits: the descriptor sits at 8, and 2^29 levels are declared.
  for (std::uint32_t n : {0x20000000u, 0xE0000000u}) {
    testing::ByteBuilder b;
    b.u32(0).u32(n).zeros(12).u32(4096).u32(4096).pad_to(8 + 128).u32(28);
    const Bytes& header = b.bytes;
    ResourceEntry entry;
    entry.members = {ResourceMember{"Image.img", 0}, ResourceMember{"mip9.img", 1},
                     ResourceMember{"mip09.img", 2}, ResourceMember{"mip9.img", 3},
                     ResourceMember{"mip12x.img", 4}, ResourceMember{"mip4294967296.img", 5},
                     ResourceMember{"mip10.img", 6}};
    // Only `mip9` and `mip10` are offered. `mip09`, `mip12x` and a level past 32 bits are
    // rejected, and the second `mip9.img` is ignored.
    const auto offered = mip_members(entry, n);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].level, 9u);
    EXPECT_EQ(offered[0].member->index, 1u);  // the first member of that name
    EXPECT_EQ(offered[1].level, 10u);
    const Bytes mip = testing::image_mip(8, 32, 3);
    // Level 9 of 4096 is 8 pixels wide: 8 rows of 8 * 4 = 32 bytes.
    const auto image = parse(header, {{9, mip}});
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(image->width, 8u);
  }
  // An entry with no members offers nothing even with the largest count.
  EXPECT_TRUE(mip_members(ResourceEntry{}, 0xFFFFFFFFu).empty());
}

// `io_kind` is compared only for Io errors and `texture_kind` only for Image errors, so their
// defaults do not matter for other kinds.
struct FailCase {
  const char* name;
  Bytes header;
  std::map<std::uint32_t, Bytes> mips;
  ReaderErrorKind kind;
  IoErrorKind io_kind = IoErrorKind::Os;
  TextureErrorKind texture_kind = TextureErrorKind::Io;
};

TEST(ImageAsset, DamagedImagesFailWithTheirCause) {
  const Bytes ok_header = testing::image_header({28, 4, 4, 1});
  const Bytes ok_mip = testing::image_mip(4, 16, 0);
  // The header cases fail at their first broken field. `no_count` is too short even for the count.
  // A count of 0 leaves no level to read. Width 0xFFFFFFFE rounded up to a multiple of 4 is 2^32
  // and no longer fits. The large pitch and height cases end early against the 16-byte mip rather
  // than allocating.
  const std::vector<FailCase> cases = {
      {"short_header", Bytes(ok_header.begin(), ok_header.end() - 1), {{0, ok_mip}},
       ReaderErrorKind::Io, IoErrorKind::UnexpectedEof},
      {"no_count", Bytes(7, 0), {}, ReaderErrorKind::Io, IoErrorKind::UnexpectedEof},
      {"format_119", testing::image_header({119, 4, 4, 1}), {{0, ok_mip}}, ReaderErrorKind::Image,
       IoErrorKind::Os, TextureErrorKind::UnsupportedFormat},
      {"format_0", testing::image_header({0, 4, 4, 1}), {{0, ok_mip}}, ReaderErrorKind::Image,
       IoErrorKind::Os, TextureErrorKind::InvalidFormatChange},
      {"width_0", testing::image_header({28, 0, 4, 1}), {{0, ok_mip}}, ReaderErrorKind::Image,
       IoErrorKind::Os, TextureErrorKind::InvalidDimensions},
      {"mip_count_0", testing::image_header({28, 4, 4, 0}), {{0, ok_mip}}, ReaderErrorKind::MissingMember},
      {"no_level", ok_header, {}, ReaderErrorKind::MissingMember},
      {"level_beyond_count", ok_header, {{1, ok_mip}}, ReaderErrorKind::MissingMember},
      {"short_rows", ok_header, {{0, Bytes(ok_mip.begin(), ok_mip.end() - 1)}}, ReaderErrorKind::Io,
       IoErrorKind::UnexpectedEof},
      // A pitch of 2^36 bytes and a width that no longer fits once aligned: no overflow, no
      // allocation.
      {"pitch_beyond_32_bits", testing::image_header({2, 0xFFFFFFFFu, 2, 1}), {{0, ok_mip}},
       ReaderErrorKind::Io, IoErrorKind::UnexpectedEof},
      {"aligned_width_beyond_32_bits", testing::image_header({71, 0xFFFFFFFEu, 4, 1}), {{0, ok_mip}},
       ReaderErrorKind::Image, IoErrorKind::Os, TextureErrorKind::InvalidDimensions},
      {"height_beyond_the_rows", testing::image_header({28, 4, 0xFFFFFFFFu, 1}), {{0, ok_mip}},
       ReaderErrorKind::Io, IoErrorKind::UnexpectedEof},
  };
  // ASSERT_FALSE ends the whole test at the first case that parses, so the cases after it are not
  // checked.
  for (const FailCase& c : cases) {
    const auto r = parse(c.header, c.mips);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().message();
    if (c.kind == ReaderErrorKind::Io) {
      EXPECT_EQ(r.error().io_kind, c.io_kind) << c.name;
    }
    if (c.kind == ReaderErrorKind::Image) {
      EXPECT_EQ(r.error().texture.kind, c.texture_kind) << c.name;
    }
  }
}

// The 2 x 2 frame is 2 rows of 6 bytes. Index 6 + 5 is the last byte of row 1. The rejection keeps
// the offending format in the error.
TEST(ImageAsset, Format118IsAcceptedAnd119IsNot) {
  // V408 (118) takes 24 bits a pixel: a 2 x 2 image has rows of 6 bytes.
  const auto ok = parse(testing::image_header({118, 2, 2, 1}), {{0, testing::image_mip(2, 6, 7)}});
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(ok->width, 2u);
  ASSERT_EQ(ok->frames.size(), 1u);
  ASSERT_EQ(ok->frames[0].size(), 12u);
  EXPECT_EQ(ok->frames[0][6 + 5], testing::image_mip_byte(1, 5, 7));
  const auto bad = parse(testing::image_header({119, 2, 2, 1}), {{0, testing::image_mip(2, 6, 0)}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ReaderErrorKind::Image);
  EXPECT_EQ(static_cast<std::uint32_t>(bad.error().texture.format), 119u);
}

// Every prefix shorter than the header fails, and so does every prefix of the 32-byte mip: 8 x 8
// BC1 is 2 block rows of 16 bytes. The last check shows that the full inputs do parse.
TEST(ImageAsset, EveryTruncatedPrefixFailsCleanly) {
  const Bytes header = testing::image_header({71, 8, 8, 2});
  const Bytes mip = testing::image_mip(2, 16, 4);
  for (std::size_t n = 0; n < header.size(); ++n) {
    EXPECT_FALSE(parse(Bytes(header.begin(), header.begin() + n), {{0, mip}}).has_value()) << n;
  }
  for (std::size_t n = 0; n < mip.size(); ++n) {
    EXPECT_FALSE(parse(header, {{0, Bytes(mip.begin(), mip.begin() + n)}}).has_value()) << n;
  }
  EXPECT_TRUE(parse(header, {{0, mip}}).has_value());
}

// The header declares 128 x 128 with 3 levels, and only `mip2.img` is a usable level, so the
// result is 32 x 32. `mip1.img.bak` does not match the level name pattern. The second asset has no
// `Image.img` and fails with MissingMember.
TEST(ImageAsset, ReadsAnInstalledAssetThroughItsMembers) {
  const Bytes mip2 = testing::image_mip(32, 128, 5);  // 32 x 32 RGBA8
  testing::FakeAsset asset = testing::fake_asset(
      1, "ui/icon.img", "Texture",
      {FakeMember{"Image.img", testing::image_header({28, 128, 128, 3})},
       FakeMember{"mip2.img", mip2, false, testing::Packing::Tiles},
       FakeMember{"mip1.img.bak", Bytes(10, 1), false}});
  testing::FakeAsset missing = testing::fake_asset(2, "ui/none.img", "Texture",
                                                   {FakeMember{"mip0.img", mip2}});
  const auto entries = testing::install_assets(vantor::testing::test_output_dir() / "game", {asset, missing});
  ASSERT_EQ(entries.size(), 2u);
  const auto image = load_image_asset(entries[0]);
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 32u);
  // 128 * 31 + 127 is the last byte of row 31, the end of the frame.
  EXPECT_EQ(image->frames[0][128 * 31 + 127], testing::image_mip_byte(31, 127, 5));
  const auto none = load_image_asset(entries[1]);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, ReaderErrorKind::MissingMember);
}

}  // namespace
}  // namespace duskreaver

namespace duskreaver {
namespace {

// Seeds of the image fuzz target: [header length u16][level u8][Image.img][mip member].
TEST(ImageAsset, DISABLED_WriteFuzzSeeds) {
  // The header length is written low byte first; the level keeps only its low 8 bits.
  const auto seed = [](const FakeImage& image, std::uint32_t level, const Bytes& mip) {
    Bytes out;
    const Bytes header = testing::image_header(image);
    out.push_back(static_cast<std::uint8_t>(header.size()));
    out.push_back(static_cast<std::uint8_t>(header.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(level));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), mip.begin(), mip.end());
    return out;
  };
  // Disabled, so it runs only when disabled tests are asked for. BC1 6 x 6 aligns to 2 block rows
  // of 16 bytes.
  testing::write_fuzz_seed("fuzz_image_asset", "bc1_6x6", seed({71, 6, 6, 1}, 0, testing::image_mip(2, 16, 1)));
  // Level 2 of 16 x 8 is 4 x 2: 2 rows of 16 bytes.
  testing::write_fuzz_seed("fuzz_image_asset", "rgba8_level2", seed({28, 16, 8, 3}, 2, testing::image_mip(2, 16, 2)));
  // Nine 1-bit pixels round up to 2 bytes a row, for 2 rows.
  testing::write_fuzz_seed("fuzz_image_asset", "r1_9x2", seed({66, 9, 2, 1}, 0, testing::image_mip(2, 2, 3)));
}

}  // namespace
}  // namespace duskreaver
