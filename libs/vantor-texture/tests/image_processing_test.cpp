/*
 * Tests the CPU image operations on small RGBA8 images built by rgba(). These are rebuilding a
 * normal map's blue channel from red and green (optionally flipping green), scale and bias on the
 * colour channels, the approximate power used for sRGB encoding, and the tables that pick which
 * normal-map step an export runs. The cases check that every level of every frame is rewritten,
 * that bytes after the last whole pixel are kept, and that unsupported formats are refused without
 * change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vantor/texture/image_processing.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;
using Bytes = std::vector<std::uint8_t>;

Image rgba(Bytes pixels, ImageFormat format = F::R8G8B8A8_UNORM) {
  Image image;
  image.format = format;
  // Width counts only whole 4-byte pixels, so 5 bytes make one pixel plus a trailing byte.
  image.width = static_cast<std::uint32_t>(pixels.size() / 4);
  image.height = 1;
  image.mipmaps = 1;
  image.frames.push_back(std::move(pixels));
  return image;
}

TEST(ReconstructNormalZ, RebuildsBlueFromRedAndGreen) {
  struct Case {
    std::uint8_t r, g;
    bool invert;
    std::uint8_t out_r, out_g, out_b;
  };
  // A byte of 128 is the centre, so (128,128) gives z = 1, stored as 255. (0,0) is (-1,-1) and
  // lies outside the unit circle, so it is scaled to length 1: -0.707 → 37, with z 0 → 128.
  // Flipping green turns 200 into 55 and 128 into 127.
  const Case cases[] = {
      {128, 128, false, 128, 128, 255}, {255, 128, false, 255, 128, 128},
      {0, 0, false, 37, 37, 128},       {255, 255, false, 218, 218, 128},
      {64, 200, false, 64, 200, 211},   {128, 128, true, 128, 127, 255},
      {0, 0, true, 37, 218, 128},       {64, 200, true, 64, 55, 211},
  };
  for (const auto& c : cases) {
    Image image = rgba({c.r, c.g, 7, 9, 1});  // one pixel and a trailing byte
    ASSERT_TRUE(image.process(ImageOperation{c.invert ? ImageOperation::ReconstructNormalZInvertY
                                                      : ImageOperation::ReconstructNormalZ}));
    // Blue comes from red and green, alpha is forced to 255, and the trailing byte keeps its value
    // 1.
    EXPECT_EQ(image.frames[0], (Bytes{c.out_r, c.out_g, c.out_b, 255, 1}))
        << int(c.r) << "," << int(c.g) << (c.invert ? " flipped" : "");
  }
}

// BC5 is refused, and the frame's bytes stay as they were.
TEST(ReconstructNormalZ, RefusesOtherFormatsUntouched) {
  Image image = rgba(Bytes(16, 3), F::BC5_UNORM);
  auto r = image.reconstruct_normal_z(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), TextureError::unsupported_format(F::BC5_UNORM));
  EXPECT_EQ(image.frames[0], Bytes(16, 3));
}

TEST(ScaleBias, AppliesToColourAndKeepsAlpha) {
  struct Case {
    float scale, bias;
    Bytes in, out;
  };
  // Colour saturates: 2 × 200 gives 255. Bias is in units of the full range, so -1 takes 255 to 0.
  // For 0.5 and 0.25: 10/255 × 0.5 + 0.25 = 0.2696 → 68.75 → 69. Alpha is never touched.
  const Case cases[] = {
      {1.0f, 0.0f, {0, 17, 128, 255}, {0, 17, 128, 255}},
      {2.0f, 0.0f, {200, 64, 0, 33}, {255, 128, 0, 33}},
      {1.0f, -1.0f, {200, 64, 255, 33}, {0, 0, 0, 33}},
      {0.5f, 0.25f, {10, 10, 10, 10}, {69, 69, 69, 10}},
  };
  for (const auto& c : cases) {
    Image image = rgba(c.in);
    ASSERT_TRUE(image.process(ImageOperation::scale_bias(c.scale, c.bias)));
    EXPECT_EQ(image.frames[0], c.out) << c.scale << " " << c.bias;
    EXPECT_EQ(image.format, F::R8G8B8A8_UNORM);
  }
}

TEST(ScaleBias, SwizzlesBgraFirstAndKeepsLevels) {
  Image image = rgba({30, 20, 10, 40, 1, 2, 3, 4, 5, 6, 7, 8}, F::B8G8R8A8_UNORM);
  image.width = 2;
  image.mipmaps = 2;  // the last pixel is level 1 (1 x 1)
  ASSERT_TRUE(image.process(ImageOperation::scale_bias(2.0f, 0.0f)));
  EXPECT_EQ(image.format, F::R8G8B8A8_UNORM);
  EXPECT_EQ(image.mipmaps, 2u);
  // BGRA is swizzled to RGBA first: (30,20,10) becomes (10,20,30), then doubled to (20,40,60). The
  // level-1 pixel (5,6,7) becomes (14,12,10).
  EXPECT_EQ(image.frames[0], (Bytes{20, 40, 60, 40, 6, 4, 2, 4, 14, 12, 10, 8}));
}

TEST(ImageProcessing, RewritesEveryLevelOfEveryFrame) {
  // 2 x 1 with two levels: two pixels of level 0, then the one pixel of level 1, in each of two
  // frames. Every pixel has its own input, so a skipped level or frame shows.
  struct Case {
    const char* what;
    ImageOperation operation;
    Bytes frame0, frame1, out0, out1;
  };
  // In "scale 2", frame 1's level-1 pixel (10,200,64,250) becomes (20,255,128,250): 200 saturates,
  // and alpha stays.
  const Case cases[] = {
      {"rebuild Z", ImageOperation{ImageOperation::ReconstructNormalZ},
       {128, 128, 7, 9, 255, 128, 7, 9, 0, 0, 7, 9},
       {64, 200, 1, 1, 0, 0, 1, 1, 255, 255, 1, 1},
       {128, 128, 255, 255, 255, 128, 128, 255, 37, 37, 128, 255},
       {64, 200, 211, 255, 37, 37, 128, 255, 218, 218, 128, 255}},
      {"rebuild Z, flip Y", ImageOperation{ImageOperation::ReconstructNormalZInvertY},
       {128, 128, 7, 9, 0, 0, 7, 9, 64, 200, 7, 9},
       {64, 200, 1, 1, 128, 128, 1, 1, 0, 0, 1, 1},
       {128, 127, 255, 255, 37, 218, 128, 255, 64, 55, 211, 255},
       {64, 55, 211, 255, 128, 127, 255, 255, 37, 218, 128, 255}},
      {"scale 2", ImageOperation::scale_bias(2.0f, 0.0f),
       {64, 200, 0, 33, 10, 10, 10, 10, 64, 64, 64, 77},
       {200, 64, 10, 1, 0, 0, 0, 0, 10, 200, 64, 250},
       {128, 255, 0, 33, 20, 20, 20, 10, 128, 128, 128, 77},
       {255, 128, 20, 1, 0, 0, 0, 0, 20, 255, 128, 250}},
  };
  for (const Case& c : cases) {
    Image image = rgba(c.frame0);
    image.width = 2;
    image.mipmaps = 2;
    image.frames.push_back(c.frame1);
    ASSERT_TRUE(image.process(c.operation)) << c.what;
    EXPECT_EQ(image.frames[0], c.out0) << c.what;
    EXPECT_EQ(image.frames[1], c.out1) << c.what;
    EXPECT_EQ(image.mipmaps, 2u) << c.what;
  }
}

TEST(ScaleBias, NanBecomesZero) {
  // NaN (a NaN scale or bias, or 0 x infinity) stores 0; infinity saturates.
  struct Case {
    float scale, bias;
    Bytes out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // With infinite scale, red 0 gives 0 × infinity = NaN → 0, while 10 and 255 saturate to 255.
  // Negative infinity clamps every channel to 0.
  const Case cases[] = {
      {nan, 0.0f, {0, 0, 0, 33}},
      {1.0f, nan, {0, 0, 0, 33}},
      {inf, 0.0f, {0, 255, 255, 33}},
      {-inf, 0.0f, {0, 0, 0, 33}},
  };
  for (const Case& c : cases) {
    Image image = rgba({0, 10, 255, 33});
    ASSERT_TRUE(image.process(ImageOperation::scale_bias(c.scale, c.bias)));
    EXPECT_EQ(image.frames[0], c.out) << c.scale << " " << c.bias;
  }
}

TEST(ApproximatePow, EncodesSrgbWithinOneStepOfTheExactCurve) {
  // The sRGB encoding of byte b / 255 with the approximate power differs from the exact curve
  // for exactly 129, 167 and 217 (188, 211, 237 instead of 189, 212, 238).
  int differing = 0;
  for (int b = 0; b < 256; ++b) {
    const float v = static_cast<float>(b) / 255.0f;
    auto encode = [&](float p) {
      // This is the sRGB transfer: a linear part below 0.0031308, else 1.055·p − 0.055 with p =
      // v^(1/2.4). The result is clamped to [0,1], scaled and rounded half up.
      const float s = v <= 0.0031308000907301903f ? 12.920000076293945f * v
                                                   : 1.0549999475479126f * p - 0.054999999701976776f;
      return static_cast<int>(std::min(std::max(s, 0.0f), 1.0f) * 255.0f + 0.5f);
    };
    const int approx = encode(approximate_pow(v, 0.4166666567325592f));
    const int exact = encode(std::pow(v, 0.4166666567325592f));
    if (approx != exact) {
      ++differing;
      EXPECT_TRUE(b == 129 || b == 167 || b == 217) << b;
      // Where the two differ, the approximation lands exactly one step low.
      EXPECT_EQ(approx, exact - 1) << b;
    }
  }
  EXPECT_EQ(differing, 3);
}

TEST(ExportConvertOptions, FollowsTheDecisionTable) {
  using K = ConvertOptions::Kind;
  using S = ImageNormalMapProcessing;
  struct Case {
    std::uint8_t normal_map;
    K opengl, directx;
  };
  // Codes 1 to 4 pick a reconstruction. DirectX swaps the invert-Y choice relative to OpenGL.
  // Codes 0 and 5 give None, and S::None gives None for every code.
  const Case cases[] = {
      {0, K::None, K::None},
      {1, K::ReconstructZBc5, K::ReconstructZBc5InvertY},
      {2, K::ReconstructZ, K::ReconstructZInvertY},
      {3, K::ReconstructZBc5InvertY, K::ReconstructZBc5},
      {4, K::ReconstructZInvertY, K::ReconstructZ},
      {5, K::None, K::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(export_convert_options(S::None, c.normal_map).kind, K::None);
    EXPECT_EQ(export_convert_options(S::OpenGl, c.normal_map).kind, c.opengl) << int(c.normal_map);
    EXPECT_EQ(export_convert_options(S::DirectX, c.normal_map).kind, c.directx) << int(c.normal_map);
  }
}

TEST(CpuNormalMapStep, AppliesOrRefusesByKind) {
  using K = ConvertOptions::Kind;
  // With the flag false nothing is applied, even for ReconstructZ. With it true, the plain kinds
  // become image operations, the BC5 kinds are refused and None does nothing.
  EXPECT_EQ(cpu_normal_map_step({K::ReconstructZ}, false).kind, CpuNormalMapStep::Nothing);
  auto keep = cpu_normal_map_step({K::ReconstructZ}, true);
  EXPECT_EQ(keep.kind, CpuNormalMapStep::Apply);
  EXPECT_EQ(keep.operation.tag, ImageOperation::ReconstructNormalZ);
  auto flip = cpu_normal_map_step({K::ReconstructZInvertY}, true);
  EXPECT_EQ(flip.kind, CpuNormalMapStep::Apply);
  EXPECT_EQ(flip.operation.tag, ImageOperation::ReconstructNormalZInvertY);
  EXPECT_EQ(cpu_normal_map_step({K::ReconstructZBc5}, true).kind, CpuNormalMapStep::Refuse);
  EXPECT_EQ(cpu_normal_map_step({K::ReconstructZBc5InvertY}, true).kind, CpuNormalMapStep::Refuse);
  EXPECT_EQ(cpu_normal_map_step({K::None}, true).kind, CpuNormalMapStep::Nothing);
}

}  // namespace
}  // namespace vantor::texture
