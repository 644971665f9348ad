// The preview component's own rules: the row window that follows the body's offset, the offset
// that brings a row into view, the far clip the renderer gets and which raw bytes show as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vantor/app/components/preview.h"

namespace vantor::app {
namespace {

// A body 800 px wide; content wider than that shows the horizontal scrollbar.
ui::ScrollViewport body(ui::ScrollOffset y, float height, float content_height, float content_width = 800) {
  // Builds a body whose view and content both start 100 px down the window, so only the heights,
  // the vertical offset and the content width vary; the horizontal offset is pinned at 0.
  ui::ScrollViewport v;
  v.offset_x = ui::ScrollOffset::absolute(0);
  v.offset_y = y;
  v.bounds = {0, 100, 800, height};
  v.content_bounds = {0, 100, content_width, content_height};
  return v;
}

// The cases imply 28 px rows and a 50-row window. At 27990 px the top row is 999, but the window
// backs off so that it still ends at the count: {950, 1000}. At 28 px the top row becomes 1, while
// 27.99 px still floors to row 0. Relative 0.5 of 2800000 px content in a 600 px view is 1399700
// px, and 1399700 / 28 = 49989.3, giving {49989, 50039}. Negative and NaN offsets start at row 0.
TEST(RowWindow, FollowsTheOffsetAndNeverRunsPastTheEnd) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    ui::ScrollOffset y;
    float height, content;
    std::uint64_t count;
    RowWindow window;
  } const cases[] = {
      {"10 rows, any offset", ui::ScrollOffset::absolute(5000), 600, 280, 10, {0, 10}},
      {"empty table", ui::ScrollOffset::absolute(0), 600, 0, 0, {0, 0}},
      {"top of 1000", ui::ScrollOffset::absolute(0), 600, 28000, 1000, {0, 50}},
      {"row 999 of 1000", ui::ScrollOffset::absolute(27990), 600, 28000, 1000, {950, 1000}},
      {"just inside row 1", ui::ScrollOffset::absolute(28), 600, 28000, 1000, {1, 51}},
      {"just above row 1", ui::ScrollOffset::absolute(27.99f), 600, 28000, 1000, {0, 50}},
      {"relative end of 1000", ui::ScrollOffset::relative(1.0f), 600, 28000, 1000, {950, 1000}},
      {"relative half of 100000", ui::ScrollOffset::relative(0.5f), 600, 2800000, 100000, {49989, 50039}},
      {"exactly 50 rows", ui::ScrollOffset::absolute(100), 600, 1400, 50, {0, 50}},
      {"51 rows", ui::ScrollOffset::absolute(800), 600, 1428, 51, {1, 51}},
      {"negative offset", ui::ScrollOffset::absolute(-300), 600, 28000, 1000, {0, 50}},
      {"NaN offset", ui::ScrollOffset::absolute(nan), 600, 28000, 1000, {0, 50}},
      {"huge content", ui::ScrollOffset::absolute(inf), 600, inf, std::numeric_limits<std::uint64_t>::max(),
       {std::numeric_limits<std::uint64_t>::max() - 50, std::numeric_limits<std::uint64_t>::max()}},
  };
  // The case name is streamed into the message, so a failing row of the table names itself.
  for (const Case& c : cases) EXPECT_EQ(row_window(body(c.y, c.height, c.content), c.count), c.window) << c.name;
  // The relative end of a 28000 px body 600 px high sits at 27400 px: row 978 before backing off.
  EXPECT_EQ(body(ui::ScrollOffset::relative(1.0f), 600, 28000).absolute_offset().y, 27400.0f);
}

// Rows are 28 px and the view is 600 px high. Row 30's bottom lies at 31 × 28 = 868, so the offset
// becomes 268. Row 20 ends at 588 ≤ 600 and stays put, while row 21 ends at 616 and needs 16. At
// 900 px width the scrollbar leaves 584 px, so row 20 (588) now moves by 4 and row 19 (560) stays.
// A row above the view, or cut at its top, scrolls to its own top.
TEST(RowWindow, OffsetShowingARow) {
  struct Case {
    const char* name;
    float y;
    std::uint64_t row;
    float content_width;
    float offset;
  } const cases[] = {
      {"visible stays", 280, 12, 800, 280},
      {"above goes to its top", 280, 3, 800, 84},
      {"below puts its bottom at the view's bottom", 0, 30, 800, 31 * 28 - 600},
      {"last fully visible row stays", 0, 20, 800, 0},
      {"first row partly hidden above", 290, 10, 800, 280},
      {"row partly below", 0, 21, 800, 22 * 28 - 600},
      // Wider rows: the 16 px horizontal scrollbar covers the view's bottom.
      {"below goes above the scrollbar", 0, 30, 900, 31 * 28 - 584},
      {"a row partly under the scrollbar", 0, 20, 900, 21 * 28 - 584},
      {"the last row wholly above it stays", 0, 19, 900, 0},
      {"above goes to its top as before", 280, 3, 900, 84},
  };
  // The vertical offset is always absolute here; each case supplies only the view height, the
  // content height and the content width that decides the scrollbar.
  for (const Case& c : cases)
    EXPECT_EQ(offset_showing_row(body(ui::ScrollOffset::absolute(c.y), 600, 28000, c.content_width), c.row), c.offset)
        << c.name;
}

// The requested distance is clamped to [10000, 1000000]: 0 and 500 rise to the floor, 123456
// passes through, and 5000000 or the largest 32-bit value fall to the ceiling.
TEST(PreviewFarClip, ClampedToTheRendererRange) {
  EXPECT_EQ(preview_far_clip(500), 10000.0f);
  EXPECT_EQ(preview_far_clip(0), 10000.0f);
  EXPECT_EQ(preview_far_clip(10000), 10000.0f);
  EXPECT_EQ(preview_far_clip(123456), 123456.0f);
  EXPECT_EQ(preview_far_clip(5000000), 1000000.0f);
  EXPECT_EQ(preview_far_clip(4294967295u), 1000000.0f);
}

// By this table, tab, CR, LF, VT, FF and 0x1F count as text. NUL, backspace, 0x1C–0x1E, DEL and C1
// controls other than U+0085 count as binary. Malformed UTF-8 makes the whole buffer binary, and
// an empty buffer is text.
TEST(PrintableText, Table) {
  struct Case {
    std::string bytes;
    bool text;
  } const cases[] = {
      {"", true},
      {"abc\r\n", true},
      {"tab\there", true},
      {"\x0b\x0c", true},
      {"\x1f", true},
      {std::string(1, '\0'), false},
      {"a\x1c", false},
      {"a\x1d", false},
      {"a\x1e", false},
      {"\x08", false},
      {"~\x7f", false},
      {"\xc2\x80", false},    // U+0080
      {"\xc2\x85", true},     // U+0085
      {"\xc2\x9f", false},    // U+009F
      {"\xc2\xa0", true},     // U+00A0
      {"gr\xc3\xbc\xc3\x9f", true},
      {"\xe2\x80\xa8", true},  // U+2028 is at or above U+00A0
      {"\xf0\x9f\x98\x80", true},
      {"\xff", false},
      {"ok\xc3", false},               // cut sequence
      {"\xc0\xaf", false},             // overlong
      {"\xed\xa0\x80", false},         // surrogate
      {"\xf4\x90\x80\x80", false},     // above U+10FFFF
  };
  for (const Case& c : cases) {
    // The function takes raw bytes, so each literal is copied into a byte vector; the embedded NUL
    // survives because that case is built with an explicit length.
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    // PrintToString escapes the bytes, so a failure shows which control or broken sequence was
    // involved.
    EXPECT_EQ(is_printable_text(bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace vantor::app
