// Pixel probes on headless frames: quads with per-corner radii and borders, linear gradients,
// text in every embedded font, images and paths.

#include <gtest/gtest.h>

#include <numbers>

#include "support.h"

namespace vantor::ui::test {
namespace {

// Draws into a headless Renderer and reads pixels back to check rounded and bordered quads,
// gradients, edge snapping, clips and translations, text in the embedded fonts, images, paths and
// path measurement. Most tests begin a frame on black, draw, then compare `pixel` reads with rgba8
// of the colours drawn, or with BLACK8 where nothing should land. Text tests compare the ink
// bounds the support helper reports, with BLACK8 as the background, against the layout's size and
// the bounds the text was drawn into. Some frames are also saved as PNG files into the test output
// directory.
const Color RED{1, 0, 0, 1};
const Color BLUE{0, 0, 1, 1};
const Color GREEN{0, 1, 0, 1};
// The black background reads back as this, so every pixel that must stay untouched is compared
// with it.
const Rgba8 BLACK8{0, 0, 0, 255};

// Gives each test a TextEngine and a 200 x 120 renderer; tests that need another size build their
// own pair.
class RendererTest : public ::testing::Test {
 protected:
  // Writes the current frame as <name>.png and has pngcheck validate it; a failed save stops only
  // this helper, since a fatal assertion returns from the function it is in, so the test's pixel
  // checks still run.
  void save(const std::string& name) {
    auto path = vantor::testing::test_output_dir() / (name + ".png");
    ASSERT_TRUE(renderer.save_png(path).has_value());
    auto check = vantor::testing::run_command({"pngcheck", path.string()});
    EXPECT_EQ(check.status, 0) << check.output;
  }
  TextEngine text;
  // Declared after text because members are built in declaration order and the renderer is given
  // the engine at construction.
  Renderer renderer{text, 200, 120};
};

// Radius takes top-left, top-right, bottom-right, bottom-left, as the checks below bear out; the
// quad covers columns 10 to 109 and rows 10 to 89.
TEST_F(RendererTest, PerCornerRadiiCutOnlyTheirCorners) {
  renderer.begin_frame(200, 120, Color::black());
  renderer.fill_quad({{10, 10, 100, 80}, Border{Color::transparent(), 0, Radius{0, 30, 0, 15}}, {}}, RED);
  save("radii");
  // Square corners are filled right to the edge.
  EXPECT_EQ(renderer.pixel(10, 10), rgba8(RED));
  EXPECT_EQ(renderer.pixel(109, 89), rgba8(RED));
  // The top-right corner (radius 30) is cut well inside; the bottom-left (15) a little.
  EXPECT_EQ(renderer.pixel(108, 12), BLACK8);
  // Worked: the radius-30 corner circle is centred at (80, 40); (100, 16) lies about 31 from it,
  // just outside, and (108, 12) about 40.
  EXPECT_EQ(renderer.pixel(100, 16), BLACK8);
  // The radius-15 circle is centred at (25, 75): (11, 88) is about 19 away and cut, (16, 83) about
  // 12 away and filled.
  EXPECT_EQ(renderer.pixel(11, 88), BLACK8);
  EXPECT_EQ(renderer.pixel(16, 83), rgba8(RED));
  // Outside the quad nothing is drawn.
  EXPECT_EQ(renderer.pixel(9, 50), BLACK8);
  EXPECT_EQ(renderer.pixel(110, 50), BLACK8);
}

TEST_F(RendererTest, BorderIsDrawnInsideTheBounds) {
  renderer.begin_frame(200, 120, Color::black());
  // A 3-wide border over columns 20 to 79 and rows 20 to 59: columns 20 to 22 and 77 to 79 are
  // blue, the fill runs from 23 to 76, and nothing reaches 19 or 80.
  renderer.fill_quad({{20, 20, 60, 40}, Border{BLUE, 3, Radius::all(0)}, {}}, RED);
  save("border");
  for (int x : {20, 21, 22}) EXPECT_EQ(renderer.pixel(x, 40), rgba8(BLUE)) << x;
  EXPECT_EQ(renderer.pixel(23, 40), rgba8(RED));
  EXPECT_EQ(renderer.pixel(79, 40), rgba8(BLUE));
  EXPECT_EQ(renderer.pixel(76, 40), rgba8(RED));
  EXPECT_EQ(renderer.pixel(50, 20), rgba8(BLUE));
  EXPECT_EQ(renderer.pixel(50, 59), rgba8(BLUE));
  EXPECT_EQ(renderer.pixel(19, 40), BLACK8);
  EXPECT_EQ(renderer.pixel(80, 40), BLACK8);
}

TEST_F(RendererTest, BorderWithoutBackgroundLeavesTheInsideAlone) {
  renderer.begin_frame(200, 120, Color::black());
  // With a transparent fill only the 1-wide green ring is drawn; (50, 20) is on the straight top
  // edge, clear of the radius-4 corners, while the centre keeps the black background.
  renderer.fill_quad({{20, 20, 60, 40}, Border{GREEN, 1, Radius::all(4)}, {}}, Color::transparent());
  EXPECT_EQ(renderer.pixel(50, 40), BLACK8);
  EXPECT_EQ(renderer.pixel(50, 20), rgba8(GREEN));
}

TEST_F(RendererTest, LinearGradientRunsAlongItsAngle) {
  LinearGradient g{std::numbers::pi_v<float> / 2, {{0, RED}, {1, BLUE}}};  // left to right
  renderer.begin_frame(200, 120, Color::black());
  renderer.fill_quad({{0, 0, 200, 20}, {}, {}}, g);
  LinearGradient up{0, {{0, RED}, {1, BLUE}}};  // bottom to top
  renderer.fill_quad({{0, 40, 20, 80}, {}, {}}, up);
  save("gradient");
  EXPECT_TRUE(near(renderer.pixel(0, 10), rgba8(RED), 3));
  EXPECT_TRUE(near(renderer.pixel(199, 10), rgba8(BLUE), 3));
  Rgba8 mid = renderer.pixel(100, 10);
  // Half of 255 is 127.5; the tolerance of 3 covers rounding and where within the column the blend
  // is taken.
  EXPECT_NEAR(mid.r, 127, 3);
  EXPECT_NEAR(mid.b, 127, 3);
  // The second quad spans rows 40 to 119, so its bottom row is the red start and row 40 the blue
  // end.
  EXPECT_TRUE(near(renderer.pixel(10, 119), rgba8(RED), 3));
  EXPECT_TRUE(near(renderer.pixel(10, 40), rgba8(BLUE), 3));
}

TEST_F(RendererTest, SnappedQuadRoundsEdges) {
  renderer.begin_frame(200, 120, Color::black());
  // The trailing true asks for snapping: x 10.4 rounds to 10, so column 10 is red, and y 10.5 to
  // 11, so row 10 stays black; column 30 is left unchecked, with 29 inside and 31 outside however
  // the right edge rounds.
  renderer.fill_quad({{10.4f, 10.5f, 20.2f, 10.0f}, {}, {}, true}, RED);
  EXPECT_EQ(renderer.pixel(10, 11), rgba8(RED));
  EXPECT_EQ(renderer.pixel(10, 10), BLACK8);  // 10.5 rounds away from zero to 11
  EXPECT_EQ(renderer.pixel(29, 15), rgba8(RED));
  EXPECT_EQ(renderer.pixel(31, 15), BLACK8);
}

TEST_F(RendererTest, ClipLimitsDrawing) {
  renderer.begin_frame(200, 120, Color::black());
  // The clip is a stack: while pushed, the reported bounds are the pushed rectangle, and only the
  // quad's part inside 0..49 lands.
  renderer.push_clip({0, 0, 50, 50});
  EXPECT_EQ(renderer.clip_bounds(), (Rectangle{0, 0, 50, 50}));
  renderer.fill_quad({{0, 0, 100, 100}, {}, {}}, RED);
  renderer.pop_clip();
  EXPECT_EQ(renderer.pixel(49, 49), rgba8(RED));
  EXPECT_EQ(renderer.pixel(50, 10), BLACK8);
  // Translations are a stack too; the 10 x 10 quad drawn at the origin lands at columns 100 to
  // 109.
  renderer.push_translation({100, 0});
  renderer.fill_quad({{0, 0, 10, 10}, {}, {}}, BLUE);
  renderer.pop_translation();
  EXPECT_EQ(renderer.pixel(105, 5), rgba8(BLUE));
}

// Translations add up in double precision and a pop restores the sum before its push exactly,
// so drawing back at window coordinates from deep inside a tall content lands where it should.
TEST_F(RendererTest, TranslationsAddUpExactly) {
  renderer.begin_frame(200, 120, Color::black());
  // Worked: 2^30 + 60.25 needs more than a float's 24-bit significand (floats near 2^30 are 128
  // apart), yet a double holds it exactly, so only the precise sum can come back to exactly (3,
  // 4).
  const PreciseVector deep{0, -(1073741824.0 + 60.25)};
  renderer.push_translation({3, 4});
  renderer.push_exact_translation(deep);
  EXPECT_EQ(renderer.exact_translation(), (PreciseVector{3, 4 - (1073741824.0 + 60.25)}));
  // Pushing the negation returns the running sum to (3, 4) without drift, which is the translation
  // the quad below is drawn under.
  renderer.push_exact_translation(-deep);
  EXPECT_EQ(renderer.exact_translation(), (PreciseVector{3, 4}));
  renderer.fill_quad({{10, 10, 5, 5}, {}, {}}, BLUE);
  // Pops undo pushes in reverse order, so three pushes need three pops to reach zero.
  renderer.pop_translation();
  renderer.pop_translation();
  EXPECT_EQ(renderer.exact_translation(), (PreciseVector{3, 4}));
  EXPECT_EQ(renderer.translation(), (Vector{3, 4}));
  renderer.pop_translation();
  EXPECT_EQ(renderer.exact_translation(), (PreciseVector{}));
  // The 5 x 5 quad at (10, 10) plus (3, 4) covers columns 13 to 17 and rows 14 to 18, so (12, 14)
  // stays black.
  EXPECT_EQ(renderer.pixel(13, 14), rgba8(BLUE));
  EXPECT_EQ(renderer.pixel(12, 14), BLACK8);
}

// name labels both the test instance and each failure message; text is laid out in font at size
// 24.
struct FontCase {
  const char* name;
  Font font;
  const char* text;
};

class FontRuns : public ::testing::TestWithParam<FontCase> {};

// Checks that the ink is wider than 10, taller than 8, starts no further left than 10, and stays
// within the layout's size from (10, 10), with 2 pixels of slack on the right and 1 below.
TEST_P(FontRuns, RenderGlyphs) {
  TextEngine text;
  Renderer r(text, 220, 60);
  r.begin_frame(220, 60, Color::black());
  auto layout = text.layout({GetParam().text, GetParam().font, 24});
  r.fill_text(*layout, {10, 10, 200, 40}, Color::white());
  auto path = vantor::testing::test_output_dir() / "run.png";
  ASSERT_TRUE(r.save_png(path).has_value());
  Rectangle ink = ink_bounds(r, {0, 0, 220, 60}, BLACK8);
  EXPECT_GT(ink.width, 10) << GetParam().name;
  EXPECT_GT(ink.height, 8) << GetParam().name;
  EXPECT_GE(ink.x, 10);
  EXPECT_LE(ink.x + ink.width, 10 + layout->size.width + 2);
  EXPECT_LE(ink.y + ink.height, 10 + layout->size.height + 1);
}

// The generator turns each case's name into the test name suffix, so names must be unique and made
// of letters, digits and underscores for googletest to accept them.
INSTANTIATE_TEST_SUITE_P(
    EmbeddedFonts, FontRuns,
    ::testing::Values(FontCase{"sans", Font{}, "Duskreaver 4"}, FontCase{"sans_bold", Font::bold(), "DUSKREAVER"},
                      FontCase{"courier_new", Font::with_family("Courier New"), "0x0010 FF"},
                      FontCase{"courier_new_bold", Font::with_family("Courier New", Weight::Bold), "[B]"},
                      FontCase{"glyphs", Font::with_family("vantor"),
                               "\uE801\uE802\uF1B2\uF0F6\uF1C9\uF1CB\uF1CC\uF1CA\uF1CD\uF1CE\uF1CF"}),
    [](const ::testing::TestParamInfo<FontCase>& param_info) { return std::string(param_info.param.name); });

TEST(TextAlignment, LinesAlignInsideTheirBounds) {
  TextEngine text;
  Renderer r(text, 300, 100);
  auto layout = text.layout({"Showing 5 assets", {}, 16});
  struct Case {
    Alignment h, v;
  };
  for (Case c : {Case{Alignment::Start, Alignment::Start}, Case{Alignment::Center, Alignment::Center},
                 Case{Alignment::End, Alignment::End}}) {
    r.begin_frame(300, 100, Color::black());
    r.fill_text(*layout, {10, 10, 280, 80}, Color::white(), c.h, c.v);
    Rectangle ink = ink_bounds(r, {0, 0, 300, 100}, BLACK8);
    // The bounds span 10..290 by 10..90, so the centres are 150 and 50; for a layout 120 wide,
    // centred starts at 150 - 60 = 90 and end-aligned at 290 - 120 = 170.
    float left = c.h == Alignment::Start ? 10 : c.h == Alignment::Center ? 150 - layout->size.width / 2 : 290 - layout->size.width;
    float top = c.v == Alignment::Start ? 10 : c.v == Alignment::Center ? 50 - layout->size.height / 2 : 90 - layout->size.height;
    EXPECT_NEAR(ink.x, left, 3);
    EXPECT_NEAR(ink.x + ink.width, left + layout->size.width, 3);
    // Vertically only containment is checked, since glyph ink need not fill the line height the
    // layout reports.
    EXPECT_GE(ink.y, top);
    EXPECT_LE(ink.y + ink.height, top + layout->size.height + 1);
  }
}

TEST(GlyphFont, HoldsEveryCodePointTheViewsUse) {
  TextEngine text;
  EXPECT_TRUE(text.has_family("vantor"));
  EXPECT_TRUE(text.has_family("Liberation Sans"));
  Font glyphs = Font::with_family("vantor");
  for (char32_t cp : {0xE801, 0xE802, 0xF1B2, 0xF0F6, 0xF1C9, 0xF1CB, 0xF1CC, 0xF1CA, 0xF1CD, 0xF1CE, 0xF1CF})
    EXPECT_TRUE(text.has_glyph(glyphs, cp)) << std::hex << static_cast<unsigned>(cp);
  // The false for 'A' shows has_glyph answers for the named family only, not for any other font
  // that could draw the character.
  EXPECT_FALSE(text.has_glyph(glyphs, U'A'));
}

TEST(GlyphFont, EachGlyphDrawsSomething) {
  TextEngine text;
  Renderer r(text, 40, 40);
  // Seven of the code points checked above, each drawn alone at size 16 into a fresh frame; more
  // than 3 columns of ink counts as drawn.
  for (const char* g : {"\uE801", "\uE802", "\uF1B2", "\uF0F6", "\uF1C9", "\uF1CB", "\uF1CC"}) {
    r.begin_frame(40, 40, Color::black());
    r.fill_text(*text.layout({g, Font::with_family("vantor"), 16}), {8, 8, 30, 30}, Color::white());
    EXPECT_GT(ink_bounds(r, {0, 0, 40, 40}, BLACK8).width, 3) << g;
  }
}

TEST(LoadFont, RejectsGarbageAndAcceptsATrueTypeFile) {
  TextEngine text;
  std::vector<unsigned char> garbage(100, 0x42);
  auto bad = text.load_font(garbage);
  ASSERT_FALSE(bad.has_value());
  // 100 bytes of 0x42 must fail with InvalidFormat; the empty input below must fail too, with any
  // kind.
  EXPECT_EQ(bad.error().kind, ErrorKind::InvalidFormat);
  EXPECT_FALSE(text.load_font({}).has_value());
  auto bytes = vantor::testing::read_file(std::filesystem::path(VANTOR_UI_FONT_DIR) / "vantor-glyphs.ttf");
  auto good = text.load_font(bytes);
  ASSERT_TRUE(good.has_value());
  // On success load_font yields the family name the file registers.
  EXPECT_EQ(*good, "vantor");
}

TEST(ImageDrawing, ScalesIntoBounds) {
  // Row-major RGBA for a 2 x 2 image: red then green on the top row, blue then white below.
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto img = ImageHandle::from_rgba(2, 2, px);
  ASSERT_TRUE(img.has_value());
  TextEngine text;
  Renderer r(text, 40, 40);
  r.begin_frame(40, 40, Color::black());
  // Nearest filtering stretches each source pixel over one 20 x 20 quadrant, so a probe inside
  // each quadrant reads its exact colour.
  r.draw_image(*img, {0, 0, 40, 40}, FilterMethod::Nearest);
  EXPECT_EQ(r.pixel(5, 5), rgba8(RED));
  EXPECT_EQ(r.pixel(35, 5), rgba8(GREEN));
  EXPECT_EQ(r.pixel(5, 35), rgba8(BLUE));
  EXPECT_EQ(r.pixel(35, 35), rgba8(Color::white()));
  // Refused: 15 bytes where 2 x 2 needs 16, a zero width, and a 40000 x 1 image whose 160000 bytes
  // match its size yet is still refused, so a width limit applies.
  EXPECT_FALSE(ImageHandle::from_rgba(2, 2, std::vector<std::uint8_t>(15)).has_value());
  EXPECT_FALSE(ImageHandle::from_rgba(0, 2, {}).has_value());
  EXPECT_FALSE(ImageHandle::from_rgba(40000, 1, std::vector<std::uint8_t>(160000)).has_value());
}

TEST(Paths, StrokeAndFill) {
  TextEngine text;
  Renderer r(text, 60, 60);
  r.begin_frame(60, 60, Color::black());
  r.stroke_path(Path().circle({30, 30}, 20), RED, 4);
  r.fill_path(Path().rectangle({25, 25, 10, 10}), BLUE);
  EXPECT_EQ(r.pixel(50, 30), rgba8(RED));
  EXPECT_EQ(r.pixel(30, 30), rgba8(BLUE));
  // (40, 40) is about 14 from the centre, inside the ring but outside the square; the circle is
  // only stroked, so the pixel stays black.
  EXPECT_EQ(r.pixel(40, 40), BLACK8);
}

}  // namespace
}  // namespace vantor::ui::test

namespace vantor::ui::test {
namespace {

TEST(PathMeasureTest, LinesCurvesAndArcs) {
  // Segments of 5 and 6 give a length of 11; point_at(5) is the joint, 8 is 3 along the second
  // segment, and distances outside 0..length clamp to the ends.
  PathMeasure line(Path().move_to({0, 0}).line_to({3, 4}).line_to({3, 10}), 0.01f);
  EXPECT_FLOAT_EQ(line.length(), 11);
  EXPECT_EQ(line.point_at(5), (Point{3, 4}));
  EXPECT_EQ(line.point_at(8), (Point{3, 7}));
  EXPECT_EQ(line.point_at(-1), (Point{0, 0}));
  EXPECT_EQ(line.point_at(100), (Point{3, 10}));
  PathMeasure circle(Path().circle({0, 0}, 10), 0.0001f);
  EXPECT_NEAR(circle.length(), 2 * std::numbers::pi * 10, 0.01);
  // A straight "curve" measures as its chord; the unit easing curve from (0,0) to (1,1).
  PathMeasure straight(Path().move_to({0, 0}).bezier_to({1, 1}, {2, 2}, {3, 3}), 0.0001f);
  // Evenly spaced collinear control points make the curve the chord from (0,0) to (3,3): sqrt(9 +
  // 9) = sqrt(18), about 4.243.
  EXPECT_NEAR(straight.length(), std::sqrt(18.0), 1e-4);
  // The trailing line_to adds a zero-length segment, so point_at(length) must still give (1, 1).
  PathMeasure ease(Path().move_to({0, 0}).bezier_to({0.2f, 0}, {0, 1}, {1, 1}).line_to({1, 1}), 0.0001f);
  EXPECT_EQ(ease.point_at(0), (Point{0, 0}));
  EXPECT_EQ(ease.point_at(ease.length()), (Point{1, 1}));
  // Reference: the curve sampled densely, its arc-length midpoint found by walking the samples.
  auto bez = [](double t) {
    double u = 1 - t;
    return std::pair<double, double>{3 * u * u * t * 0.2 + t * t * t, 3 * u * t * t + t * t * t};
  };
  constexpr int N = 200000;
  // acc[i] is the polyline length through samples 0..i, so acc[N] approximates the arc length.
  std::vector<double> acc(N + 1, 0.0);
  for (int i = 1; i <= N; ++i) {
    auto [x0, y0] = bez(static_cast<double>(i - 1) / N);
    auto [x1, y1] = bez(static_cast<double>(i) / N);
    acc[i] = acc[i - 1] + std::hypot(x1 - x0, y1 - y0);
  }
  EXPECT_NEAR(ease.length(), acc[N], 1e-3);
  // k is the first sample whose running length reaches half the total, the reference midpoint.
  int k = static_cast<int>(std::lower_bound(acc.begin(), acc.end(), acc[N] / 2) - acc.begin());
  Point mid = ease.point_at(ease.length() / 2);
  EXPECT_NEAR(mid.y, bez(static_cast<double>(k) / N).second, 1e-3);
  EXPECT_NEAR(mid.x, bez(static_cast<double>(k) / N).first, 1e-3);
  // An empty path measures zero, and any distance maps to the origin.
  EXPECT_EQ(PathMeasure(Path(), 0.1f).point_at(1), (Point{0, 0}));
}

}  // namespace
}  // namespace vantor::ui::test
