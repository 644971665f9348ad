/*
 * Tests the CPU side of Image::convert, Image::unpack and the software swizzle without a GPU
 * fixture. It covers same-format and refused conversions, widening of three-channel and one-bit
 * formats, and byte reordering between RGBA, BGRA and ARGB layouts. It also checks GPU-route
 * conversions that fail or finish before any GPU work is needed. Images are assembled directly by
 * make_image, and counting fills bytes 1, 2, 3 and so on, so every moved byte can be traced.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "vantor/texture/image.h"
#include "vantor/texture/software_swizzle.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;
using Bytes = std::vector<std::uint8_t>;

// Fields are set directly, so a frame's size need not match what the format implies. The short-
// and overlong-frame tests rely on this.
Image make_image(ImageFormat format, std::uint32_t w, std::uint32_t h, std::uint32_t mips,
                 std::vector<Bytes> frames) {
  Image image;
  image.format = format;
  image.width = w;
  image.height = h;
  image.mipmaps = mips;
  image.frames.assign(frames.begin(), frames.end());
  return image;
}

// Values start at 1 and, being single bytes, wrap through 0 if n exceeds 255.
Bytes counting(std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), std::uint8_t{1});
  return b;
}

TEST(ImageConvert, SameFormatChangesNothingWhateverTheOptions) {
  // Converting to the same format must return the frame untouched, even with ScaleBias of 2 and
  // 0.5 or with ReconstructZ.
  const ConvertOptions options[] = {{}, {ConvertOptions::ScaleBias, 2.0f, 0.5f}, {ConvertOptions::ReconstructZ}};
  for (const auto& o : options) {
    Image image = make_image(F::BC5_UNORM, 4, 4, 1, {counting(16)});
    ASSERT_TRUE(image.convert(F::BC5_UNORM, o));
    EXPECT_EQ(image.frames[0], counting(16));
    EXPECT_EQ(image.format, F::BC5_UNORM);
  }
}

TEST(ImageConvert, RefusesABlockCompressedTargetFirst) {
  // The source is an integer format, itself unsupported, yet the error names BC7_UNORM. The
  // block-compressed target is refused first, and the frame is left as it was.
  Image image = make_image(F::R8G8B8A8_UINT, 4, 4, 1, {counting(64)});
  auto r = image.convert(F::BC7_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::unsupported_format(F::BC7_UNORM));
  EXPECT_EQ(image.frames[0], counting(64));
}

TEST(ImageConvert, RefusesIntegerSourcesAndFormatsWithoutGpuFormat) {
  Image integer = make_image(F::R8G8B8A8_UINT, 1, 1, 1, {counting(4)});
  auto r = integer.convert(F::R8G8B8A8_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::unsupported_format(F::R8G8B8A8_UNORM));

  // This error names the source, B8G8R8X8_UNORM, whereas the integer case above names the target.
  Image bgrx = make_image(F::B8G8R8X8_UNORM, 1, 1, 1, {counting(4)});
  r = bgrx.convert(F::R8G8B8A8_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::unsupported_format(F::B8G8R8X8_UNORM));
}

TEST(ImageConvert, WidensThreeByteFormatsAndKeepsEveryLevel) {
  // 2 x 2 with 2 levels: 4 + 1 pixels.
  Image image = make_image(F::R8G8B8, 2, 2, 2, {counting(15)});
  ASSERT_TRUE(image.convert(F::R8G8B8A8_UNORM));
  EXPECT_EQ(image.format, F::R8G8B8A8_UNORM);
  EXPECT_EQ(image.mipmaps, 2u);
  const Bytes expected = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255};
  EXPECT_EQ(image.frames[0], expected);

  Image to_bgra = make_image(F::R8G8B8, 1, 1, 1, {{10, 20, 30}});
  ASSERT_TRUE(to_bgra.convert(F::B8G8R8A8_UNORM));
  EXPECT_EQ(to_bgra.frames[0], (Bytes{30, 20, 10, 255}));
  EXPECT_EQ(to_bgra.format, F::B8G8R8A8_UNORM);

  // B8G8R8 to R8G8B8 swaps bytes 0 and 2 of each pixel.
  Image swap = make_image(F::B8G8R8, 2, 1, 1, {{1, 2, 3, 4, 5, 6}});
  ASSERT_TRUE(swap.convert(F::R8G8B8));
  EXPECT_EQ(swap.frames[0], (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ImageConvert, WidensFloatAndIntegerThreeChannelFormats) {
  struct Case {
    ImageFormat source, result;
    Bytes fill;
  };
  // Each 12-byte pixel gains a fourth 4-byte channel. The fill is all-ones bytes for typeless and
  // uint, and 1.0f in little-endian bytes for float.
  const Case cases[] = {
      {F::R32G32B32_TYPELESS, F::R32G32B32A32_TYPELESS, {0xFF, 0xFF, 0xFF, 0xFF}},
      {F::R32G32B32_FLOAT, F::R32G32B32A32_FLOAT, {0x00, 0x00, 0x80, 0x3F}},
      {F::R32G32B32_UINT, F::R32G32B32A32_UINT, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    Image image = make_image(c.source, 1, 1, 1, {counting(12)});
    ASSERT_TRUE(image.unpack());
    EXPECT_EQ(image.format, c.result);
    Bytes expected = counting(12);
    expected.insert(expected.end(), c.fill.begin(), c.fill.end());
    EXPECT_EQ(image.frames[0], expected);
  }
}

TEST(ImageConvert, WidensOneBitPixelsToBytes) {
  // At 10 pixels wide each row takes 2 bytes, read most significant bit first, and row 1 starts at
  // byte 2. Row 0, 0xC0 0x40, gives 255, 255, seven zeros, then 255. The trailing 0x99 belongs to
  // later levels and is dropped, leaving one level.
  Image image = make_image(F::R1_UNORM, 10, 2, 3, {{0xC0, 0x40, 0xFF, 0x00, 0x99}});
  ASSERT_TRUE(image.convert(F::R8_UNORM));
  EXPECT_EQ(image.format, F::R8_UNORM);
  EXPECT_EQ(image.mipmaps, 1u);
  const Bytes expected = {255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0};
  EXPECT_EQ(image.frames[0], expected);

  // Two rows of 2 bytes need 4, and only 3 are given, so the conversion fails with read_overrun
  // and the image keeps its format.
  Image short_frame = make_image(F::R1_UNORM, 10, 2, 1, {{0xC0, 0x40, 0xFF}});
  auto r = short_frame.convert(F::R8_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::read_overrun());
  EXPECT_EQ(short_frame.format, F::R1_UNORM);  // unchanged on failure
}

TEST(ImageConvert, ExpandPixelsRefusesAnOverlongSourceAndZeroFillsAShortOne) {
  // Six bytes make two 3-byte pixels, which do not fit the 4-byte output of a 1 x 1 image.
  Image overlong = make_image(F::R8G8B8, 1, 1, 1, {counting(6)});
  auto r = overlong.unpack();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::write_overrun());
  EXPECT_EQ(overlong.format, F::R8G8B8);

  // Four bytes for two pixels: the first is widened, the lone extra byte is dropped and the second
  // pixel stays all zero, alpha included.
  Image short_frame = make_image(F::R8G8B8, 2, 1, 1, {{1, 2, 3, 4}});
  ASSERT_TRUE(short_frame.unpack());
  EXPECT_EQ(short_frame.frames[0], (Bytes{1, 2, 3, 255, 0, 0, 0, 0}));
}

TEST(ImageConvert, UnpackRefusesOtherFormats) {
  // R8_UNORM has nothing to widen and is refused with UnsupportedUnpack.
  Image image = make_image(F::R8_UNORM, 1, 1, 1, {{1}});
  auto r = image.unpack();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, TextureErrorKind::UnsupportedUnpack);
}

TEST(SoftwareSwizzle, RgbaToBgraKeepsEveryLevelAndAlpha) {
  // 4 x 4 with 3 levels: 16 + 4 + 1 = 21 pixels.
  Bytes pixels = counting(84);
  Image image = make_image(F::R8G8B8A8_UNORM, 4, 4, 3, {pixels});
  ASSERT_TRUE(image.convert(F::B8G8R8A8_UNORM));
  EXPECT_EQ(image.mipmaps, 3u);
  for (std::size_t i = 0; i < 84; i += 4) {
    EXPECT_EQ(image.frames[0][i], pixels[i + 2]);
    EXPECT_EQ(image.frames[0][i + 1], pixels[i + 1]);
    EXPECT_EQ(image.frames[0][i + 2], pixels[i]);
    EXPECT_EQ(image.frames[0][i + 3], pixels[i + 3]);
  }
}

TEST(SoftwareSwizzle, PairsGiveTheirByteOrders) {
  struct Case {
    ImageFormat source, target;
    Bytes before, after;
  };
  const Case cases[] = {
      {F::R8G8B8A8_UNORM, F::A8R8G8B8, {10, 20, 30, 40}, {40, 10, 20, 30}},
      {F::R8G8B8A8_UNORM, F::B8G8R8A8_UNORM, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {F::B8G8R8A8_UNORM, F::A8R8G8B8, {30, 20, 10, 40}, {40, 10, 20, 30}},
      {F::A8R8G8B8, F::R8G8B8A8_UNORM, {40, 10, 20, 30}, {10, 20, 30, 40}},
      {F::A8R8G8B8, F::B8G8R8A8_UNORM, {40, 10, 20, 30}, {30, 20, 10, 40}},
      {F::R8G8B8A8_TYPELESS, F::B8G8R8A8_TYPELESS, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {F::B8G8R8A8_UNORM_SRGB, F::R8G8B8A8_UNORM_SRGB, {1, 2, 3, 4}, {3, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(is_software_swizzle(c.source, c.target));
    // A trailing partial pixel is left alone.
    Bytes frame = c.before;
    frame.push_back(99);
    Image image = make_image(c.source, 1, 1, 1, {frame});
    ASSERT_TRUE(image.convert(c.target));
    Bytes expected = c.after;
    expected.push_back(99);
    EXPECT_EQ(image.frames[0], expected) << image_format_name(c.source);
    EXPECT_EQ(image.format, c.target);
  }
  // Changing colour space, UNORM to UNORM_SRGB, is not a swizzle pair, and neither is a BGRX
  // source.
  EXPECT_FALSE(is_software_swizzle(F::R8G8B8A8_UNORM, F::B8G8R8A8_UNORM_SRGB));
  EXPECT_FALSE(is_software_swizzle(F::B8G8R8X8_UNORM, F::R8G8B8A8_UNORM));
}

TEST(SoftwareSwizzle, RefusesAPairItHasNoSwizzleFor) {
  Image image = make_image(F::R8G8B8A8_UNORM, 1, 1, 1, {counting(4)});
  // Called directly with a pair outside its table, the swizzle reports invalid_format_change
  // naming the target.
  auto r = software_swizzle_frames(image, F::R16G16_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::invalid_format_change(F::R16G16_UNORM));
}

TEST(ImageConvert, GpuRouteChecksFramesBeforeChangingAnything) {
  // An 8 x 8 BC1 level 0 alone needs 4 blocks of 8 bytes, so 8 bytes are refused before mipmaps
  // changes from 5.
  Image image = make_image(F::BC1_UNORM, 8, 8, 5, {Bytes(8)});
  auto r = image.convert(F::R8G8B8A8_UNORM);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, TextureErrorKind::UnsupportedUnpack);
  EXPECT_EQ(image.mipmaps, 5u);
}

TEST(ImageConvert, GpuRouteOnAnImageWithoutFramesEndsWithOneLevel) {
  // With no frames there is nothing to check or convert, yet the format and the level count still
  // change.
  Image image = make_image(F::BC1_UNORM, 8, 8, 5, {});
  ASSERT_TRUE(image.convert(F::R8G8B8A8_UNORM));
  EXPECT_EQ(image.mipmaps, 1u);
  EXPECT_EQ(image.format, F::R8G8B8A8_UNORM);
}

}  // namespace
}  // namespace vantor::texture
