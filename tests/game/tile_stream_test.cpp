// decompress_tile_stream over the shared reference vectors, the container's edge cases and
// every truncated prefix.

#include "tile_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdeflate/gdeflate.h"
#include "gdeflate_encoder.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reference vectors are paired files under the test data folder: NAME.gdf holds the packed stream
// and NAME.bin the bytes it must unpack to.
std::filesystem::path vectors_dir() { return vantor::testing::test_data_dir() / "gdeflate"; }

// Every NAME.gdf that has a NAME.bin.
std::vector<std::string> vector_names() {
  // A .gdf without a matching .bin is skipped, so it yields no test case at all.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(vectors_dir())) {
    if (e.path().extension() == ".gdf" &&
        std::filesystem::exists(std::filesystem::path(e.path()).replace_extension(".bin"))) {
      names.push_back(e.path().stem().string());
    }
  }
  // directory_iterator visits entries in no set order; sorting keeps test names and their order
  // the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

// The parameterised suite below takes its cases from the folder, so a missing pair would only
// shrink it without failing; this count makes such a loss fail.
TEST(TileStreamVectors, AllThirteenPairsArePresent) { EXPECT_EQ(vector_names().size(), 13u); }

class TileStreamVector : public ::testing::TestWithParam<std::string> {};

// Three output sizes per vector: the exact .bin size must match byte for byte, one byte less must
// fail for want of space, and seven bytes more must succeed with a zero tail.
TEST_P(TileStreamVector, DecodesExactlyAndChecksItsSpace) {
  const Bytes gdf = vantor::testing::read_file(vectors_dir() / (GetParam() + ".gdf"));
  const Bytes bin = vantor::testing::read_file(vectors_dir() / (GetParam() + ".bin"));
  const auto size = static_cast<std::uint32_t>(bin.size());

  const auto exact = decompress_tile_stream(gdf, size);
  ASSERT_TRUE(exact.has_value()) << exact.error().message();
  EXPECT_TRUE(*exact == bin);

  // An empty .bin is skipped here because size - 1 would wrap to 0xFFFFFFFF instead of being one
  // byte short.
  if (!bin.empty()) {
    const auto short_by_one = decompress_tile_stream(gdf, size - 1);
    ASSERT_FALSE(short_by_one.has_value());
    EXPECT_EQ(short_by_one.error().kind, ReaderErrorKind::Decompression);
    EXPECT_EQ(short_by_one.error().value, GDEFLATE_INSUFFICIENT_SPACE);
  }

  // Extra room must not change the decoded bytes; the seven unused bytes are expected to stay
  // zero.
  const auto roomy = decompress_tile_stream(gdf, size + 7);
  ASSERT_TRUE(roomy.has_value());
  Bytes want = bin;
  want.resize(bin.size() + 7, 0);
  EXPECT_TRUE(*roomy == want);
}

TEST_P(TileStreamVector, EveryTruncatedPrefixFails) {
  const Bytes gdf = vantor::testing::read_file(vectors_dir() / (GetParam() + ".gdf"));
  const Bytes bin = vantor::testing::read_file(vectors_dir() / (GetParam() + ".bin"));
  // Prefixes of length 0 up to gdf.size() - 1, each given the full unpacked size; the whole stream
  // is never tried here.
  for (std::size_t n = 0; n < gdf.size(); ++n) {
    const auto r =
        decompress_tile_stream(std::span(gdf).first(n), static_cast<std::uint32_t>(bin.size()));
    ASSERT_FALSE(r.has_value()) << "prefix " << n;
  }
}

TEST_P(TileStreamVector, EveryTruncatedPageFails) {
  // Each tile alone, cut short: a refill past the page's end fails the page. Large pages are
  // cut at a spread of lengths (every one would take minutes under the sanitizers).
  const Bytes gdf = vantor::testing::read_file(vectors_dir() / (GetParam() + ".gdf"));
  // The header is 8 bytes with the tile count as a little-endian 16-bit value in bytes 2 and 3,
  // followed by one 4-byte entry per tile, so tile data starts at 8 + 4 * tiles.
  const unsigned tiles = gdf[2] | gdf[3] << 8;
  std::size_t at = 8 + 4 * tiles;
  std::vector<std::uint8_t> out(1 << 17);
  Decompressor* d = gdeflate_alloc_decompressor();
  ASSERT_NE(d, nullptr);
  for (unsigned i = 0; i < tiles; ++i) {
    auto entry = [&](unsigned k) {
      std::uint32_t v;
      std::memcpy(&v, gdf.data() + 8 + 4 * k, 4);
      return v;
    };
    // Entries 1 and up are the start offsets of tiles 1 and up, relative to the first tile, and
    // entry 0 holds the size of the last tile. With entries {40, 100, 250}: tile 0 is 100 bytes,
    // tile 1 is 150 and tile 2 is 40.
    const std::size_t size = i + 1 == tiles ? entry(0) : entry(i + 1) - (i == 0 ? 0 : entry(i));
    // A page of up to 4096 bytes is cut at every length; a larger one at about 700 lengths, e.g. a
    // 70000-byte page has step 100.
    const std::size_t step = size <= 4096 ? 1 : size / 700;
    for (std::size_t n = 0; n < size; n += step) {
      std::size_t produced = 0;
      // The output buffer is 128 KiB, and every cut must be reported as bad data.
      EXPECT_EQ(gdeflate_decompress_page(d, gdf.data() + at, n, out.data(), out.size(), nullptr,
                                         &produced),
                GDEFLATE_BAD_DATA)
          << "tile " << i << " cut at " << n;
    }
    // Moves to the next tile's first byte, which directly follows this one.
    at += size;
  }
  gdeflate_free_decompressor(d);
}

// Each test is named after its vector's file stem.
INSTANTIATE_TEST_SUITE_P(Reference, TileStreamVector, ::testing::ValuesIn(vector_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

struct CorruptCase {
  const char* file;
  std::uint32_t size;
  ReaderErrorKind kind;
  bool unexpected_eof;
};

// A cut stream fails as an unexpected end of input; a flipped bit in a tile and a zeroed page fail
// inside the decoder with GDEFLATE_BAD_DATA.
TEST(TileStreamVectors, CorruptedStreamsFailCleanlyAndPromptly) {
  for (const CorruptCase& c :
       {CorruptCase{"corrupt_truncated.gdf", 208953, ReaderErrorKind::Io, true},
        CorruptCase{"corrupt_flip_tile1.gdf", 208953, ReaderErrorKind::Decompression, false},
        CorruptCase{"corrupt_zero_page.gdf", 65536, ReaderErrorKind::Decompression, false}}) {
    SCOPED_TRACE(c.file);
    const Bytes gdf = vantor::testing::read_file(vectors_dir() / c.file);
    const auto r = decompress_tile_stream(gdf, c.size);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().is_unexpected_eof(), c.unexpected_eof);
    if (c.kind == ReaderErrorKind::Decompression) {
      EXPECT_EQ(r.error().value, GDEFLATE_BAD_DATA);
    }
  }
}

// The container's edge cases, in the order the reader checks them.
struct HeaderCase {
  const char* name;
  Bytes bytes;
  ReaderErrorKind kind;
  bool unexpected_eof;
};

// Bytes 0 and 1 are 4 and 0xFB, bytes 2 and 3 the tile count, then 1, 0, 0, 0; each entry follows
// as 4 little-endian bytes and `tail` zero bytes end it. header(1, {128}, 128) is 8 + 4 + 128 =
// 140 bytes.
Bytes header(std::uint16_t tiles, std::initializer_list<std::uint32_t> offsets,
             std::size_t tail = 0) {
  Bytes b = {4, 0xFB, static_cast<std::uint8_t>(tiles), static_cast<std::uint8_t>(tiles >> 8), 1, 0,
             0, 0};
  for (std::uint32_t o : offsets) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(o >> (8 * k)));
  }
  b.resize(b.size() + tail, 0);
  return b;
}

class TileStreamHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TileStreamHeader, FailsWithTheRightKind) {
  // Every case asks for 16 unpacked bytes, so only the container itself decides the failure.
  const auto r = decompress_tile_stream(GetParam().bytes, 16);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, GetParam().kind);
  EXPECT_EQ(r.error().is_unexpected_eof(), GetParam().unexpected_eof);
}

// offset_table_cut declares 2 tiles but gives one entry; tile_past_the_end declares a 128-byte
// tile with 127 bytes after the table; in wrapping_middle_size tile 1's size 64 - 128 wraps in
// unsigned arithmetic; zero_page hands 128 zero bytes to the decoder.
INSTANTIATE_TEST_SUITE_P(
    Container, TileStreamHeader,
    ::testing::Values(
        HeaderCase{"empty", {}, ReaderErrorKind::Io, true},
        HeaderCase{"one_byte", {4}, ReaderErrorKind::Io, true},
        HeaderCase{"one_wrong_byte", {5}, ReaderErrorKind::Io, true},
        HeaderCase{"two_bytes", {4, 0xFB}, ReaderErrorKind::Io, true},
        HeaderCase{"seven_bytes", {4, 0xFB, 1, 0, 1, 0, 0}, ReaderErrorKind::Io, true},
        HeaderCase{"wrong_id", {5, 0xFB, 0, 0, 0, 0, 0, 0}, ReaderErrorKind::InvalidData, false},
        HeaderCase{"wrong_magic_short", {4, 0xFA}, ReaderErrorKind::InvalidData, false},
        HeaderCase{"no_tiles", header(0, {}, 200), ReaderErrorKind::Decompression, false},
        HeaderCase{"offset_table_cut", header(2, {128}), ReaderErrorKind::Io, true},
        HeaderCase{"tile_past_the_end", header(1, {128}, 127), ReaderErrorKind::Io, true},
        HeaderCase{"wrapping_middle_size", header(3, {128, 128, 64}, 400), ReaderErrorKind::Io,
                   true},
        HeaderCase{"zero_page", header(1, {128}, 128), ReaderErrorKind::Decompression, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(TileStream, SingleTileSizeIsEntryZeroAndTheTailStaysZero) {
  const Bytes data = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'};
  gdeflate_test::StreamOptions options;
  options.kind = gdeflate_test::BlockKind::Static;
  Bytes stream = gdeflate_test::encode_tile_stream(data, options);
  stream.resize(stream.size() + 50, 0x77);  // bytes after the last tile are not read
  // The 10 data bytes fill the first part of the 32 asked for, so the expected output is the data
  // followed by 22 zeros.
  const auto r = decompress_tile_stream(stream, 32);
  ASSERT_TRUE(r.has_value());
  Bytes want = data;
  want.resize(32, 0);
  EXPECT_EQ(*r, want);
}

TEST(TileStream, TilesArePlacedOneAfterAnother) {
  // Three short tiles decode back to back, not at multiples of 64 KiB.
  std::vector<Bytes> pages;
  Bytes want;
  for (std::uint8_t t = 0; t < 3; ++t) {
    // Parts of 5, 6 and 7 bytes of 'x', 'y' and 'z', so the expected output is 18 bytes.
    const Bytes part(5 + t, static_cast<std::uint8_t>('x' + t));
    gdeflate_test::StreamOptions options;
    pages.push_back(gdeflate_test::encode_page(gdeflate_test::make_blocks(part, options)));
    want.insert(want.end(), part.begin(), part.end());
  }
  const auto r = decompress_tile_stream(gdeflate_test::make_tile_stream(pages, 7),
                                        static_cast<std::uint32_t>(want.size()));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(*r, want);
}

TEST(TileStream, AnUnpackedSizeBeyondWhatTheTilesCouldHoldIsRefusedBeforeAllocating) {
  const Bytes stream = gdeflate_test::encode_tile_stream(Bytes{1, 2, 3});
  // The largest unpacked size for a 3-byte input; the error carries the refused size as its value.
  const auto r = decompress_tile_stream(stream, 0xFFFFFFFFu);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ReaderErrorKind::InvalidData);
  EXPECT_EQ(r.error().value, 0xFFFFFFFFu);
}

// 3 block kinds times 5 sizes times 2 settings give 30 round trips; 65536 and 65537 lie on either
// side of 64 KiB, and 300000 spans several times that.
TEST(TileStream, RoundTripsOfTheTestEncoderAcrossTiles) {
  for (auto kind : {gdeflate_test::BlockKind::Stored, gdeflate_test::BlockKind::Static,
                    gdeflate_test::BlockKind::Dynamic}) {
    for (std::size_t size : {0u, 1u, 65536u, 65537u, 300000u}) {
      Bytes data(size);
      // The pattern repeats at first (i < 12 gives 0 or 1) and varies later, e.g. i = 100 gives
      // 10000 >> 7 = 78.
      for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * i) >> 7);
      for (bool store_incompressible : {false, true}) {
        gdeflate_test::StreamOptions options;
        options.kind = kind;
        options.store_incompressible = store_incompressible;
        const auto r = decompress_tile_stream(gdeflate_test::encode_tile_stream(data, options),
                                              static_cast<std::uint32_t>(size));
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_TRUE(*r == data) << static_cast<int>(kind) << " " << size;
      }
    }
  }
}

}  // namespace
}  // namespace duskreaver
