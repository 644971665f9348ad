/*
 * Checks parse_decimal on edge texts at two widths: leading zeros and one plus sign pass, while a
 * lone or doubled plus, minus, spaces, trailing letters, empty text and non-ASCII digits fail, as
 * do values past the type's maximum.
 */
#include "vantor/core/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor {
namespace {

TEST(Decimal, ParsesOnlyPlainUnsignedNumbersThatFit) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> as_u64;
    std::optional<std::uint16_t> as_u16;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"0001", 1, 1},
      {"+12", 12, 12},
      {"65535", 65535, 65535},
      {"65536", 65536, std::nullopt},
      {"18446744073709551615", 18446744073709551615u, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"1a", std::nullopt, std::nullopt},
      {"\xD9\xA1", std::nullopt, std::nullopt},  // an Arabic-Indic digit is no digit here
  };
  // Each text is parsed at both widths, so 65536 shows a value that fits 64 bits but overflows 16.
  for (const Case& c : cases) {
    EXPECT_EQ(parse_decimal<std::uint64_t>(c.text), c.as_u64) << c.text;
    EXPECT_EQ(parse_decimal<std::uint16_t>(c.text), c.as_u16) << c.text;
  }
}

}  // namespace
}  // namespace vantor
