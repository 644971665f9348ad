// The custom scale as text: the input's length limit, the grammar of a submitted value (a
// value that is not finite counts as a failure) and the shortest text of a stored one.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "vantor/app/settings_page.h"

namespace vantor::app {
namespace {

TEST(CustomScaleInput, KeepsAtMostEightCharacters) {
  struct Case {
    std::string text, kept;
  } const cases[] = {
      {"", ""},
      {"1.5", "1.5"},
      {"12345678", "12345678"},
      {"123456789", "12345678"},
      {"1234567890", "12345678"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",  // eight two-byte characters
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"1234567\xC3\xA9\xC3\xA9", "1234567\xC3\xA9"},
      // Stray bytes count one each, so the cut never splits a sequence or reads past the end.
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"1234567\xF0\x9F", "1234567\xF0"},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_custom_scale_input(c.text), c.kept) << c.text;
}

TEST(CustomScaleParse, Grammar) {
  struct Case {
    std::string text;
    std::optional<float> value;
  } const cases[] = {
      {"1", 1.0f},
      {"+1.5", 1.5f},
      {"-2.25", -2.25f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1e3", 1000.0f},
      {"1E3", 1000.0f},
      {"1e+3", 1000.0f},
      {"2.5e-1", 0.25f},
      {"00100", 100.0f},
      {"-0", -0.0f},
      {"0.1", 0.1f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-50", 0.0f},  // below the float range: zero
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      // Not finite, spelt or by overflow: a failure.
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"+infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
      {"3.5e38", std::nullopt},
      // Not one float, as a whole.
      {"", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"e3", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"1.5.", std::nullopt},
      {"++1", std::nullopt},
      {"0x10", std::nullopt},
      {"1_0", std::nullopt},
      {"1f", std::nullopt},
      {"123456789", 123456792.0f},  // nine characters still parse when submitted whole
  };
  for (const Case& c : cases) {
    const auto value = parse_custom_scale(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (value) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(*c.value)) << "'" << c.text << "'";
    }
  }
}

TEST(CustomScaleText, ShortestForms) {
  struct Case {
    float value;
    std::string text;
  } const cases[] = {
      {1.0f, "1.0"},
      {0.25f, "0.25"},
      {100.0f, "100.0"},
      {0.1f, "0.1"},
      {1.1f, "1.1"},
      {-1.5f, "-1.5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-5"},
      {-0.00001f, "-1e-5"},
      {0.000123f, "0.000123"},
      {1e15f, "1000000000000000.0"},
      {9.999999e15f, "9999999000000000.0"},
      {1e16f, "1e16"},
      {2.5e16f, "2.5e16"},
      {123456792.0f, "123456790.0"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(custom_scale_text(c.value), c.text) << c.text;
}

TEST(CustomScaleText, ReadsBackAsTheSameFloat) {
  // Every finite text the panel shows is a value the input accepts again, bit for bit.
  std::uint32_t bits = 0x00000001;
  for (int i = 0; i < 20000; ++i, bits = bits * 2654435761u + 12345u) {
    const float v = std::bit_cast<float>(bits);
    if (!std::isfinite(v)) continue;
    const std::string text = custom_scale_text(v);
    const auto back = parse_custom_scale(text);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), bits) << text;
  }
}

}  // namespace
}  // namespace vantor::app
