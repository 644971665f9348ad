// Rounded corners of the header picture: the alpha of chosen pixels as a table (values worked
// out by hand in single precision), mirror symmetry, colours kept, and odd buffers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vantor/app/icon.h"

namespace vantor::app {
namespace {

std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height, std::uint8_t alpha,
                                  std::size_t extra_bytes = 0) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4 + extra_bytes);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    rgba[i] = static_cast<std::uint8_t>(i * 7);
    rgba[i + 1] = static_cast<std::uint8_t>(i * 13);
    rgba[i + 2] = static_cast<std::uint8_t>(i * 29);
    rgba[i + 3] = alpha;
  }
  return rgba;
}

std::uint8_t alpha_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
}

struct PixelCase {
  std::uint32_t width, height, x, y;
  std::uint8_t alpha_before, alpha_after;
};

TEST(RoundIconCorners, PixelTable) {
  const PixelCase cases[] = {
      // 1 x 1: radius 0.5, the one pixel sits at distance 0 and keeps its alpha.
      {1, 1, 0, 0, 255, 255},
      {1, 1, 0, 0, 77, 77},
      // 24 x 24: radius 12, a circle touching the middle of each side.
      {24, 24, 0, 0, 255, 0},
      {24, 24, 23, 0, 255, 0},
      {24, 24, 23, 23, 255, 0},
      {24, 24, 1, 3, 255, 0},
      {24, 24, 12, 12, 255, 255},
      {24, 24, 0, 12, 255, 252},  // 0.99 of its alpha
      {24, 24, 12, 0, 255, 252},
      {24, 24, 0, 12, 100, 98},
      {24, 24, 3, 3, 255, 122},  // on the curve
      {24, 24, 3, 3, 200, 95},
      {24, 24, 2, 4, 255, 101},
      {24, 24, 1, 7, 255, 255},
      // 256 x 256: radius 12 at each corner, straight edges untouched.
      {256, 256, 0, 0, 255, 0},
      {256, 256, 255, 0, 255, 0},
      {256, 256, 3, 3, 255, 122},
      {256, 256, 252, 252, 255, 122},
      {256, 256, 2, 4, 255, 101},
      {256, 256, 4, 4, 255, 255},
      {256, 256, 1, 7, 255, 255},
      {256, 256, 0, 128, 255, 255},
      {256, 256, 128, 128, 255, 255},
      // 10 x 100: radius 5, half the width.
      {10, 100, 0, 0, 255, 0},
      {10, 100, 1, 1, 255, 140},
      {10, 100, 0, 50, 255, 255},
  };
  for (const PixelCase& c : cases) {
    auto rgba = picture(c.width, c.height, c.alpha_before);
    const auto before = rgba;
    round_icon_corners(c.width, c.height, rgba);
    EXPECT_EQ(alpha_at(rgba, c.width, c.x, c.y), c.alpha_after)
        << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << ") from " << int(c.alpha_before);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      if (i % 4 != 3) {
        ASSERT_EQ(rgba[i], before[i]) << "colour byte " << i << " changed";
      }
    }
  }
}

TEST(RoundIconCorners, Radius) {
  EXPECT_EQ(icon_corner_radius(1, 1), 0.5f);
  EXPECT_EQ(icon_corner_radius(24, 24), 12.0f);
  EXPECT_EQ(icon_corner_radius(256, 256), 12.0f);
  EXPECT_EQ(icon_corner_radius(10, 100), 5.0f);
  EXPECT_EQ(icon_corner_radius(0, 100), 0.0f);
}

TEST(RoundIconCorners, CornersMirrorEachOther) {
  for (std::uint32_t side : {24u, 25u, 256u}) {
    auto rgba = picture(side, side, 255);
    round_icon_corners(side, side, rgba);
    std::size_t transparent = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint8_t a = alpha_at(rgba, side, x, y);
        transparent += a == 0;
        ASSERT_EQ(a, alpha_at(rgba, side, side - 1 - x, y)) << side << " at " << x << "," << y;
        ASSERT_EQ(a, alpha_at(rgba, side, x, side - 1 - y)) << side << " at " << x << "," << y;
        ASSERT_EQ(a, alpha_at(rgba, side, y, x)) << side << " at " << x << "," << y;
      }
    }
    // Each corner loses about (1 - pi / 4) r^2 pixels (about 31 for r = 12).
    EXPECT_GT(transparent, 4u * 20u);
    EXPECT_LT(transparent, 4u * 40u);
  }
}

TEST(RoundIconCorners, EmptySidesChangeNothing) {
  for (auto [w, h] : {std::pair{0u, 0u}, {0u, 5u}, {5u, 0u}}) {
    auto rgba = picture(4, 4, 255);  // a buffer that does not belong to the size
    const auto before = rgba;
    round_icon_corners(w, h, rgba);
    EXPECT_EQ(rgba, before) << w << "x" << h;
  }
}

TEST(RoundIconCorners, PixelsBelowThePictureBecomeTransparent) {
  // Two whole rows of 24 pixels past the height, then three stray bytes.
  auto rgba = picture(24, 24, 255, 24 * 2 * 4 + 3);
  const auto tail = std::vector<std::uint8_t>(rgba.end() - 3, rgba.end());
  round_icon_corners(24, 24, rgba);
  for (std::uint32_t y = 24; y < 26; ++y)
    for (std::uint32_t x = 0; x < 24; ++x) {
      EXPECT_EQ(alpha_at(rgba, 24, x, y), 0) << x << "," << y;
    }
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.end() - 3, rgba.end()), tail);
  EXPECT_EQ(alpha_at(rgba, 24, 12, 12), 255);
}

}  // namespace
}  // namespace vantor::app
