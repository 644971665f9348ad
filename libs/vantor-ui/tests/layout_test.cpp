// Layout of rows, columns, containers and stacks; text measuring.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

// Leaf of fixed width and height, so the expected bounds in the table below can be worked out by
// hand.
E fixed(float w, float h) { return space<Msg>(Length::fixed(w), Length::fixed(h)); }
E sized(Length w, Length h) { return space<Msg>(w, h); }

// Collects the bounds of direct children only, in order; grandchildren are not included, and the
// whole vector is compared, so both the count and the order of children must match.
std::vector<Rectangle> child_bounds(const Node& n) {
  std::vector<Rectangle> out;
  for (const auto& c : n.children) out.push_back(c.bounds);
  return out;
}

// One row of the layout table, laid out in `window` and checked against the root size and the
// direct children's bounds. `build` is a function so each run makes a fresh tree, and `name`
// becomes the test name, so each must be unique and use only letters, digits and underscores.
struct FlexCase {
  const char* name;
  std::function<E()> build;
  Size window;
  Size expected_size;
  std::vector<Rectangle> expected_children;
};

class FlexTable : public ::testing::TestWithParam<FlexCase> {};

// Lays out a freshly built tree with its own text engine, then checks the root's size and where
// each direct child landed.
TEST_P(FlexTable, GivesExpectedBounds) {
  const FlexCase& c = GetParam();
  TextEngine text;
  E root = c.build();
  Node node = layout_of(root, text, c.window);
  EXPECT_EQ(node.size(), c.expected_size);
  EXPECT_EQ(child_bounds(node), c.expected_children);
}

// Worked numbers: padding {1, 2, 3, 4} is read as top, right, bottom, left, so the first row is
// 4+10+4+30+2 = 50 wide and 1+20+3 = 24 high, with the second child at x = 4+10+4 = 18. A fill
// child in a 200-wide row gets 200-10-20-2*5 = 160. Portions 1 and 3 split 400 into 100 and 300.
// In an unbounded-width shrink row a fill child gets width 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FlexTable,
    ::testing::Values(
        FlexCase{"row_shrink_spacing_padding",
                 [] { return E(row<Msg>(fixed(10, 20), fixed(30, 5)).spacing(4).padding(Padding{1, 2, 3, 4})); },
                 {200, 100}, {4 + 10 + 4 + 30 + 2, 1 + 20 + 3},
                 {{4, 1, 10, 20}, {18, 1, 30, 5}}},
        FlexCase{"row_fill_takes_the_rest",
                 [] { return E(row<Msg>(fixed(10, 10), sized(Length::fill(), Length::fixed(10)), fixed(20, 10))
                                   .spacing(5).width(Length::fill())); },
                 {200, 100}, {200, 10},
                 {{0, 0, 10, 10}, {15, 0, 160, 10}, {180, 0, 20, 10}}},
        FlexCase{"row_fill_portions_share_by_weight",
                 [] { return E(row<Msg>(sized(Length::fill_portion(1), Length::fixed(8)),
                                        sized(Length::fill_portion(3), Length::fixed(8)))
                                   .width(Length::fill())); },
                 {400, 100}, {400, 8},
                 {{0, 0, 100, 8}, {100, 0, 300, 8}}},
        FlexCase{"row_align_center_and_end",
                 [] { return E(row<Msg>(fixed(10, 10), fixed(10, 30)).align_items(Alignment::Center).height(Length::fixed(50))); },
                 {100, 100}, {20, 50},
                 {{0, 20, 10, 10}, {10, 10, 10, 30}}},
        FlexCase{"row_align_end",
                 [] { return E(row<Msg>(fixed(10, 10)).align_items(Alignment::End).height(Length::fixed(50)).padding(5)); },
                 {100, 100}, {20, 50},
                 {{5, 35, 10, 10}}},
        FlexCase{"column_fixed_shrink_fill",
                 [] { return E(column<Msg>(fixed(40, 10), sized(Length::fill(), Length::fill()), fixed(20, 30))
                                   .spacing(2).height(Length::fill())); },
                 {300, 100}, {40, 100},
                 {{0, 0, 40, 10}, {0, 12, 40, 56}, {0, 70, 20, 30}}},
        FlexCase{"column_center_items",
                 [] { return E(column<Msg>(fixed(40, 10), fixed(20, 10)).align_items(Alignment::Center)); },
                 {300, 100}, {40, 20},
                 {{0, 0, 40, 10}, {10, 10, 20, 10}}},
        FlexCase{"fixed_width_row_clamps_to_window",
                 [] { return E(row<Msg>(fixed(10, 10)).width(Length::fixed(500))); },
                 {300, 100}, {300, 10},
                 {{0, 0, 10, 10}}},
        FlexCase{"fill_children_in_shrink_row_of_unbounded_width",
                 [] { return E(row<Msg>(fixed(10, 10), sized(Length::fill(), Length::fixed(10)))); },
                 {INFINITE, 100}, {10, 10},
                 {{0, 0, 10, 10}, {10, 0, 0, 10}}},
        FlexCase{"container_centres_with_padding",
                 [] { return E(container<Msg>(fixed(20, 10)).padding(Padding{10, 0, 0, 0}).width(Length::fill())
                                   .height(Length::fixed(50)).center()); },
                 {100, 100}, {100, 50},
                 {{40, 25, 20, 10}}},
        FlexCase{"container_shrinks_around_padding",
                 [] { return E(container<Msg>(fixed(20, 10)).padding(Padding{1, 2, 3, 4})); },
                 {100, 100}, {26, 14},
                 {{4, 1, 20, 10}}},
        FlexCase{"container_align_end",
                 [] { return E(container<Msg>(fixed(20, 10)).width(Length::fixed(60)).height(Length::fixed(40))
                                   .align_x(Alignment::End).align_y(Alignment::End).padding(5)); },
                 {100, 100}, {60, 40},
                 {{35, 25, 20, 10}}},
        FlexCase{"stack_layers_take_the_base_size",
                 [] { return E(stack<Msg>(fixed(50, 30), sized(Length::fill(), Length::fill()), fixed(10, 10))); },
                 {100, 100}, {50, 30},
                 {{0, 0, 50, 30}, {0, 0, 50, 30}, {0, 0, 10, 10}}}),
    [](const ::testing::TestParamInfo<FlexCase>& param_info) { return std::string(param_info.param.name); });

// The inner row fills the column's 120 width, so its fill child gets 120-10 = 110 starting at x
// 10. The fixed child follows at y 10 because the column has no spacing.
TEST(Layout, NestedRowInColumnFillsCross) {
  TextEngine text;
  E root = column<Msg>(row<Msg>(fixed(10, 10), sized(Length::fill(), Length::fixed(10))).width(Length::fill()),
                       fixed(30, 30))
               .width(Length::fill())
               .height(Length::fill());
  Node node = layout_of(root, text, {120, 80});
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(node.children[0].bounds, (Rectangle{0, 0, 120, 10}));
  EXPECT_EQ(node.children[0].children[1].bounds, (Rectangle{10, 0, 110, 10}));
  EXPECT_EQ(node.children[1].bounds, (Rectangle{0, 10, 30, 30}));
}

// Limits are {min, max}. Fill width takes max 100, and shrink height raises the measured 5 to min
// 10. Fixed 200 is clamped to max 100, and fixed 20 sits inside 10..50. Shrinking by 5 on each
// side gives 100-10 = 90 and 50-10 = 40.
TEST(Layout, LimitsResolve) {
  Limits l{{10, 10}, {100, 50}};
  EXPECT_EQ(l.resolve(Length::fill(), Length::shrink(), {20, 5}), (Size{100, 10}));
  EXPECT_EQ(l.resolve(Length::fixed(200), Length::fixed(20), {0, 0}), (Size{100, 20}));
  EXPECT_EQ(l.width(Length::fixed(40)).max.width, 40);
  EXPECT_EQ(l.shrink(Padding{5, 5, 5, 5}).max, (Size{90, 40}));
}

// The default line height is 1.3 times the font size: 16 gives 20.8, two lines at 20 give 52, and
// an explicit 2.0 at size 10 gives 20. Widths are checked only loosely because they depend on font
// metrics.
TEST(TextMeasure, LineHeightIsRelativeToSize) {
  TextEngine text;
  Size one = text.measure({"Hello", {}, 16});
  EXPECT_FLOAT_EQ(one.height, 16 * 1.3f);
  Size two = text.measure({"Hello\nWorld", {}, 20});
  EXPECT_FLOAT_EQ(two.height, 2 * 20 * 1.3f);
  Size custom = text.measure({"x", {}, 10, 2.0f});
  EXPECT_FLOAT_EQ(custom.height, 20);
  EXPECT_GT(one.width, 20);
  EXPECT_LT(one.width, 60);
}

// In a fixed-pitch font every glyph has the same advance, so four narrow letters measure the same
// as four wide ones: 4 * 0.6 * 16 = 38.4.
TEST(TextMeasure, BoldIsWiderAndMonoIsFixedPitch) {
  TextEngine text;
  float regular = text.measure({"Duskreaver", {}, 16}).width;
  float bold = text.measure({"Duskreaver", Font::bold(), 16}).width;
  EXPECT_GT(bold, regular);
  Font mono = Font::with_family("Courier New");
  float i = text.measure({"iiii", mono, 16}).width;
  float w = text.measure({"WWWW", mono, 16}).width;
  EXPECT_FLOAT_EQ(i, w);
  EXPECT_NEAR(i, 4 * 0.6f * 16, 0.5f);  // Liberation Mono advances 0.6 em
}

// The layout fields are text, font, size, line height, max width, wrapping and an ellipsis flag.
// The extra 0.01 allows for float rounding, and the lower bound of 90 checks that the cut text
// still uses most of the room.
TEST(TextMeasure, EllipsisFitsTheWidth) {
  TextEngine text;
  std::string long_name = "a_very_long_asset_name_that_cannot_fit_in_the_column.model";
  float full = text.measure({long_name, {}, 16, 1.3f, INFINITE, Wrapping::None}).width;
  auto cut = text.layout({long_name, {}, 16, 1.3f, 120, Wrapping::None, true});
  ASSERT_EQ(cut->lines.size(), 1u);
  EXPECT_LE(cut->size.width, 120.01f);
  EXPECT_GT(cut->size.width, 90);
  EXPECT_LT(cut->lines[0].glyphs.size(), long_name.size());
  EXPECT_GT(full, 120);
  // A text that fits is left alone.
  auto fits = text.layout({"short", {}, 16, 1.3f, 120, Wrapping::None, true});
  EXPECT_EQ(fits->lines[0].glyphs.size(), 5u);
}

// With word wrapping at 80, every line stays within the width and the total height is the line
// count times 20.8. A word with no spaces cannot be broken, so it overflows on one line.
TEST(TextMeasure, WordWrappingBreaksAtSpaces) {
  TextEngine text;
  auto l = text.layout({"one two three four five six", {}, 16, 1.3f, 80, Wrapping::Word});
  EXPECT_GT(l->lines.size(), 2u);
  for (const auto& line : l->lines) EXPECT_LE(line.width, 80.01f);
  EXPECT_FLOAT_EQ(l->size.height, static_cast<float>(l->lines.size()) * 16 * 1.3f);
  // A single word longer than the width stays on one line.
  auto word = text.layout({"abcdefghijklmnopqrstuvwxyz", {}, 16, 1.3f, 40, Wrapping::Word});
  EXPECT_EQ(word->lines.size(), 1u);
}

// Bad bytes still produce glyphs, so there are at least the three letters plus a replacement
// glyph. Empty text has zero width but one line of height. "\r\n" counts as a single break and a
// trailing newline adds an empty third line.
TEST(TextMeasure, OddInputIsMeasuredNotRefused) {
  TextEngine text;
  auto bad = text.layout({"\xff\xfe abc \xc3", {}, 16});  // invalid UTF-8: replacement glyphs
  ASSERT_EQ(bad->lines.size(), 1u);
  EXPECT_GE(bad->lines[0].glyphs.size(), 4u);
  auto empty = text.layout({"", {}, 16});
  EXPECT_EQ(empty->size, (Size{0, 16 * 1.3f}));
  auto huge = text.layout({"x", {}, 1e9f});  // sizes are clamped, not trusted
  EXPECT_TRUE(std::isfinite(huge->size.width));
  auto lines = text.layout({"a\r\nb\n", {}, 10});
  EXPECT_EQ(lines->lines.size(), 3u);
}

// Shrink text at size 20 is 20 * 1.3 = 26 high and exactly the measured width. Fill takes the
// whole 300 by 100 limits, and a fixed 100 width with ellipsis stays at 100 however long the text
// is.
TEST(TextWidget, ShrinkTakesMeasuredSizeAndFillTakesLimits) {
  TextEngine text;
  E shrink = ui::text<Msg>("Hello").size(20);
  Node n = layout_of(shrink, text, {300, 100});
  EXPECT_FLOAT_EQ(n.size().height, 26);
  EXPECT_FLOAT_EQ(n.size().width, text.measure({"Hello", {}, 20}).width);
  E fill = ui::text<Msg>("Hello").width(Length::fill()).height(Length::fill());
  EXPECT_EQ(layout_of(fill, text, {300, 100}).size(), (Size{300, 100}));
  E cell = ui::text<Msg>("a_very_long_asset_name_that_cannot_fit").width(Length::fixed(100)).ellipsis();
  EXPECT_EQ(layout_of(cell, text, {300, 100}).size().width, 100);
}

}  // namespace
}  // namespace vantor::ui::test
