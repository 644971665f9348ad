/*
 * Tests to_wide_string on UTF-8 input. Every expected result ends in exactly one 0 unit, embedded
 * NULs are kept, and valid text outside the basic plane becomes surrogate pairs. Malformed input
 * becomes U+FFFD: stray continuation bytes, truncated sequences, overlong forms, encoded
 * surrogates and values above the Unicode range.
 */
#include "vantor/platform/wide_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace vantor::platform {
namespace {

struct WideCase {
  const char* name;
  std::string text;
  std::vector<char16_t> units;  // with the closing 0
};

class ToWideString : public ::testing::TestWithParam<WideCase> {};

TEST_P(ToWideString, EncodesUtf16WithOneClosingZero) { EXPECT_EQ(to_wide_string(GetParam().text), GetParam().units); }

// The rows show each byte of a rejected sequence becoming its own 0xFFFD. Two leftover bytes at
// the end give two replacements, and the five-byte overlong row gives five.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToWideString,
    ::testing::Values(
        WideCase{"Empty", "", {0}},
        WideCase{"Ascii", "Export", {u'E', u'x', u'p', u'o', u'r', u't', 0}},
        WideCase{"TwoAndThreeByteBmp", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF", {0x00E9, 0x20AC, 0xFFFF, 0}},
        // U+1F600 and U+10FFFF as surrogate pairs; U+10000 is the first pair.
        WideCase{"SurrogatePairs", "\xF0\x9F\x98\x80|\xF4\x8F\xBF\xBF|\xF0\x90\x80\x80",
                 {0xD83D, 0xDE00, u'|', 0xDBFF, 0xDFFF, u'|', 0xD800, 0xDC00, 0}},
        WideCase{"EmbeddedNulKept", std::string("a\0b", 3), {u'a', 0, u'b', 0}},
        WideCase{"StrayContinuation", "a\x80" "b", {u'a', 0xFFFD, u'b', 0}},
        WideCase{"TruncatedAtEnd", "a\xE2\x82", {u'a', 0xFFFD, 0xFFFD, 0}},
        WideCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0}},
        WideCase{"EncodedSurrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0}},
        WideCase{"AboveUnicode", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0}}),
    testing::CaseName());

}  // namespace
}  // namespace vantor::platform
