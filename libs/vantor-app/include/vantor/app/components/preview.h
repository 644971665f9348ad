#pragma once
// The component that the main window and the pop-out preview window share: the asset table's
// interaction (selection, the materialised row window, column widths, the header kept in step
// with the body) and the preview panel (display mode, viewport input, showing a preview answer).
//
// Selection: a plain click selects the row alone and previews it (a click on the only selected
// row does nothing), Ctrl+click toggles the row, Shift+click adds every row from the lowest
// selected one to the clicked one. The arrows move a single selection by one row, preview it
// and scroll it into view; Page Up and Page Down scroll by whole rows of the view.
//
// A preview answer replaces what the panel shows: raw bytes as text when they are printable,
// else as hex (the text view then holds a notice); images, materials and models go to the
// renderer, whose failures only set the error or unsupported flag. The text view is read-only.
//
// The row window: the table materialises at most `VISIBLE_ROWS` rows of `ROW_HEIGHT` px from
// `AppState::first_row`; it follows the body's vertical offset and never runs past the end.

#include <cstdint>
#include <span>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/operation.h"
#include "vantor/ui/task.h"

namespace vantor::app {

// Height of one asset-table row in pixels.
inline constexpr float ROW_HEIGHT = 28.0f;
// The most rows the table materialises at once.
inline constexpr std::uint64_t VISIBLE_ROWS = 50;
// The narrowest a column is drawn, and the floor at the end of a column resize.
inline constexpr float MIN_COLUMN_WIDTH = 50.0f;
// Room between two header cells.
inline constexpr float COLUMN_SPACING = 4.0f;
// What the text view holds for raw bytes that are not printable text.
inline constexpr std::string_view NOT_TEXT_NOTICE = "<This asset can't be represented as text>";

// The materialised rows: [first, end).
struct RowWindow {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  friend bool operator==(const RowWindow&, const RowWindow&) = default;
};

// The row window for the body's `viewport` over `shown_count` rows: from the row at the top
// of the view (at most `shown_count` - 50, never below 0), up to 50 rows.
RowWindow row_window(const ui::ScrollViewport& viewport, std::uint64_t shown_count) noexcept;

// The vertical offset that brings `row` whole into the body's view: the row's top when it lies
// above the view, its bottom at the view's bottom (above the horizontal scrollbar while the
// content is wider than the view) when it lies below, else the offset as it is.
float offset_showing_row(const ui::ScrollViewport& viewport, std::uint64_t row) noexcept;

// The settings' far clip as the renderer takes it: clamped to 10000 ..= 1000000.
float preview_far_clip(std::uint32_t far_clip) noexcept;

// Whether raw bytes show as text: well-formed UTF-8 of printable characters (U+0020..U+007E,
// U+00A0 and above, U+0009..U+000D, U+001F and U+0085). No bytes are printable.
bool is_printable_text(std::span<const std::uint8_t> bytes) noexcept;

// Applies one message of the shared component to a window's preview-and-table record. List
// messages need the table (the pop-out window has none) and preview messages a shown preview;
// without them a message is dropped. Returns the widget operations and follow-up messages.
ui::Task<Message> preview_component_update(ComponentState& component, AppState& state, ComponentMessage message);

// A fresh preview for a window, or none when no renderer can be made (no usable GPU): the
// window then shows no preview instead of failing.
std::optional<PreviewState> new_preview_state();

// Scrolls the scrollable `id` to the absolute offsets (x, y).
ui::Task<Message> scroll_to_offset(ui::WidgetId id, float x, float y);

// Scrolls the table body `body_id`, last seen as `viewport`, so that `row` is visible; the
// horizontal offset stays.
ui::Task<Message> scroll_to_row(ui::WidgetId body_id, const ui::ScrollViewport& viewport, std::uint64_t row);

}  // namespace vantor::app
