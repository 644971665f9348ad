#pragma once
// The asset table of the main window: a header strip with one cell and one column resizer per
// column, over a body that shows a loading spinner, a text when there is nothing to list, or the
// rows of the loaded assets.
//
// The table is virtual: whatever the number of assets, the view builds only the rows
// `AppState::first_row` .. `AppState::end_row` (at most `VISIBLE_ROWS`) and stands in for all
// others with two empty spaces, so the body's scroll height is exactly `shown_count` rows of
// `ROW_HEIGHT`. Cells are asked of the asset manager for those rows only, on every view pass.
// Scrolling, clicks, column resizing and sorting come back as `ListMessage` values; the
// component update keeps the row window in step with the body's scroll position.
//
// Each row carries a right-click menu: "Export" (disabled while exporting), "Preview" >
// {"Asset", "Asset (Raw)"}, "Copy" > one entry per column.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/app/widgets/context_menu.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

// Height of the header strip.
inline constexpr float LIST_HEADER_HEIGHT = 30;
// Width of the body's scrollbars and of the room beside the rows.
inline constexpr float SCROLLBAR_ALLOWANCE = 16;

// The empty table's texts, by what there is (the first that holds).
inline constexpr std::string_view NO_MATCHES_TEXT = "No assets were found. Try adjusting your search term.";
inline constexpr std::string_view LOAD_GAME_OR_FILE_TEXT =
    "Load a running game or supported game file to view and export assets.";
inline constexpr std::string_view LOAD_FILE_TEXT = "Load a supported game file to view and export assets.";
inline constexpr std::string_view LOAD_GAME_TEXT = "Load a running game to view and export assets.";
inline constexpr std::string_view NO_LOADING_TEXT = "No supported loading mechanisms available.";

// A column as drawn: at least `MIN_COLUMN_WIDTH` wide (a width that is not a number too).
float column_draw_width(float width) noexcept;

// The width of the header's cells and of the row column: the largest of the columns' drawn
// widths plus their spacing, the last body viewport's width minus the scrollbar allowance (minus
// the allowance alone before the body reported one) and the width held during a resize; values
// that are not numbers are ignored.
float header_width(std::span<const Column> columns, const ListState& list) noexcept;

// A row's background: accent when selected, else grey 0.1133 for even rows and 0.09 for odd.
ui::Color asset_row_color(std::uint64_t row, bool selected) noexcept;

// A cell's text colour: white when its row is selected, else the cell's own colour, else the
// column's, else white.
ui::Color asset_cell_color(const AssetCell& cell, const Column& column, bool selected) noexcept;

// The text of the empty table (assets loaded but no match; else by the loading mechanisms).
std::string_view empty_table_text(const AssetManager& manager);

// The right-click menu of row `row`.
std::vector<MenuItem<Message>> asset_row_menu(std::uint64_t row, const AppState& state);

// The body's scroll callback: the viewport as a list message of the main window.
Message asset_list_on_scroll(ui::ScrollViewport viewport);

// The whole table for the main window's table state.
ui::Element<Message> asset_list_view(const ListState& list, const AppState& state);

}  // namespace vantor::app
