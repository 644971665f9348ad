/*
 * Exercises the UTF-8 helpers: validation with lossy repair, decoding and encoding of single
 * characters, trimming of Unicode white space, and full lower and upper case mapping. Each test
 * walks a table of inputs and exact expected outputs. Repair and decoding replace ill-formed
 * bytes, while trimming and case mapping pass them through unchanged.
 */
#include "vantor/core/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace vantor {
namespace {

// One input, whether is_utf8 accepts it, and the exact text utf8_lossy must return for it.
struct TextCase {
  const char* name;
  std::string text;
  bool well_formed;
  std::string lossy;  // utf8_lossy of the text
};

TEST(Unicode, ValidationAndLossyRepair) {
  // The replacement sequence that the repair emits for each ill-formed piece.
  const std::string R = "\xEF\xBF\xBD";
  // The cases show how far one replacement reaches. Overlong forms, surrogates and lead bytes past
  // the range get one R per byte. A valid start cut short by the end or by ASCII becomes a single
  // R, so cut_at_end turns two bytes into one R. In lead_then_lead only the first lead byte is
  // replaced, and the sequence after it survives.
  const TextCase cases[] = {
      {"empty", "", true, ""},
      {"ascii", "Image.img", true, "Image.img"},
      {"two_bytes", "\xC3\xA9", true, "\xC3\xA9"},
      {"three_bytes", "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
      {"four_bytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"largest", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
      {"nul_inside", std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"overlong_two", "\xC0\x80", false, R + R},
      {"overlong_three", "\xE0\x80\x80", false, R + R + R},
      {"overlong_four", "\xF0\x80\x80\x80", false, R + R + R + R},
      {"surrogate", "\xED\xA0\x80", false, R + R + R},
      {"above_10FFFF", "\xF4\x90\x80\x80", false, R + R + R + R},
      {"lead_F5", "\xF5\x80", false, R + R},
      {"stray_continuation", "a\x80z", false, "a" + R + "z"},
      {"cut_at_end", "ab\xE2\x82", false, "ab" + R},
      {"cut_before_ascii", "\xF0\x9F\x98z", false, R + "z"},
      {"lead_then_lead", "\xC3\xC3\xA9", false, R + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_utf8(c.text), c.well_formed) << c.name;
    EXPECT_EQ(utf8_lossy(c.text), c.lossy) << c.name;
  }
}

// On ill-formed input decode_utf8 returns INVALID_CHARACTER with length 1, so a caller stepping by
// length resumes at the very next byte.
TEST(Unicode, DecodeTakesOneByteForIllFormedInput) {
  struct Case {
    std::string text;
    char32_t code_point;
    std::size_t length;
  };
  for (const Case& c :
       {Case{"A", U'A', 1}, Case{"\xC3\xA9", U'\u00E9', 2}, Case{"\xE3\x80\x80", U'\u3000', 3},
        Case{"\xF0\x9F\x98\x80", U'\U0001F600', 4}, Case{"\xC0\x80", INVALID_CHARACTER, 1},
        Case{"\xED\xA0\x80", INVALID_CHARACTER, 1}, Case{"\xE2\x82", INVALID_CHARACTER, 1},
        Case{"\xFF", INVALID_CHARACTER, 1}}) {
    const Utf8Char got = decode_utf8(c.text, 0);
    EXPECT_EQ(got.code_point, c.code_point) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
  }
}

// append_utf8 adds to what is already there, hence the leading "x", and each boundary of the one-
// to four-byte forms is covered. Surrogates and values past the range all produce the same
// replacement sequence.
TEST(Unicode, EncodesEveryLengthAndReplacesWhatIsNoCharacter) {
  struct Case {
    char32_t code_point;
    std::string utf8;
  };
  for (const Case& c :
       {Case{U'\0', std::string(1, '\0')}, Case{0x7F, "\x7F"}, Case{0x80, "\xC2\x80"},
        Case{0x7FF, "\xDF\xBF"}, Case{0x800, "\xE0\xA0\x80"}, Case{0x20AC, "\xE2\x82\xAC"},
        Case{0xFFFF, "\xEF\xBF\xBF"}, Case{0x10000, "\xF0\x90\x80\x80"},
        Case{0x10FFFF, "\xF4\x8F\xBF\xBF"}, Case{0xD800, "\xEF\xBF\xBD"},
        Case{0xDFFF, "\xEF\xBF\xBD"}, Case{0x110000, "\xEF\xBF\xBD"}}) {
    std::string out = "x";
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.utf8) << static_cast<std::uint32_t>(c.code_point);
    // Every well-formed result decodes back to its character.
    if (c.utf8 != "\xEF\xBF\xBD") {
      EXPECT_EQ(decode_utf8(c.utf8, 0).code_point, c.code_point);
    }
  }
}

// Only white space at the ends goes, non-ASCII space characters included. Inner spaces, the
// zero-width space and an ill-formed byte stay.
TEST(Unicode, TrimsWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"   ", ""},
           Case{" tree ", "tree"},
           Case{"\t\n\v\f\r tree", "tree"},
           Case{"a b", "a b"},
           Case{"\xC2\xA0lod\xE3\x80\x80", "lod"},  // no-break space, ideographic space
           Case{"\xE2\x80\xA8x\xE2\x80\x89", "x"},  // line separator, thin space
           Case{"\xC2\x85x\xE1\x9A\x80", "x"},      // next line, ogham space mark
           Case{"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is no White_Space
           Case{" \xFF ", "\xFF"},                  // a stray byte is kept
           Case{"!lod ", "!lod"},
       }) {
    EXPECT_EQ(trim_unicode_white_space(c.text), c.trimmed) << c.text;
  }
}

// Full mapping may change the text's length, and a sigma at the end of a word takes its final
// form, so the mapping depends on context.
TEST(Unicode, LowerCasesByFullCaseMapping) {
  struct Case {
    const char* name;
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "Chars/Hero_01.MDL", "chars/hero_01.mdl"},
      {"latin1", "\xC3\x80\xC3\x89\xC3\x8E", "\xC3\xA0\xC3\xA9\xC3\xAE"},  // ÀÉÎ
      {"dotted_capital_i", "\xC4\xB0", "i\xCC\x87"},                       // İ grows to i + U+0307
      {"final_sigma", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ -> σας
      {"capital_sharp_s", "\xE1\xBA\x9E", "\xC3\x9F"},                          // ẞ -> ß
      {"cyrillic", "\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},     // МИР
      {"fullwidth", "\xEF\xBC\xA1", "\xEF\xBD\x81"},                            // Ａ -> ａ
      {"already_lower", "tree\xC3\xA9", "tree\xC3\xA9"},
      {"ill_formed_kept", "A\xFF\xC3\x89", "a\xFF\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_case(c.text), c.lower) << c.name;
  // Many growing characters in a row: the result is three halves of the input.
  std::string many;
  std::string many_lower;
  for (int i = 0; i < 1000; ++i) {
    many += "\xC4\xB0";
    many_lower += "i\xCC\x87";
  }
  EXPECT_EQ(to_lower_case(many), many_lower);
}

// Upper-casing can grow the text as well: sharp_s_grows turns one character into two ASCII
// letters.
TEST(Unicode, UpperCasesByFullCaseMapping) {
  struct Case {
    const char* name;
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "talvex 1.1", "TALVEX 1.1"},
      {"latin1", "\xC3\xA0\xC3\xA9\xC3\xAE", "\xC3\x80\xC3\x89\xC3\x8E"},  // àéî
      {"sharp_s_grows", "stra\xC3\x9F" "e", "STRASSE"},                         // ß -> SS
      {"ligature_grows", "\xEF\xAC\x81", "FI"},                                // ﬁ -> FI
      {"greek", "\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3"},  // σας -> ΣΑΣ
      {"ill_formed_kept", "a\xFF\xC3\xA9", "A\xFF\xC3\x89"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper_case(c.text), c.upper) << c.name;
}

}  // namespace
}  // namespace vantor
