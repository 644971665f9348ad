// Text in scripts the embedded fonts lack is drawn with an installed font that has the characters
// and measured as it is drawn; the embedded faces keep what they have; a character no font has
// keeps the missing-glyph box.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "support.h"
#include "vantor/core/unicode.h"

namespace vantor::ui::test {
namespace {

const Rgba8 BLACK8{0, 0, 0, 255};

std::string utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    out.push_back(c.code_point);
    i += c.length;
  }
  return out;
}

std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Whether any installed font (as fontconfig lists them) has `c`.
bool installed_font_has(char32_t c) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(charset);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

// The pixels of `text` drawn alone in white on black, 32 px, in a 64 x 48 frame.
std::vector<std::uint8_t> draw_alone(TextEngine& engine, const std::string& text, const Font& font) {
  Renderer r(engine, 64, 48);
  r.begin_frame(64, 48, Color::black());
  r.fill_text(*engine.layout({text, font, 32}), {8, 4, 56, 44}, Color::white());
  return r.to_rgba();
}

struct ScriptCase {
  const char* name;
  Font font;
  const char* sample;
  const char* package;  // the Debian package with a font for the characters the embedded ones lack
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class TextInScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TextInScript, DrawsEveryCharacterAndMeasuresWhatItDraws) {
  const ScriptCase& c = GetParam();
  TextEngine engine;
  std::vector<char32_t> chars;
  for (char32_t ch : code_points(c.sample))
    if (ch != U' ' && std::find(chars.begin(), chars.end(), ch) == chars.end()) chars.push_back(ch);
  for (char32_t ch : chars)
    ASSERT_TRUE(engine.has_glyph(c.font, ch) || installed_font_has(ch))
        << "no installed font has " << hex(ch) << " (" << c.name << "): install the Debian package " << c.package
        << " (scripts/setup installs it)";

  // U+0378 is unassigned: no font has it, so it draws as the chosen face's missing-glyph box.
  auto box = draw_alone(engine, "\u0378", c.font);
  ASSERT_TRUE(box != draw_alone(engine, " ", c.font)) << "the missing-glyph box draws nothing";

  std::vector<std::vector<std::uint8_t>> drawn;
  for (char32_t ch : chars) {
    SCOPED_TRACE(hex(ch));
    auto layout = engine.layout({utf8(ch), c.font, 32});
    ASSERT_EQ(layout->lines.size(), 1u);
    ASSERT_FALSE(layout->lines[0].glyphs.empty());
    // The embedded face draws what it has; another face draws the rest.
    EXPECT_EQ(layout->lines[0].glyphs[0].face == nullptr, engine.has_glyph(c.font, ch));
    drawn.push_back(draw_alone(engine, utf8(ch), c.font));
    EXPECT_TRUE(drawn.back() != box) << "drawn as the missing-glyph box";
  }
  for (std::size_t i = 0; i < drawn.size(); ++i)
    for (std::size_t j = i + 1; j < drawn.size(); ++j)
      EXPECT_TRUE(drawn[i] != drawn[j]) << hex(chars[i]) << " and " << hex(chars[j]) << " draw alike";

  // The whole sample: its ink starts at the text's left and ends at its measured width.
  const float size = 24;
  auto layout = engine.layout({c.sample, c.font, size});
  Size measured = engine.measure({c.sample, c.font, size});
  EXPECT_EQ(measured, layout->size);
  Renderer r(engine, 400, 60);
  r.begin_frame(400, 60, Color::black());
  r.fill_text(*layout, {10, 10, 380, 40}, Color::white());
  auto saved = r.save_png(vantor::testing::test_output_dir() / (std::string(c.name) + ".png"));
  EXPECT_TRUE(saved.has_value());
  Rectangle ink = ink_bounds(r, {0, 0, 400, 60}, BLACK8);
  ASSERT_GT(measured.width, 0);
  EXPECT_GE(ink.x, 10 - 1);
  EXPECT_LE(ink.x, 10 + 0.25f * size);
  EXPECT_LE(ink.x + ink.width, 10 + measured.width + 2);
  EXPECT_GE(ink.x + ink.width, 10 + measured.width - 0.25f * size);
  EXPECT_LE(ink.y + ink.height, 10 + measured.height + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TextInScript,
    ::testing::Values(
        ScriptCase{"japanese", Font{}, "日本語のファイル名", "fonts-wqy-microhei"},
        ScriptCase{"chinese", Font{}, "简体中文资源", "fonts-wqy-microhei"},
        ScriptCase{"korean", Font{}, "한국어 텍스트", "fonts-wqy-microhei"},
        // Modern Cyrillic and Greek are in the embedded faces; Komi, Chuvash and archaic Greek
        // letters are not.
        ScriptCase{"cyrillic", Font{}, "Кириллица ԔԕԤԥ", "fonts-dejavu-core"},
        ScriptCase{"greek", Font{}, "Ελληνικά ͰͱͶͷϏ", "fonts-dejavu-core"},
        ScriptCase{"japanese_mono", Font::with_family("Courier New"), "テキスト表示", "fonts-wqy-microhei"},
        ScriptCase{"korean_bold", Font::bold(), "굵은 글씨", "fonts-wqy-microhei"}),
    CaseName{});

TEST(TextFallback, MonoTextKeepsItsFaceForWhatItHas) {
  TextEngine engine;
  ASSERT_TRUE(installed_font_has(U'日'))
      << "no installed font has U+65E5: install the Debian package fonts-wqy-microhei (scripts/setup installs it)";
  Font mono = Font::with_family("Courier New");
  auto layout = engine.layout({"ab日本cd", mono, 20});
  ASSERT_EQ(layout->lines.size(), 1u);
  const auto& glyphs = layout->lines[0].glyphs;
  ASSERT_EQ(glyphs.size(), 6u);
  float pen = 0;
  for (const auto& g : glyphs) {
    bool ascii = g.cluster < 2 || g.cluster >= 8;
    EXPECT_EQ(g.face == nullptr, ascii) << g.cluster;
    if (ascii) {
      EXPECT_NEAR(g.advance, 0.6f * 20, 0.01f) << g.cluster;
    }
    EXPECT_NEAR(g.x, pen, 0.01f) << g.cluster;
    pen += g.advance;
  }
  EXPECT_NEAR(layout->size.width, pen, 0.01f);
}

TEST(TextFallback, CharactersNoFontHasDrawAsBoxes) {
  TextEngine engine;
  // Noncharacters and unassigned code points: no font maps them.
  std::string text = "a\u0378";
  for (char32_t c = 0xFDD0; c <= 0xFDEF; ++c) text += utf8(c);
  for (char32_t plane = 1; plane <= 16; ++plane) text += utf8(plane << 16 | 0xFFFE);
  text += "b";
  for (int pass = 0; pass < 2; ++pass) {
    auto layout = engine.layout_uncached({text, {}, 16});
    ASSERT_EQ(layout->lines.size(), 1u);
    const auto& glyphs = layout->lines[0].glyphs;
    ASSERT_EQ(glyphs.size(), 2u + 1 + 32 + 16);
    for (std::size_t i = 1; i + 1 < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].index, 0u) << i;
      EXPECT_EQ(glyphs[i].face, nullptr) << i;
    }
  }
}

TEST(TextCoverage, TellsWhetherTheChosenFaceDrawsTheTextAlone) {
  TextEngine engine;
  Font mono = Font::with_family("Courier New");
  EXPECT_TRUE(engine.covers(mono, "plain ASCII, tabs\tand controls\x01"));
  EXPECT_TRUE(engine.covers({}, "Ωμέγα Кириллица e\u0301"));  // the mark joins its letter
  EXPECT_FALSE(engine.covers(mono, "abc 日本"));
  EXPECT_FALSE(engine.covers(Font::with_family("vantor"), "A"));
  EXPECT_TRUE(engine.covers(Font::with_family("vantor"), "\uE801"));
}

}  // namespace
}  // namespace vantor::ui::test
