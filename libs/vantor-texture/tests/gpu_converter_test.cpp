/*
 * Tests the GPU texture converter in two layers. First come the pure helpers, which give each
 * format's row bytes, block size, name, normalisation set, shader entry point and options uniform.
 * Then whole conversions run on a GPU through GpuConverter. The GpuConverterTest fixture builds a
 * converter for each call and hands back the converted bytes. DDS fixtures supply block data, and
 * Pillow-decoded references are compared with per-format tolerances. Further tests cover range
 * remapping, scale and bias, normal Z rebuilding, refusal of formats, sizes and truncated data,
 * and eight threads converting on one GPU at once.
 */
#include "vantor/texture/gpu_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/testing/test_output.h"

namespace vantor::texture {
namespace {

using G = GpuTextureFormat;
using Bytes = std::vector<std::uint8_t>;

// ---- pure helpers ----

TEST(GpuConverterFormats, RowBytesAndBlockDimensions) {
  struct Case {
    G format;
    std::uint32_t width;
    std::uint32_t row_bytes;
    std::uint32_t block;
  };
  // Block formats count whole blocks per row. BC1 at width 5 needs two 4-wide blocks of 8 bytes,
  // so 16. BC7 and BC6H use 16-byte blocks, so width 9 needs three blocks, 48. Depth24PlusStencil8
  // is expected to report 0 row bytes.
  const Case cases[] = {
      {G::Rgba8Unorm, 100, 400, 1}, {G::Rgba8Unorm, 64, 256, 1},     {G::R8Unorm, 3, 3, 1},
      {G::Rgba32Float, 1000, 16000, 1}, {G::Rgba16Float, 3, 24, 1},  {G::Bc1RgbaUnorm, 5, 16, 4},
      {G::Bc7RgbaUnorm, 5, 32, 4},  {G::Bc4RSnorm, 4, 8, 4},         {G::Bc5RgUnorm, 1, 16, 4},
      {G::Depth16Unorm, 3, 6, 1},   {G::Depth32Float, 3, 12, 1},     {G::Depth24PlusStencil8, 8, 0, 1},
      {G::Rgb9e5Ufloat, 2, 8, 1},   {G::Bc6hRgbFloat, 9, 48, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gpu_texture_format_name(c.format));
    EXPECT_EQ(texture_row_bytes(c.format, c.width), c.row_bytes);
    // Formats without blocks must report a 1 x 1 block.
    EXPECT_EQ(texture_block_dimensions(c.format), (gpu::BlockSize{c.block, c.block}));
  }
}

TEST(GpuConverterFormats, EveryFormatMapsToTheGpuFormatOfTheSameName) {
  // Covers each enum value from 0 through Bc7RgbaUnormSrgb, casting the index back to the enum. A
  // format placed after that value is not checked.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(G::Bc7RgbaUnormSrgb); ++i) {
    const auto f = static_cast<G>(i);
    EXPECT_EQ(gpu::texture_format_name(to_gpu_texture_format(f)), gpu_texture_format_name(f));
  }
}

// The unorm set here takes in unsigned BC6H, depth16 and sRGB formats. It leaves out half floats,
// signed BC6H, integer and packed float formats. The snorm set is tested separately.
TEST(GpuConverterFormats, NormalisedSets) {
  EXPECT_TRUE(is_unorm_texture_format(G::Bc6hRgbUfloat));
  EXPECT_FALSE(is_snorm_texture_format(G::Bc6hRgbUfloat));
  EXPECT_FALSE(is_unorm_texture_format(G::Rgba16Float));
  EXPECT_FALSE(is_snorm_texture_format(G::Rgba16Float));
  EXPECT_TRUE(is_unorm_texture_format(G::Depth16Unorm));
  EXPECT_TRUE(is_unorm_texture_format(G::Bgra8UnormSrgb));
  EXPECT_TRUE(is_snorm_texture_format(G::Bc5RgSnorm));
  EXPECT_FALSE(is_unorm_texture_format(G::Bc6hRgbFloat));
  EXPECT_FALSE(is_unorm_texture_format(G::Rgba8Uint));
  EXPECT_FALSE(is_unorm_texture_format(G::Rg11b10Ufloat));
}

TEST(GpuConverterFormats, EntryPointAndOptionsByKind) {
  struct Case {
    ConvertOptions::Kind kind;
    G source;
    std::string_view entry;
    std::uint32_t invert_y;
  };
  // The fs_rz_main entry is chosen for ReconstructZ and its InvertY variant from Rgba8Unorm. The
  // Bc5 kinds choose it only from Bc5RgUnorm and fall back to fs_main for BC7, signed BC5 or BC1.
  // invert_y still follows the InvertY kinds when the entry falls back.
  const Case cases[] = {
      {ConvertOptions::None, G::Bc5RgUnorm, "fs_main", 0},
      {ConvertOptions::ReconstructZ, G::Rgba8Unorm, "fs_rz_main", 0},
      {ConvertOptions::ReconstructZInvertY, G::Rgba8Unorm, "fs_rz_main", 1},
      {ConvertOptions::ReconstructZBc5, G::Bc5RgUnorm, "fs_rz_main", 0},
      {ConvertOptions::ReconstructZBc5, G::Bc7RgbaUnorm, "fs_main", 0},
      {ConvertOptions::ReconstructZBc5, G::Bc5RgSnorm, "fs_main", 0},
      {ConvertOptions::ReconstructZBc5InvertY, G::Bc1RgbaUnorm, "fs_main", 1},
      {ConvertOptions::ReconstructZBc5InvertY, G::Bc5RgUnorm, "fs_rz_main", 1},
      {ConvertOptions::ScaleBias, G::Rgba8Unorm, "fs_sb_main", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " from " << gpu_texture_format_name(c.source));
    EXPECT_EQ(converter_entry_point(c.kind, c.source), c.entry);
    // Scale 2 and bias -0.5 are passed every time, but only ScaleBias carries them into the
    // uniform. Every other kind gets the identity, 1 and 0.
    const gpu::OptionsUniform u = converter_options({c.kind, 2.0f, -0.5f}, c.source, G::Rgba8Unorm);
    EXPECT_EQ(u.invert_y, c.invert_y);
    EXPECT_EQ(u.scale, c.kind == ConvertOptions::ScaleBias ? 2.0f : 1.0f);
    EXPECT_EQ(u.bias, c.kind == ConvertOptions::ScaleBias ? -0.5f : 0.0f);
  }
  // With default options the uniform still depends on source and target. Unsigned BC6H into snorm
  // sets several flags to 1, while half float into 32-bit float leaves them all 0.
  const gpu::OptionsUniform u = converter_options({}, G::Bc6hRgbUfloat, G::Rgba8Snorm);
  EXPECT_EQ(u, (gpu::OptionsUniform{1, 0, 0, 1, 0, 1.0f, 0.0f}));
  EXPECT_EQ(converter_options({}, G::Rgba16Float, G::Rgba32Float), (gpu::OptionsUniform{0, 0, 0, 0, 0, 1.0f, 0.0f}));
}

// ---- conversions on the GPU ----

class GpuConverterTest : public gpu::testing::GpuTest {
 protected:
  // Builds a fresh converter for each call. R8G8B8A8_UNORM is the image format that refusal errors
  // report, as the refusals test checks.
  TextureResult<Bytes> run(G source, G target, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> data,
                           ConvertOptions options = {}) {
    const GpuConverter converter{gpu(), options, source, target, width, height, ImageFormat::R8G8B8A8_UNORM};
    return converter.convert(data);
  }

  // On error the test fails but an empty buffer is returned, so the caller's size or content
  // checks fail too instead of reading an error as bytes.
  Bytes run_ok(G source, G target, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> data,
               ConvertOptions options = {}) {
    auto r = run(source, target, width, height, data, options);
    EXPECT_TRUE(r) << r.error().message();
    return r ? *r : Bytes{};
  }
};

// A DDS fixture's block data (after the 128-byte header, and the 20-byte extension of DX10 files).
Bytes fixture_blocks(const std::string& name) {
  // A file shorter than the 128-byte header gives empty data, which callers catch with their
  // emptiness or size checks. "DX10" at offset 84 marks the extended header, so the blocks start
  // at 148 instead of 128.
  Bytes file = vantor::testing::read_file(vantor::testing::test_data_dir() / "gpu_converter" / (name + ".dds"));
  if (file.size() < 128) return {};
  const bool dx10 = file[84] == 'D' && file[85] == 'X' && file[86] == '1' && file[87] == '0';
  return Bytes(file.begin() + (dx10 ? 148 : 128), file.end());
}

Bytes fixture_reference(const std::string& name) {
  return vantor::testing::read_file(vantor::testing::test_data_dir() / "gpu_converter" / name);
}

// Compares `actual` (pixels of `actual_stride` bytes) against `expected` (pixels of
// `expected_stride` bytes) on the first `channels` channels; returns the largest difference.
int largest_difference(const Bytes& actual, std::size_t actual_stride, const Bytes& expected, std::size_t expected_stride,
                       std::size_t channels) {
  // A count mismatch fails the test, but the comparison still runs over the shorter of the two.
  EXPECT_EQ(actual.size() / actual_stride, expected.size() / expected_stride);
  int worst = 0;
  const std::size_t pixels = std::min(actual.size() / actual_stride, expected.size() / expected_stride);
  for (std::size_t p = 0; p < pixels; ++p) {
    for (std::size_t c = 0; c < channels; ++c) {
      // Bytes are widened to int before subtracting, so a negative difference stays negative and
      // std::abs sees it.
      worst = std::max(worst, std::abs(int{actual[p * actual_stride + c]} - int{expected[p * expected_stride + c]}));
    }
  }
  return worst;
}

TEST_F(GpuConverterTest, CopiesDistinctPixelsWithoutFlipOrPadding) {
  // 3 x 2 pixels, 12-byte rows: a flipped, culled or padded result cannot match.
  const Bytes pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                        13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  EXPECT_EQ(run_ok(G::Rgba8Unorm, G::Rgba8Unorm, 3, 2, pixels), pixels);
  // Further mip levels after level 0 are not read.
  Bytes with_levels = pixels;
  with_levels.insert(with_levels.end(), {99, 99, 99, 99});
  EXPECT_EQ(run_ok(G::Rgba8Unorm, G::Rgba8Unorm, 3, 2, with_levels), pixels);
}

TEST_F(GpuConverterTest, ReturnsRowsUnpadded) {
  const Bytes r8 = {10, 20, 30, 40, 50, 60};
  EXPECT_EQ(run_ok(G::R8Unorm, G::R8Unorm, 3, 2, r8), r8);  // 3-byte rows from 256-byte copies

  Bytes wide(100 * 3 * 4);  // 400-byte rows, padded to 512 on the GPU
  // Mixing i * 7 with the row index i / 400 makes every row differ, so a row shifted or padded on
  // the way back would not match.
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7 + i / 400);
  EXPECT_EQ(run_ok(G::Rgba8Unorm, G::Rgba8Unorm, 100, 3, wide), wide);

  // Red and blue swap places between bgra8unorm and rgba8unorm.
  EXPECT_EQ(run_ok(G::Bgra8Unorm, G::Rgba8Unorm, 1, 1, Bytes{30, 20, 10, 40}), (Bytes{10, 20, 30, 40}));
}

// Every fixture is 64 x 64 and comes back as 64 * 64 * 4 RGBA bytes. Reference files hold only the
// format's own channels, at stride 1, 2 or 4, and only those channels are compared. BC7 must match
// exactly, the others within 2.
TEST_F(GpuConverterTest, BlockFormatsDecodeLikePillow) {
  struct Case {
    const char* name;
    G source;
    const char* reference;
    std::size_t reference_stride;
    std::size_t channels;
    int tolerance;
  };
  const Case cases[] = {
      {"bc1_64x64", G::Bc1RgbaUnorm, "bc1_64x64.rgba", 4, 4, 2},
      {"bc3_64x64", G::Bc3RgbaUnorm, "bc3_64x64.rgba", 4, 4, 2},
      {"bc4_64x64", G::Bc4RUnorm, "bc4_64x64.r", 1, 1, 2},
      {"bc5_64x64", G::Bc5RgUnorm, "bc5_64x64.rg", 2, 2, 2},
      {"bc7_64x64", G::Bc7RgbaUnorm, "bc7_64x64.rgba", 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes blocks = fixture_blocks(c.name);
    // A missing fixture gives empty blocks and stops this case here, before any GPU work.
    ASSERT_FALSE(blocks.empty());
    const Bytes rgba = run_ok(c.source, G::Rgba8Unorm, 64, 64, blocks);
    ASSERT_EQ(rgba.size(), 64u * 64 * 4);
    EXPECT_LE(largest_difference(rgba, 4, fixture_reference(c.reference), c.reference_stride, c.channels), c.tolerance);
  }
}

// BC6H holds 16-bit floats: values above 1, and below 0 in the signed variant. Pillow decodes it
// into 8-bit RGB as floor(clamp(v, 0, 1) * 255), clamped and truncated, and interpolates without
// the format's rounding term, so its v can be one 16-bit float step low (see make_fixtures.py).
// Read back as floats, each GPU value v gives Pillow's byte under that rule from v or from the value
// one step below it (at most v / 1024 lower). Read back as rgba8unorm, which rounds where Pillow
// truncates, each byte is Pillow's or up to two more.
TEST_F(GpuConverterTest, Bc6hDecodesLikePillow) {
  struct Case {
    const char* name;
    G source;
    bool has_negatives;
  };
  const Case cases[] = {
      {"bc6h_uf16_64x64", G::Bc6hRgbUfloat, false},
      {"bc6h_sf16_64x64", G::Bc6hRgbFloat, true},
  };
  constexpr std::size_t PIXELS = 64 * 64;
  // Mirrors Pillow's clamp and truncation: 0.5 gives 127.5, truncated to 127, and 1.7 clamps to 1
  // and gives 255.
  auto truncated = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes blocks = fixture_blocks(c.name);
    const Bytes pillow = fixture_reference(std::string(c.name) + ".rgb");
    // A 64 x 64 BC6H image is 16 x 16 blocks of 16 bytes, 4096 bytes. Pillow's output is RGB, 3
    // bytes per pixel.
    ASSERT_EQ(blocks.size(), 16u * 16 * 16);
    ASSERT_EQ(pillow.size(), PIXELS * 3);

    const Bytes floats = run_ok(c.source, G::Rgba32Float, 64, 64, blocks);
    // Rgba32Float gives four 4-byte floats per pixel, 16 bytes.
    ASSERT_EQ(floats.size(), PIXELS * 16);
    std::size_t above_one = 0, negative = 0, mismatched = 0;
    for (std::size_t p = 0; p < PIXELS; ++p) {
      float v[4];
      std::memcpy(v, floats.data() + p * 16, sizeof v);
      EXPECT_EQ(v[3], 1.0f) << "pixel " << p;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        ASSERT_TRUE(std::isfinite(v[ch])) << "pixel " << p << " channel " << ch;
        above_one += v[ch] > 1.0f;
        negative += v[ch] < 0.0f;
        const int expected = pillow[p * 3 + ch];
        const int high = truncated(v[ch]);
        // The accepted range runs from the byte of v lowered by v / 1024 up to the byte of v
        // itself. For v = 0.5 both ends give 127, since 0.49951 * 255 is 127.375 and 0.5 * 255 is
        // 127.5.
        const int low = truncated(v[ch] - v[ch] / 1024.0f);
        // Only the first five mismatches are reported one by one. The count check below still
        // fails on any mismatch at all.
        if ((expected < low || expected > high) && ++mismatched <= 5) {
          ADD_FAILURE() << "pixel " << p << " channel " << ch << ": " << v[ch] << " gives " << low << " to " << high
                        << ", Pillow " << expected;
        }
      }
    }
    EXPECT_EQ(mismatched, 0u);
    // Values above 1 must be present, so the fixture really exercises clamping. Negatives must
    // appear in the signed variant and nowhere else.
    EXPECT_GT(above_one, 0u);
    EXPECT_EQ(negative > 0, c.has_negatives) << negative << " negative values";

    const Bytes rgba = run_ok(c.source, G::Rgba8Unorm, 64, 64, blocks);
    ASSERT_EQ(rgba.size(), PIXELS * 4);
    std::size_t outside = 0;
    for (std::size_t p = 0; p < PIXELS; ++p) {
      // BC6H carries no alpha, so alpha comes back as 255 here and as 1.0 in the float pass.
      EXPECT_EQ(rgba[p * 4 + 3], 255) << "pixel " << p;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        // The difference keeps its sign, so any byte below Pillow's fails.
        const int above_pillow = int{rgba[p * 4 + ch]} - int{pillow[p * 3 + ch]};
        if ((above_pillow < 0 || above_pillow > 2) && ++outside <= 5) {
          ADD_FAILURE() << "pixel " << p << " channel " << ch << ": " << int{rgba[p * 4 + ch]} << ", Pillow "
                        << int{pillow[p * 3 + ch]};
        }
      }
    }
    EXPECT_EQ(outside, 0u);
  }
}

TEST_F(GpuConverterTest, OddSizedBc7ComesBackExactAndUnpadded) {
  // A 5 x 3 BC7 image spans 2 x 1 blocks, but the result must be exactly 5 * 3 * 4 = 60 bytes,
  // with no block padding.
  const Bytes rgba = run_ok(G::Bc7RgbaUnorm, G::Rgba8Unorm, 5, 3, fixture_blocks("bc7_5x3"));
  EXPECT_EQ(rgba, fixture_reference("bc7_5x3.rgba"));
}

// A BC5 block whose every texel has red `r` and green `g` (both endpoints equal, indices 0).
Bytes bc5_block(std::uint8_t r, std::uint8_t g) {
  // Bytes 0 to 7 are the red channel's block and 8 to 15 the green's, each starting with its two
  // endpoints.
  Bytes block(16, 0);
  block[0] = block[1] = r;
  block[8] = block[9] = g;
  return block;
}

TEST_F(GpuConverterTest, Bc5NormalMapsGetZRebuilt) {
  struct Case {
    std::uint8_t r, g;
    ConvertOptions::Kind kind;
    std::array<std::uint8_t, 4> expected;
  };
  // Red and green are read as x and y in -1 to 1, and blue gets z = sqrt(1 - x² - y²). For 64, 200
  // that is x -0.498, y 0.569, z 0.654, so blue is 211. The pair 0, 0 gives (-1, -1), longer than
  // 1, so it is scaled to (-0.707, -0.707) with z 0, giving bytes 37, 37, 128. InvertY negates y,
  // turning 200 into 55.
  const Case cases[] = {
      {128, 128, ConvertOptions::ReconstructZBc5, {128, 128, 255, 255}},  // the flat normal
      {255, 128, ConvertOptions::ReconstructZBc5, {255, 128, 128, 255}},
      {0, 0, ConvertOptions::ReconstructZBc5, {37, 37, 128, 255}},
      {255, 255, ConvertOptions::ReconstructZBc5, {218, 218, 128, 255}},  // z = 0, never NaN
      {64, 200, ConvertOptions::ReconstructZ, {64, 200, 211, 255}},
      {128, 128, ConvertOptions::ReconstructZBc5InvertY, {128, 127, 255, 255}},
      {0, 0, ConvertOptions::ReconstructZBc5InvertY, {37, 218, 128, 255}},
      {64, 200, ConvertOptions::ReconstructZInvertY, {64, 55, 211, 255}},
      {128, 64, ConvertOptions::ReconstructZInvertY, {128, 191, 238, 255}},  // (0.5, 0.75, 0.933)
      {10, 20, ConvertOptions::None, {10, 20, 0, 255}},  // a plain copy: blue 0, alpha 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "red " << int{c.r} << " green " << int{c.g} << " kind " << c.kind);
    // A 4 x 4 image is exactly one BC5 block and comes back as 16 pixels of 4 bytes. Scale 1 and
    // bias 0 keep those two terms neutral.
    const Bytes rgba = run_ok(G::Bc5RgUnorm, G::Rgba8Unorm, 4, 4, bc5_block(c.r, c.g), {c.kind, 1.0f, 0.0f});
    ASSERT_EQ(rgba.size(), 64u);
    for (std::size_t p = 0; p < 16; ++p) {
      for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(rgba[p * 4 + ch], c.expected[ch], 1) << "pixel " << p << " channel " << ch;
    }
  }
}

TEST_F(GpuConverterTest, RemapsRangesAndAppliesScaleAndBias) {
  const Bytes unorm = {0, 128, 255, 255};
  // unorm to snorm: 0 -> -1, 0.5 -> 0, 1 -> 1 on every channel, alpha included.
  const Bytes snorm = run_ok(G::Rgba8Unorm, G::Rgba8Snorm, 1, 1, unorm);
  ASSERT_EQ(snorm.size(), 4u);
  // Snorm -1 is written as -127, not -128.
  EXPECT_EQ(static_cast<std::int8_t>(snorm[0]), -127);
  EXPECT_NEAR(static_cast<std::int8_t>(snorm[1]), 0, 1);
  EXPECT_EQ(static_cast<std::int8_t>(snorm[2]), 127);
  EXPECT_EQ(static_cast<std::int8_t>(snorm[3]), 127);
  // snorm to unorm: -1 -> 0, 0 -> 0.5, 1 -> 1.
  const Bytes back = run_ok(G::Rgba8Snorm, G::Rgba8Unorm, 1, 1, Bytes{0x81, 0x00, 0x7F, 0x7F});
  EXPECT_EQ(back, (Bytes{0, 128, 255, 255}));
  // Scale and bias act on colour only; the target saturates.
  const Bytes scaled = run_ok(G::Rgba8Unorm, G::Rgba8Unorm, 1, 1, Bytes{64, 200, 255, 100}, {ConvertOptions::ScaleBias, 2.0f, -0.25f});
  ASSERT_EQ(scaled.size(), 4u);
  EXPECT_NEAR(scaled[0], 64, 1);   // 0.251 * 2 - 0.25
  EXPECT_EQ(scaled[1], 255);       // 1.32, saturated
  EXPECT_EQ(scaled[2], 255);
  EXPECT_EQ(scaled[3], 100);
  // Scale 1 and bias 0 return the sample unchanged.
  EXPECT_EQ(run_ok(G::Rgba8Unorm, G::Rgba8Unorm, 1, 1, Bytes{64, 200, 255, 100}, {ConvertOptions::ScaleBias, 1.0f, 0.0f}),
            (Bytes{64, 200, 255, 100}));
  // With a float target nothing is remapped: the sample arrives as it is.
  const Bytes floats = run_ok(G::Rgba8Unorm, G::Rgba32Float, 1, 1, Bytes{0, 51, 255, 128});
  ASSERT_EQ(floats.size(), 16u);
  float f[4];
  std::memcpy(f, floats.data(), 16);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_NEAR(f[1], 0.2f, 1e-6);
  EXPECT_EQ(f[2], 1.0f);
  EXPECT_NEAR(f[3], 128.0f / 255.0f, 1e-6);
  // An sRGB source is decoded on sampling; a linear target keeps the linear value.
  const Bytes linear = run_ok(G::Rgba8UnormSrgb, G::Rgba8Unorm, 1, 1, Bytes{188, 255, 0, 77});
  EXPECT_NEAR(linear[0], 128, 1);
  EXPECT_EQ(linear[1], 255);
  EXPECT_EQ(linear[2], 0);
  EXPECT_EQ(linear[3], 77);
}

TEST_F(GpuConverterTest, RefusesWhatTheGpuCannotDoWell) {
  const Bytes pixels(64, 0);
  struct Case {
    G source, target;
    std::uint32_t width, height;
    TextureErrorKind kind;
  };
  // One past the device's own reported maximum 2D dimension, so this case follows whatever adapter
  // runs the test.
  const std::uint32_t too_big = gpu().limits().max_texture_dimension_2d + 1;
  const Case cases[] = {
      {G::Rgba8Uint, G::Rgba8Unorm, 2, 2, TextureErrorKind::UnsupportedFormat},
      {G::R32Uint, G::Rgba8Unorm, 2, 2, TextureErrorKind::UnsupportedFormat},  // R32_TYPELESS
      {G::Depth32Float, G::Rgba8Unorm, 2, 2, TextureErrorKind::UnsupportedFormat},
      {G::Depth16Unorm, G::Rgba8Unorm, 2, 2, TextureErrorKind::UnsupportedFormat},
      {G::Rgba8Unorm, G::Rgba8Uint, 2, 2, TextureErrorKind::UnsupportedFormat},
      {G::Rgba8Unorm, G::Bc7RgbaUnorm, 4, 4, TextureErrorKind::UnsupportedFormat},
      {G::Rgba8Unorm, G::Rgba8Unorm, 0, 2, TextureErrorKind::InvalidDimensions},
      {G::R8Unorm, G::R8Unorm, too_big, 1, TextureErrorKind::InvalidDimensions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << gpu_texture_format_name(c.source) << " -> " << gpu_texture_format_name(c.target)
                                    << " " << c.width << " x " << c.height);
    auto r = run(c.source, c.target, c.width, c.height, pixels);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind) << r.error().message();
    // Format refusals name the image format given to the converter in run, not the GPU format.
    // Dimension refusals carry the width instead.
    if (c.kind == TextureErrorKind::UnsupportedFormat) {
      EXPECT_EQ(r.error().format, ImageFormat::R8G8B8A8_UNORM);
    } else {
      EXPECT_EQ(r.error().width, c.width);
    }
  }
}

TEST_F(GpuConverterTest, EveryTruncatedFrameIsRefused) {
  const Bytes rgba(3 * 2 * 4, 7);
  // Every length from 0 up to 23 bytes of the 24-byte 3 x 2 frame must be refused as
  // UnsupportedUnpack.
  for (std::size_t n = 0; n < rgba.size(); ++n) {
    auto r = run(G::Rgba8Unorm, G::Rgba8Unorm, 3, 2, std::span(rgba).first(n));
    ASSERT_FALSE(r) << n << " bytes";
    EXPECT_EQ(r.error().kind, TextureErrorKind::UnsupportedUnpack) << n << " bytes";
  }
  const Bytes bc7 = fixture_blocks("bc7_5x3");  // two blocks
  // The 5 x 3 BC7 data is two 16-byte blocks, 32 bytes. Empty data, one byte, one block and one
  // byte short must all be refused.
  for (std::size_t n : {0, 1, 16, 31}) {
    auto r = run(G::Bc7RgbaUnorm, G::Rgba8Unorm, 5, 3, std::span(bc7).first(n));
    ASSERT_FALSE(r) << n << " bytes";
    EXPECT_EQ(r.error().kind, TextureErrorKind::UnsupportedUnpack);
  }
}

TEST_F(GpuConverterTest, EightThreadsConvertAtOnce) {
  constexpr int THREADS = 8;
  const Bytes bc7 = fixture_blocks("bc7_64x64");
  const Bytes expected = fixture_reference("bc7_64x64.rgba");
  // The latch opens only once all eight threads have arrived, so their conversions start together.
  std::latch start(THREADS);
  std::vector<Bytes> results(THREADS);
  std::vector<Bytes> copies(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    // Even threads decode the 64 x 64 BC7 fixture. Odd threads copy a 17 x 9 RGBA frame whose
    // pattern depends on i, so results crossing between threads would show. Each thread writes
    // only its own slot of the presized vectors.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      if (i % 2 == 0) {
        const GpuConverter c{gpu(), {}, G::Bc7RgbaUnorm, G::Rgba8Unorm, 64, 64, ImageFormat::R8G8B8A8_UNORM};
        auto r = c.convert(bc7);
        // A failed conversion leaves the slot empty, which the comparison after the joins reports
        // as a failure.
        if (r) results[i] = std::move(*r);
      } else {
        Bytes pixels(17 * 9 * 4);
        for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<std::uint8_t>(k * (i + 3));
        copies[i] = pixels;
        const GpuConverter c{gpu(), {}, G::Rgba8Unorm, G::Rgba8Unorm, 17, 9, ImageFormat::R8G8B8A8_UNORM};
        auto r = c.convert(pixels);
        if (r) results[i] = std::move(*r);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < THREADS; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(results[i], expected) << "thread " << i;
    } else {
      EXPECT_EQ(results[i], copies[i]) << "thread " << i;
    }
  }
}

}  // namespace
}  // namespace vantor::texture
