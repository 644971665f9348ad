#include "vantor/app/components/preview.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "vantor/core/saturating_cast.h"
#include "vantor/core/unicode.h"

namespace vantor::app {

RowWindow row_window(const ui::ScrollViewport& viewport, std::uint64_t shown_count) noexcept {
  const float y = viewport.absolute_offset().y;
  std::uint64_t first = saturating_cast<std::uint64_t>(std::floor(y / ROW_HEIGHT));
  // Written so that a huge offset cannot overflow first + VISIBLE_ROWS.
  if (shown_count < VISIBLE_ROWS)
    first = 0;
  else if (first > shown_count - VISIBLE_ROWS)
    first = shown_count - VISIBLE_ROWS;
  return {first, std::min(first + VISIBLE_ROWS, shown_count)};
}

float offset_showing_row(const ui::ScrollViewport& viewport, std::uint64_t row) noexcept {
  const float y = viewport.absolute_offset().y;
  const float height = viewport.bounds.height;
  const float top = static_cast<float>(row) * ROW_HEIGHT;
  const float bottom = static_cast<float>(row + 1) * ROW_HEIGHT;
  if (y > top) return top;
  if (bottom > y + height) return bottom - height;
  return y;
}

float preview_far_clip(std::uint32_t far_clip) noexcept {
  return static_cast<float>(std::clamp<std::uint32_t>(far_clip, 10000, 1000000));
}

bool is_printable_text(std::span<const std::uint8_t> bytes) noexcept {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!is_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    i += c.length;
    const char32_t cp = c.code_point;
    const bool printable = cp >= 0xA0 || (cp >= 0x20 && cp <= 0x7E) || (cp >= 0x09 && cp <= 0x0D) ||
                           cp == 0x1F || cp == 0x85;
    if (!printable) return false;
  }
  return true;
}

ui::Task<Message> scroll_to_offset(ui::WidgetId id, float x, float y) {
  return ui::scroll_to<Message>(id, ui::AbsoluteOffset{x, y});
}

ui::Task<Message> scroll_to_row(ui::WidgetId body_id, const ui::ScrollViewport& viewport, std::uint64_t row) {
  return scroll_to_offset(body_id, viewport.absolute_offset().x, offset_showing_row(viewport, row));
}

}  // namespace vantor::app
