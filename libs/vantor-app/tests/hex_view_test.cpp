// The hex view: row count and layout size, the three column texts (the decoded column checked
// against Python's Windows-1252 codec), which rows are drawn for a viewport (also deep inside a
// 1 GiB mapping), and the sticky header and its text.

#include "vantor/app/widgets/hex_view.h"

#include <sys/mman.h>

#include <numeric>

#include "widget_support.h"

namespace vantor::app::test {
namespace {

TEST(HexViewRows, RowCountCountsTheHeaderAndAPartialRow) {
  struct Case {
    std::uint64_t length, rows;
  } cases[] = {{0, 1}, {1, 2}, {15, 2}, {16, 2}, {17, 3}, {32, 3}, {33, 4}, {1ull << 30, (1ull << 26) + 1}};
  for (const auto& c : cases) EXPECT_EQ(hex_view_row_count(c.length), c.rows) << c.length;
}

// The height never rounds below the rows: at a gigabyte an f32 steps by 128 px, and rounding
// down would leave the last row out of the scrollable range.
TEST(HexViewRows, HeightRoundsUpToAnF32) {
  struct Case {
    std::uint64_t length;
    float pitch;
    float height;
  } cases[] = {{0, 21, 21},
               {16, 21, 42},
               {4096, 21, 257 * 21},
               // (2^26 + 1) x 21 = 1409286165 lies between the f32s 1409286144 and 1409286272.
               {1ull << 30, 21, 1409286272.0f},
               // 2^24 + 1 rows of 1 px: the first count an f32 cannot hold.
               {(1ull << 28), 1, 16777218.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(hex_view_height(c.length, c.pitch), c.height) << c.length;
    EXPECT_GE(static_cast<double>(hex_view_height(c.length, c.pitch)),
              static_cast<double>(hex_view_row_count(c.length)) * c.pitch)
        << c.length;
  }
}

TEST(HexViewRows, VisibleRowsForAViewport) {
  const float h = 20.8f, pitch = 21;
  struct Case {
    const char* name;
    double top, visible_top, visible_height;
    std::uint64_t length;
    std::uint64_t first, count;
    double first_y;
  } cases[] = {
      {"top", 0, 0, 625, 4096, 0, 31, 20.8},
      {"scrolled 100 rows", -2100, 0, 625, 4096, 100, 31, 20.8},
      // Part of row 100 lies under the header band.
      {"scrolled between rows", -2110, 0, 625, 4096, 100, 31, 10.8},
      {"visible area lower in the window", -2100, 40, 625, 4096, 101, 31, 41.8},
      {"near the end", -250 * 21, 0, 625, 4096, 250, 6, 20.8},
      {"past the end", -300 * 21, 0, 625, 4096, 256, 0, 20.8 - 44 * 21},
      {"widget below the visible top", 100, 0, 625, 4096, 0, 31, 120.8},
      {"no bytes", 0, 0, 625, 0, 0, 0, 20.8},
      {"17 bytes", 0, 0, 625, 17, 0, 2, 20.8},
      {"empty visible area", 0, 0, 0, 4096, 0, 1, 20.8},
      // Half way down 1 GiB (2^25 rows of 21 px above), between two rows.
      {"deep", -704643072.0 - 7, 0, 625, 1ull << 30, 1ull << 25, 31, 13.8},
  };
  for (const auto& c : cases) {
    HexViewRows r = hex_view_rows(c.top, c.visible_top, c.visible_height, h, pitch, c.length);
    EXPECT_EQ(r.first, c.first) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
    EXPECT_NEAR(r.first_y, c.first_y, 1e-3) << c.name;
  }
  EXPECT_EQ(hex_view_rows(0, 0, 600, 0, 0, 4096).count, 0u);  // not measured yet
}

TEST(HexViewText, OffsetBytesAndDecodedColumns) {
  EXPECT_EQ(hex_view_offset_text(0), " 00000000 ");
  EXPECT_EQ(hex_view_offset_text(0x12340), " 00012340 ");  // the row holding byte 0x12345
  EXPECT_EQ(hex_view_offset_text(0xFFFFFFF0), " FFFFFFF0 ");
  EXPECT_EQ(hex_view_offset_text(0x100000000), " 100000000 ");
  const std::uint8_t bytes[] = {0x41, 0x00, 0x80, 0x81, 0xA9};
  EXPECT_EQ(hex_view_bytes_text(bytes), "41 00 80 81 A9 ");
  EXPECT_EQ(hex_view_decoded_text(bytes), "A.\u20AC.\u00A9");
  EXPECT_EQ(hex_view_bytes_text({}), "");
}

TEST(HexViewText, DecodedColumnMatchesWindows1252) {
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  // Python's codec decides every code; controls and the undefined codes show as ".".
  auto py = vantor::testing::run_command(
      {"python3", "-c",
       "import sys\n"
       "def ch(b):\n"
       "    if b < 0x20 or b == 0x7F: return '.'\n"
       "    try: return bytes([b]).decode('cp1252')\n"
       "    except UnicodeDecodeError: return '.'\n"
       "sys.stdout.buffer.write(''.join(ch(b) for b in range(256)).encode('utf-8'))"});
  ASSERT_EQ(py.status, 0) << py.output;
  EXPECT_EQ(hex_view_decoded_text(all), py.output);
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x00, 0x1F, 0x7F}) EXPECT_EQ(hex_view_decode(static_cast<std::uint8_t>(b)), ".") << b;
  EXPECT_EQ(hex_view_decode(0x9F), "\u0178");
}

TEST(HexViewLayout, ColumnWidthsCountTheirGapsAndHeightCountsRows) {
  ui::TextEngine text;
  const ui::Font mono = ui::Font::with_family("Courier New");
  const float advance = text.measure({"0000000000", mono, 16, 1.3f, ui::INFINITE, ui::Wrapping::None}).width / 10;
  struct Case {
    std::size_t length;
    float height;
  } cases[] = {{0, 21}, {16, 42}, {17, 63}, {4096, 257 * 21}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> data(c.length);
    HexView<Msg> w(data);
    ui::Tree tree = ui::Tree::make(w);
    ui::Node node = w.layout(tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
    const auto& st = tree.state_as<HexViewState>();
    EXPECT_NEAR(st.offset_size.width, 11 * advance, 0.01) << c.length;
    EXPECT_NEAR(st.bytes_size.width, 49 * advance, 0.01) << c.length;
    EXPECT_NEAR(st.text_size.width, 17 * advance, 0.01) << c.length;
    EXPECT_FLOAT_EQ(st.bytes_size.height, 16 * 1.3f);
    EXPECT_NEAR(node.bounds.width, 77 * advance, 0.05) << c.length;
    EXPECT_FLOAT_EQ(node.bounds.height, c.height) << c.length;
  }
  // Measured again only when the font or size changes; without a size the default size applies.
  std::vector<std::uint8_t> data(16);
  HexView<Msg> w = std::move(HexView<Msg>(data).text_size(20));
  ui::Tree tree = ui::Tree::make(w);
  w.layout(tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
  EXPECT_EQ(tree.state_as<HexViewState>().size, 20);
  EXPECT_FLOAT_EQ(tree.state_as<HexViewState>().bytes_size.height, 26);
  HexView<Msg> plain(data);
  plain.layout(tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
  EXPECT_EQ(tree.state_as<HexViewState>().size, 16);
}

// Whether the band of rows [y0, y1) holds a pixel of `color` (within 40 per channel).
bool band_has(const ui::Renderer& r, int y0, int y1, ui::Rgba8 color, int width = 760) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < width; ++x)
      if (near(r.pixel(x, y), color, 40)) return true;
  return false;
}

TEST(HexViewDraw, StickyHeaderOverTheRowsBeneath) {
  ui::TextEngine text;
  ui::Renderer r(text, 800, 300);
  const ui::Color bg = ui::Color::black();
  const ui::Rgba8 white{255, 255, 255, 255}, accent = rgba8(ACCENT), panel = rgba8(GREY_0_1133);
  std::vector<std::uint8_t> data(4096, 0x41);
  HexView<Msg> w(data);
  ui::Tree tree = ui::Tree::make(w);
  ui::Node node = w.layout(tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
  ui::Rectangle viewport{0, 0, 800, 300};
  auto draw_at = [&](float scrolled, const char* name) {
    r.begin_frame(800, 300, bg);
    w.draw(tree, r, VANTOR_THEME, {}, ui::Layout(node, {0, -scrolled}), std::nullopt, viewport);
    EXPECT_TRUE(r.save_png(vantor::testing::test_output_dir() / (std::string(name) + ".png")).has_value());
  };
  // Scrolled down by 100 rows and a half: the header still sits at the top edge, drawn over the
  // upper part of row 100 (which starts at 10.8).
  draw_at(100 * 21 + 10, "scrolled");
  EXPECT_TRUE(near(r.pixel(2, 2), panel, 1));
  EXPECT_TRUE(band_has(r, 0, 20, accent));
  EXPECT_FALSE(band_has(r, 0, 20, white));
  EXPECT_TRUE(band_has(r, 22, 40, white));
  EXPECT_TRUE(band_has(r, 22, 40, accent, 100));  // the offsets
  EXPECT_EQ(r.pixel(790, 2), (ui::Rgba8{0, 0, 0, 255}));  // the band is as wide as the columns
  // No bytes: only the header.
  std::vector<std::uint8_t> none;
  HexView<Msg> empty(none);
  ui::Tree empty_tree = ui::Tree::make(empty);
  ui::Node empty_node = empty.layout(empty_tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
  r.begin_frame(800, 300, bg);
  empty.draw(empty_tree, r, VANTOR_THEME, {}, ui::Layout(empty_node), std::nullopt, viewport);
  EXPECT_TRUE(band_has(r, 0, 20, accent));
  EXPECT_FALSE(band_has(r, 21, 300, white));
  EXPECT_FALSE(band_has(r, 21, 300, accent));
}

// The header row reads the dump's own column titles: it matches the band drawn with that text
// (and not with a text that differs in one letter).
TEST(HexViewDraw, HeaderNamesTheOffsetTheSixteenBytesAndTheDecodedText) {
  ui::TextEngine text;
  std::vector<std::uint8_t> none;
  HexView<Msg> w(none);
  ui::Tree tree = ui::Tree::make(w);
  ui::Node node = w.layout(tree, text, {{0, 0}, {ui::INFINITE, ui::INFINITE}});
  const HexViewState& st = tree.state_as<HexViewState>();
  const ui::Rectangle viewport{0, 0, 800, 40};
  ui::Renderer drawn(text, 800, 40);
  drawn.begin_frame(800, 40, ui::Color::black());
  w.draw(tree, drawn, VANTOR_THEME, {}, ui::Layout(node), std::nullopt, viewport);
  auto pixels_unlike_band = [&](std::string_view header) {
    ui::Renderer band(text, 800, 40);
    band.begin_frame(800, 40, ui::Color::black());
    band.fill_quad({{0, 0, st.total_width, st.bytes_size.height}, {}, {}, false}, GREY_0_1133);
    auto layout = text.layout({header, st.font, st.size, 1.3f, ui::INFINITE, ui::Wrapping::None, false});
    band.fill_text(*layout, {0, 0, st.total_width, node.bounds.height}, ACCENT);
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 800; ++x)
        if (!near(drawn.pixel(x, y), band.pixel(x, y))) ++n;
    return n;
  };
  EXPECT_EQ(pixels_unlike_band("  Offset   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  Decoded text"), 0);
  EXPECT_GT(pixels_unlike_band("  Offset   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  Decoded Text"), 10);
}

// 1 GiB of zero pages (no memory behind them) mapped for a test, unmapped at its end.
struct Gigabyte {
  static constexpr std::size_t SIZE = 1ull << 30;
  void* p = mmap(nullptr, SIZE, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ~Gigabyte() {
    if (p != MAP_FAILED) munmap(p, SIZE);
  }
  std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(p), SIZE}; }
};

// An 800 x 300 window filled by a vertical scrollable over a hex view of `data`.
std::unique_ptr<App> dump_window(std::span<const std::uint8_t> data) {
  return std::make_unique<App>(
      [data] {
        return E(ui::scrollable<Msg>(E(HexView<Msg>(data))).width(ui::Length::fill()).height(ui::Length::fill()));
      },
      ui::Size{800, 300});
}

// Whether two 800 x 300 frames agree in the hex-bytes and decoded columns (x 110 to 780).
bool same_hex_columns(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  for (std::size_t y = 0; y < 300; ++y)
    for (std::size_t x = 110; x < 780; ++x)
      for (std::size_t c = 0; c < 4; ++c)
        if (a[(y * 800 + x) * 4 + c] != b[(y * 800 + x) * 4 + c]) return false;
  return true;
}

// A 1 GiB mapping of zero pages (no memory behind it) in a vertical scrollable: scrolled to its
// middle, the dump looks exactly as it does near the top at the same position within a row (the
// rows hold the same bytes there; only the offset column differs).
TEST(HexViewDraw, GigabyteInAScrollableDrawsLikeASmallDump) {
  Gigabyte gib;
  ASSERT_NE(gib.p, MAP_FAILED);
  auto window = dump_window(gib.bytes());
  App& app = *window;
  const ui::Node& content = app.runtime->layout(app.window)->children[0];
  EXPECT_FLOAT_EQ(content.bounds.height, static_cast<float>(((1ull << 26) + 1) * 21));
  auto frame_at = [&](float offset, const std::string& name) {
    app.state<ui::ScrollableState>().offset_y = ui::ScrollOffset::absolute(offset);
    app.send(window_event(ui::window::Resized{{800, 300}}));
    app.save_frame(name);
    return app.frame().to_rgba();
  };
  // 704643072 = 2^25 rows of 21 px; 704643136 is the next f32 above it (64 px further).
  auto near_top = frame_at(2100, "row-100");
  auto deep = frame_at(704643072.0f, "row-2-pow-25");
  EXPECT_TRUE(same_hex_columns(near_top, deep));
  EXPECT_TRUE(near(app.frame().pixel(2, 2), rgba8(GREY_0_1133), 1));  // the header at the top
  near_top = frame_at(2100 + 64, "row-103-and-a-px");
  deep = frame_at(704643136.0f, "row-2-pow-25-plus-3-and-a-px");
  EXPECT_TRUE(same_hex_columns(near_top, deep));
}

// Wheel lines deep inside a gigabyte move the dump exactly as they do near its top (an offset
// kept in f32 would stay put there: one line is less than half of its 128 px step), and the wheel
// reaches the last row.
TEST(HexViewDraw, GigabyteScrollsByWheelLinesToItsLastRow) {
  Gigabyte gib;
  ASSERT_NE(gib.p, MAP_FAILED);
  auto window = dump_window(gib.bytes());
  App& app = *window;
  app.send(move_to({400, 150}));
  auto wheel = [&](float lines, const std::string& name) {
    app.send(mouse(ui::mouse::WheelScrolled{0, -lines, true}));
    app.save_frame(name);
    return app.frame().to_rgba();
  };
  auto offset = [&] { return app.state<ui::ScrollableState>().offset_y; };
  app.state<ui::ScrollableState>().offset_y = ui::ScrollOffset::absolute(2100);
  auto near_top = wheel(1, "row-100-one-line-down");
  EXPECT_EQ(offset(), ui::ScrollOffset::absolute(2160));
  const double deep = 704643072.0;  // 2^25 rows of 21 px
  app.state<ui::ScrollableState>().offset_y = ui::ScrollOffset::absolute(deep);
  auto far = wheel(1, "row-2-pow-25-one-line-down");
  EXPECT_EQ(offset(), ui::ScrollOffset::absolute(deep + 60));
  EXPECT_TRUE(same_hex_columns(near_top, far));
  wheel(3, "row-2-pow-25-four-lines-down");
  EXPECT_EQ(offset(), ui::ScrollOffset::absolute(deep + 240));

  // To the end: the bottom of the view passes the last row's bottom.
  wheel(1e8f, "end");
  const ui::Node& content = app.runtime->layout(app.window)->children[0];
  const double bottom = offset().exact_in(300, content.bounds.height) + 300;
  EXPECT_GE(bottom, static_cast<double>(hex_view_row_count(Gigabyte::SIZE)) * 21);
}

}  // namespace
}  // namespace vantor::app::test
