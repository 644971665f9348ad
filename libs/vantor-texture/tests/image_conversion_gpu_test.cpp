// Image::convert and Image::process where they take the GPU route.

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/texture/image.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;
using Bytes = std::vector<std::uint8_t>;

class ImageGpuTest : public gpu::testing::GpuTest {};

Image image_of(ImageFormat format, std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::vector<Bytes> frames) {
  Image image;
  image.format = format;
  image.width = w;
  image.height = h;
  image.mipmaps = mips;
  image.frames.assign(frames.begin(), frames.end());
  return image;
}

// BC1 blocks whose both end points are pure red (565: F800): every texel is red.
Bytes red_bc1_blocks(std::size_t blocks) {
  Bytes b;
  for (std::size_t i = 0; i < blocks; ++i) b.insert(b.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
  return b;
}

TEST_F(ImageGpuTest, BlockCompressedSourceKeepsLevelZeroOnly) {
  // 8 x 8 with 4 levels: 4 + 1 + 1 + 1 blocks a frame; two frames.
  Image image = image_of(F::BC1_UNORM, 8, 8, 4, {red_bc1_blocks(7), red_bc1_blocks(7)});
  ASSERT_TRUE(image.convert(F::R8G8B8A8_UNORM));
  EXPECT_EQ(image.format, F::R8G8B8A8_UNORM);
  EXPECT_EQ(image.mipmaps, 1u);
  ASSERT_EQ(image.frames.size(), 2u);
  for (const auto& frame : image.frames) {
    ASSERT_EQ(frame.size(), 8u * 8u * 4u);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
      EXPECT_EQ(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(i), frame.begin() + static_cast<std::ptrdiff_t>(i + 4)),
                (Bytes{255, 0, 0, 255}));
    }
  }
}

TEST_F(ImageGpuTest, ScaleBiasOnSrgbPassesThroughLinearAndEncodesBack) {
  // sRGB 188 decodes to about linear 128, which the approximate encoding turns into 188 again.
  Image image = image_of(F::R8G8B8A8_UNORM_SRGB, 2, 1, 1, {{188, 188, 188, 77, 188, 188, 188, 200}});
  ASSERT_TRUE(image.process(ImageOperation::scale_bias(1.0f, 0.0f)));
  EXPECT_EQ(image.format, F::R8G8B8A8_UNORM_SRGB);
  EXPECT_EQ(image.mipmaps, 1u);
  EXPECT_EQ(image.frames[0], (Bytes{188, 188, 188, 77, 188, 188, 188, 200}));
}

TEST_F(ImageGpuTest, ScaleBiasOnSrgbEncodesSmallValuesOnTheLinearSegment) {
  // sRGB 13 decodes to linear byte 1 (0.0039). Scaled to at most 0.0031308 it is encoded as
  // 12.92 x v: 0.7 gives 0.00275, byte 9; 0.2 gives 0.00078, byte 3, where the power curve
  // would give 0. Unscaled it stays on the power curve and comes back as 13.
  struct Case {
    float scale;
    std::uint8_t out;
  };
  const Case cases[] = {{0.7f, 9}, {0.2f, 3}, {1.0f, 13}};
  for (const Case& c : cases) {
    Image image = image_of(F::R8G8B8A8_UNORM_SRGB, 1, 1, 1, {{13, 13, 13, 77}});
    ASSERT_TRUE(image.process(ImageOperation::scale_bias(c.scale, 0.0f)));
    EXPECT_EQ(image.format, F::R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ(image.frames[0], (Bytes{c.out, c.out, c.out, 77})) << "scale " << c.scale;
  }
}

TEST_F(ImageGpuTest, ScaleBiasOnBlockFormatsEndsAsRgba) {
  Image srgb = image_of(F::BC1_UNORM_SRGB, 4, 4, 3, {red_bc1_blocks(3)});
  ASSERT_TRUE(srgb.process(ImageOperation::scale_bias(0.5f, 0.0f)));
  EXPECT_EQ(srgb.format, F::R8G8B8A8_UNORM_SRGB);
  EXPECT_EQ(srgb.mipmaps, 1u);
  EXPECT_EQ(srgb.frames[0].size(), 64u);

  // BC5: red and green end points 255 with index 0; blue comes out 0.
  Bytes bc5(16, 0);
  bc5[0] = bc5[1] = 255;
  bc5[8] = bc5[9] = 255;
  Image linear = image_of(F::BC5_UNORM, 4, 4, 1, {bc5});
  ASSERT_TRUE(linear.process(ImageOperation::scale_bias(0.5f, 0.0f)));
  EXPECT_EQ(linear.format, F::R8G8B8A8_UNORM);
  ASSERT_EQ(linear.frames[0].size(), 64u);
  EXPECT_NEAR(linear.frames[0][0], 128, 1);
  EXPECT_NEAR(linear.frames[0][1], 128, 1);
}

TEST_F(ImageGpuTest, Bc5NormalMapKeepsItsBytesForDds) {
  // A DDS export converts to the source format itself: nothing changes, whatever the options.
  Bytes bc5(16, 7);
  Image image = image_of(F::BC5_UNORM, 4, 4, 1, {bc5});
  ASSERT_TRUE(image.convert(F::BC5_UNORM, ConvertOptions{ConvertOptions::ReconstructZBc5}));
  EXPECT_EQ(image.frames[0], bc5);
  EXPECT_EQ(image.format, F::BC5_UNORM);
}

}  // namespace
}  // namespace vantor::texture
