#pragma once
// Hex view: raw bytes as a hex dump (offset column, sixteen byte values per row, the bytes
// decoded as Windows-1252 text) under a header row that stays at the top of the visible area.
//
// The view borrows the bytes: the caller keeps them alive while the widget exists. It measures
// itself for all rows (plus the header) but draws only the rows that meet the visible area of
// its scrollable parent, so its cost per frame does not depend on the data's length. Column
// widths come from three sample texts measured once per font and size.
//
// A dump of a gigabyte is over a billion pixels high, where an f32 coordinate is only good to
// 64 or 128 px. So the rows are placed in window coordinates computed in double precision from
// the renderer's translation, and the visible area is taken from the renderer's clip: the exact
// form, in window coordinates, of the viewport a parent passes (every toolkit widget that narrows
// the viewport also clips to it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vantor/app/theme.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

inline constexpr std::string_view HEX_VIEW_OFFSET_SAMPLE = " 00000000  ";
inline constexpr std::string_view HEX_VIEW_BYTES_SAMPLE = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF  ";
inline constexpr std::string_view HEX_VIEW_TEXT_SAMPLE = "DEADBEEFDEADBEEF ";
inline constexpr std::string_view HEX_VIEW_HEADER =
    "  Offset   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  Decoded text";

// The measurements cached in the tree state.
struct HexViewState {
  ui::Font font;          // the font and size they were taken with (size 0: not yet)
  float size = 0;
  ui::Size offset_size;   // sample sizes of the three columns
  ui::Size bytes_size;
  ui::Size text_size;
  float total_width = 0;  // sum of the three widths
};

// The rows of a dump that meet the visible area.
struct HexViewRows {
  std::uint64_t first = 0;  // first data row drawn (row k holds bytes 16k ..)
  std::uint64_t count = 0;  // rows drawn (only rows that exist)
  double first_y = 0;       // top of the first row
};

// floor(length / 16), plus 1 for a last partial row, plus the header row.
std::uint64_t hex_view_row_count(std::uint64_t length);
// The widget's height for `length` bytes at row pitch `pitch`: the row count times the pitch,
// rounded up to an f32 (never down, so the last row of a gigabyte can still be scrolled to).
float hex_view_height(std::uint64_t length, float pitch);
// The data rows to draw for a widget whose top edge is at `top`, seen in the visible span
// [visible_top, visible_top + visible_height) (one coordinate system), with row pitch `pitch`
// (ceil of the row height `row_height`) over `length` bytes.
HexViewRows hex_view_rows(double top, double visible_top, double visible_height, float row_height, float pitch,
                          std::uint64_t length);
// The three texts of the row at byte `offset` holding `bytes` (at most 16).
std::string hex_view_offset_text(std::uint64_t offset);
std::string hex_view_bytes_text(std::span<const std::uint8_t> bytes);
std::string hex_view_decoded_text(std::span<const std::uint8_t> bytes);
// The character that stands for `byte` in the decoded column (as UTF-8): printable ASCII,
// Latin-1 from 0xA0, Windows-1252 for 0x80..0x9F; "." for controls and undefined codes.
std::string_view hex_view_decode(std::uint8_t byte);

// Measures the samples when `font` or `size` differs from the cached ones.
void hex_view_measure(HexViewState& state, ui::TextEngine& text, const ui::Font& font, float size);

struct HexViewColors {
  ui::Background header_background = GREY_0_1133;
  ui::Color hex = WHITE;
  ui::Color text = WHITE;
  ui::Color offset = ACCENT;
  ui::Color header = ACCENT;
};

// Draws the visible rows of `data` and the sticky header of a widget at `bounds`; nothing when
// `bounds` misses `viewport`.
void draw_hex_view(ui::Renderer& renderer, const HexViewState& state, std::span<const std::uint8_t> data,
                   const HexViewColors& colors, ui::Rectangle bounds, ui::Rectangle viewport);

template <class M>
class HexView final : public ui::Widget<M> {
 public:
  explicit HexView(std::span<const std::uint8_t> data) : data_(data) {}

  // Default: "Courier New" (regular); without a size the toolkit's default text size.
  HexView&& font(std::optional<ui::Font> f) && { font_ = std::move(f); return std::move(*this); }
  HexView&& text_size(std::optional<float> s) && { text_size_ = s; return std::move(*this); }
  HexView&& header_background(ui::Background b) && { colors_.header_background = std::move(b); return std::move(*this); }
  HexView&& hex_color(ui::Color c) && { colors_.hex = c; return std::move(*this); }
  HexView&& text_color(ui::Color c) && { colors_.text = c; return std::move(*this); }
  HexView&& offset_color(ui::Color c) && { colors_.offset = c; return std::move(*this); }
  HexView&& header_color(ui::Color c) && { colors_.header = c; return std::move(*this); }

  ui::Sizing size() const override { return {}; }
  ui::Node layout(ui::Tree& tree, ui::TextEngine& text, const ui::Limits& limits) override {
    auto& st = tree.state_as<HexViewState>();
    hex_view_measure(st, text, font_ ? *font_ : text.default_font(), text_size_ ? *text_size_ : text.default_size());
    float height = hex_view_height(data_.size(), std::ceil(st.bytes_size.height));
    return ui::Node::with_size(limits.resolve(ui::Length::shrink(), ui::Length::shrink(), {st.total_width, height}));
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme&, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    draw_hex_view(renderer, tree.state_as<HexViewState>(), data_, colors_, layout.bounds(), viewport);
  }
  ui::Tag tag() const override { return ui::Tag::of<HexViewState>(); }
  ui::State state() const override { return ui::State::make(HexViewState{}); }

 private:
  std::span<const std::uint8_t> data_;
  std::optional<ui::Font> font_ = ui::Font::with_family("Courier New");
  std::optional<float> text_size_;
  HexViewColors colors_;
};

}  // namespace vantor::app
