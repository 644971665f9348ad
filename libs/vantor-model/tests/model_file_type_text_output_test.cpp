// The in-place number forms of the text writers against the shared helpers.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "text_output.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {
namespace {

std::string fixed6(float v) {
  char buffer[64];
  return std::string(buffer, detail::TextOut::write_fixed6(buffer, v));
}

std::string shortest(float v) {
  char buffer[64];
  return std::string(buffer, detail::TextOut::write_shortest(buffer, v));
}

TEST(TextOutNumbers, FixedAndShortestForms) {
  struct Case {
    float value;
    const char* fixed;
    const char* shortest;
  };
  const Case cases[] = {
      {0.5f, "0.500000", "0.5"},
      {-0.0f, "-0.000000", "-0"},
      {1.0f, "1.000000", "1"},
      {0.1f, "0.100000", "0.1"},
      {100.0f, "100.000000", "100"},
      {1e20f, "100000002004087734272.000000", "100000000000000000000"},
      {1e-7f, "0.000000", "0.0000001"},
      {-1e-7f, "-0.000000", "-0.0000001"},
      {0.0078125f, "0.007812", "0.0078125"},  // a tie: to even
      {0.0234375f, "0.023438", "0.0234375"},  // a tie: to even
      {999999999.0f, "1000000000.000000", "1000000000"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
      {std::numeric_limits<float>::infinity(), "inf", "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed6(c.value), c.fixed) << c.value;
    EXPECT_EQ(shortest(c.value), c.shortest) << c.value;
  }
}

TEST(TextOutNumbers, AgreeWithTheSharedHelpers) {
  // Every 65521st bit pattern (about 65,000 floats of every sign and exponent) and the
  // neighbourhoods of the values where the fixed form switches method.
  std::size_t checked = 0;
  const auto check = [&](float v) {
    EXPECT_EQ(fixed6(v), format_float_fixed6(v)) << std::bit_cast<std::uint32_t>(v);
    EXPECT_EQ(shortest(v), format_float_shortest(v)) << std::bit_cast<std::uint32_t>(v);
    ++checked;
  };
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu && !::testing::Test::HasFailure(); bits += 65521) check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  for (float edge : {1e9f, 16777216.0f, 5e-7f, 1.5e-6f, 0.5f, 1.0f}) {
    float v = edge;
    for (int i = 0; i < 64; ++i) v = std::nextafter(v, 0.0f);
    for (int i = 0; i < 128; ++i, v = std::nextafter(v, 2e9f)) {
      check(v);
      check(-v);
    }
  }
  EXPECT_GT(checked, 65000u);
}

}  // namespace
}  // namespace vantor::model
