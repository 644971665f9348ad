/*
 * Checks that saturating_cast turns float and double values into integers by truncating toward
 * zero. Values past the target's range, infinities included, clamp to its minimum or maximum, and
 * NaN of either sign gives 0. The cases sit at range edges where the spacing of float or double
 * values decides the result.
 */
#include "vantor/core/saturating_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vantor {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// One input of source type F, paired with the value of type T it must yield.
template <class T, class F>
struct Case {
  F value;
  T expected;
};

TEST(SaturatingCast, FloatToU32) {
  // Truncation toward zero sends 1.75f to 1 and -0.5f to 0, not -1, and every value from 2^32 up
  // saturates to 4294967295.
  const Case<std::uint32_t, float> cases[] = {
      {0.0f, 0u},
      {-0.0f, 0u},
      {0.99f, 0u},
      {1.0f, 1u},
      {1.75f, 1u},
      {-0.5f, 0u},
      {-1.0f, 0u},
      {-1e30f, 0u},
      {-INF, 0u},
      {NAN_F, 0u},
      {-NAN_F, 0u},
      {16777216.0f, 16777216u},
      {4294967040.0f, 4294967040u},  // the largest float below 2^32
      {4294967296.0f, 4294967295u},  // 2^32
      {1e20f, 4294967295u},
      {INF, 4294967295u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::uint32_t>(c.value), c.expected) << c.value;
  }
}

TEST(SaturatingCast, SmallAndSignedTypes) {
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9f), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(256.0f), 255);
  EXPECT_EQ(saturating_cast<std::uint16_t>(65536.0f), 65535);
  EXPECT_EQ(saturating_cast<std::int8_t>(-128.9f), -128);
  EXPECT_EQ(saturating_cast<std::int8_t>(-1e9f), -128);
  EXPECT_EQ(saturating_cast<std::int8_t>(127.5f), 127);
  EXPECT_EQ(saturating_cast<std::int8_t>(128.0f), 127);
  // Truncation, not flooring, so -2.5f gives -2 and not -3.
  EXPECT_EQ(saturating_cast<std::int8_t>(-2.5f), -2);
  EXPECT_EQ(saturating_cast<std::int32_t>(NAN_F), 0);
  // Float holds both ends exactly, being powers of two: -2^31 is the minimum itself, while 2^31 is
  // one past the maximum and clamps.
  EXPECT_EQ(saturating_cast<std::int32_t>(-2147483648.0f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483648.0f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-INF), std::numeric_limits<std::int32_t>::min());
}

TEST(SaturatingCast, SixtyFourBitTargetsAndDoubleSources) {
  // As a double this literal is 2^64, one past the uint64 range, so it clamps. The next literal
  // rounds to the largest double below 2^64 and converts exactly.
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709552e19), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709550e19), 18446744073709549568ull);
  EXPECT_EQ(saturating_cast<std::uint64_t>(INF), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(saturating_cast<std::int64_t>(9.2233720368547758e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.0), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.9), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(-0.999), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(std::numeric_limits<double>::quiet_NaN()), 0u);
  static_assert(saturating_cast<std::uint16_t>(-3.0f) == 0);  // usable at compile time
  static_assert(saturating_cast<std::uint16_t>(70000.0) == 65535);
}

}  // namespace
}  // namespace vantor
