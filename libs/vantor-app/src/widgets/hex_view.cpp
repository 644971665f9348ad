/*
 * Lays out and paints a hex dump. Each row shows sixteen bytes in three columns (offset, hex
 * bytes, decoded text), below a header row pinned to the top of the visible area. Column widths
 * come from measuring fixed sample strings in hex_view_measure, which must run before drawing.
 * Drawing works out in double precision which rows fall inside the clip and builds text only for
 * those. Its cost therefore follows the visible height rather than the data length.
 */
#include "vantor/app/widgets/hex_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vantor/core/unicode.h"
#include "vantor/ui/renderer.h"

namespace vantor::app {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr float LINE_HEIGHT = 1.3f;

// Windows-1252 for 0x80..0x9F; 0 marks the five undefined codes.
constexpr char32_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Holds the text shown for each byte value, built once on first use. Bytes 0x20..0x7E and
// 0xA0..0xFF show as the same code point, 0x80..0x9F go through CP1252_HIGH, and every other byte
// shows as a dot.
struct DecodeTable {
  std::array<std::string, 256> text;
  DecodeTable() {
    for (int b = 0; b < 256; ++b) {
      char32_t c = 0;
      if (b >= 0x20 && b <= 0x7E) c = static_cast<char32_t>(b);
      if (b >= 0xA0) c = static_cast<char32_t>(b);
      if (b >= 0x80 && b <= 0x9F) c = CP1252_HIGH[b - 0x80];
      if (c == 0) c = U'.';
      append_utf8(text[static_cast<std::size_t>(b)], c);
    }
  }
};

const DecodeTable& decode_table() {
  static const DecodeTable table;
  return table;
}

ui::TextRequest request(std::string_view content, const ui::Font& font, float size) {
  return ui::TextRequest{content, font, size, LINE_HEIGHT, ui::INFINITE, ui::Wrapping::None, false};
}

// The sample's size with its trailing spaces counted (the engine leaves them out of a line's
// width, but the columns rely on them for their gaps): measured with a sentinel after them.
ui::Size measure_sample(ui::TextEngine& text, std::string_view sample, const ui::Font& font, float size) {
  std::string with_end(sample);
  with_end.push_back('|');
  // For a sample ending in two spaces, the width of sample plus '|' minus the width of '|' alone
  // includes those two spaces.
  float end = text.measure(request("|", font, size)).width;
  ui::Size s = text.measure(request(sample, font, size));
  s.width = text.measure(request(with_end, font, size)).width - end;
  return s;
}

}  // namespace

// Counts the data rows rounded up, plus one for the header. For example, 33 bytes gives 2 + 1 + 1
// = 4 rows; empty data still gives the header row.
std::uint64_t hex_view_row_count(std::uint64_t length) { return length / 16 + (length % 16 != 0 ? 1 : 0) + 1; }

float hex_view_height(std::uint64_t length, float pitch) {
  const double exact = static_cast<double>(hex_view_row_count(length)) * pitch;
  auto height = static_cast<float>(exact);
  // Rounds up when the conversion to float lost precision, so the height never falls short of all
  // the rows.
  if (static_cast<double>(height) < exact) height = std::nextafter(height, ui::INFINITE);
  return height;
}

HexViewRows hex_view_rows(double top, double visible_top, double visible_height, float row_height, float pitch,
                          std::uint64_t length) {
  HexViewRows rows;
  // A zero, negative or NaN pitch yields no rows instead of being divided by.
  if (!(pitch > 0)) return rows;
  const double l = pitch;
  double first = std::floor((visible_top - top) / l);
  std::uint64_t data_rows = hex_view_row_count(length) - 1;
  // The first row is the one under the top of the visible area, clamped to 0 when the view is
  // above the widget and to the data row count when it is below.
  if (first > 0) rows.first = first < static_cast<double>(data_rows) ? static_cast<std::uint64_t>(first) : data_rows;
  // One extra row covers rows cut off at the edges, and the cap keeps the conversion in range.
  // Example: top 0, visible_top 100, pitch 20, height 60 and 1000 bytes (63 data rows) give first
  // 5 and count 4.
  double wanted = std::ceil(visible_height / l) + 1;
  std::uint64_t count = wanted > 1 ? static_cast<std::uint64_t>(std::min(wanted, 1e15)) : 1;
  rows.count = std::min(count, data_rows - rows.first);
  // Data rows start below the header, which takes row_height.
  rows.first_y = top + row_height + static_cast<double>(rows.first) * l;
  return rows;
}

std::string hex_view_offset_text(std::uint64_t offset) {
  int digits = 8;
  while (digits < 16 && (offset >> (4 * digits)) != 0) ++digits;
  std::string s(static_cast<std::size_t>(digits) + 2, ' ');
  // Digits are written from the right, between one leading and one trailing space, so 0x1A becomes
  // " 0000001A ".
  for (int i = 0; i < digits; ++i) s[static_cast<std::size_t>(digits - i)] = HEX_DIGITS[(offset >> (4 * i)) & 0xF];
  return s;
}

std::string hex_view_bytes_text(std::span<const std::uint8_t> bytes) {
  std::string s;
  s.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    s.push_back(HEX_DIGITS[b >> 4]);
    s.push_back(HEX_DIGITS[b & 0xF]);
    s.push_back(' ');
  }
  return s;
}

std::string_view hex_view_decode(std::uint8_t byte) { return decode_table().text[byte]; }

std::string hex_view_decoded_text(std::span<const std::uint8_t> bytes) {
  const DecodeTable& table = decode_table();
  std::string s;
  // Every table entry is at most three UTF-8 bytes, since every code point it holds is below
  // U+10000.
  s.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) s += table.text[b];
  return s;
}

void hex_view_measure(HexViewState& state, ui::TextEngine& text, const ui::Font& font, float size) {
  // Measuring is skipped while the font and size are unchanged, so calling this on every layout
  // costs little.
  if (state.size == size && state.font == font) return;
  state.offset_size = measure_sample(text, HEX_VIEW_OFFSET_SAMPLE, font, size);
  state.bytes_size = measure_sample(text, HEX_VIEW_BYTES_SAMPLE, font, size);
  state.text_size = measure_sample(text, HEX_VIEW_TEXT_SAMPLE, font, size);
  state.total_width = state.offset_size.width + state.bytes_size.width + state.text_size.width;
  state.font = font;
  state.size = size;
}

void draw_hex_view(ui::Renderer& renderer, const HexViewState& state, std::span<const std::uint8_t> data,
                   const HexViewColors& colors, ui::Rectangle bounds, ui::Rectangle viewport) {
  if (!bounds.intersects(viewport)) return;
  ui::TextEngine& text = renderer.text();
  const float h = state.bytes_size.height;
  // Rows advance by the text height rounded up, while the header and the first-row offset use the
  // unrounded height.
  const float pitch = std::ceil(h);
  // Everything below is drawn in window coordinates: the widget's corner placed in double
  // precision, the rows near the visible area, whatever the scroll position.
  const ui::PreciseVector t = renderer.exact_translation();
  const double left = static_cast<double>(bounds.x) + t.x;
  const double top = static_cast<double>(bounds.y) + t.y;
  const ui::Rectangle visible = renderer.clip_bounds();
  const auto x = static_cast<float>(left);
  const auto hex_x = static_cast<float>(left + state.offset_size.width);
  const auto text_x = static_cast<float>(left + state.offset_size.width + state.bytes_size.width);
  auto put = [&](std::string_view content, float at_x, float at_y, ui::Color color) {
    auto layout = text.layout(request(content, state.font, state.size));
    renderer.fill_text(*layout, {at_x, at_y, state.total_width, bounds.height}, color);
  };
  // Cancelling the current translation lets the double-precision positions above be drawn
  // directly; the pop_translation at the end balances it.
  renderer.push_exact_translation(-t);
  HexViewRows rows = hex_view_rows(top, visible.y, visible.height, h, pitch, data.size());
  for (std::uint64_t i = 0; i < rows.count; ++i) {
    std::uint64_t at = (rows.first + i) * 16;
    // The last row may hold fewer than 16 bytes.
    auto bytes = data.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(std::min<std::uint64_t>(16, data.size() - at)));
    auto y = static_cast<float>(rows.first_y + static_cast<double>(i) * pitch);
    put(hex_view_offset_text(at), x, y, colors.offset);
    put(hex_view_bytes_text(bytes), hex_x, y, colors.hex);
    put(hex_view_decoded_text(bytes), text_x, y, colors.text);
  }
  // The header is painted after the rows, at the top of the clip, so it covers any row scrolled
  // beneath it.
  renderer.push_clip(visible);
  ui::Rectangle header{x, visible.y, state.total_width, h};
  renderer.fill_quad({header, {}, {}, false}, colors.header_background);
  put(HEX_VIEW_HEADER, header.x, header.y, colors.header);
  renderer.pop_clip();
  renderer.pop_translation();
}

}  // namespace vantor::app
