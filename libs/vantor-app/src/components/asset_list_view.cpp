/*
 * Builds the asset table: a header strip of column titles with sort arrows and resize handles,
 * above a body that is a spinner while loading, an empty-state prompt when there are no assets, or
 * the rows. Rows are virtualized: only first_row to end_row are built, and spacers above and below
 * keep the full scroll height. Header and body share one computed width and both add
 * SCROLLBAR_ALLOWANCE, so columns line up. Also holds the row colors, context menu and empty-table
 * text used by the list.
 */
#include "vantor/app/components/asset_list_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vantor/app/components/preview.h"
#include "vantor/app/theme.h"
#include "vantor/app/widgets/column_resizer.h"
#include "vantor/app/widgets/spinner.h"
#include "vantor/ui/ui.h"

namespace vantor::app {

namespace {

using E = ui::Element<Message>;
using ui::Length;

// The largest of `values`, ignoring those that are not numbers (NaN when all are).
float max_number(std::initializer_list<float> values) noexcept {
  // fmax returns the other argument when one is NaN, so starting from NaN lets the first number
  // win: {NaN, 3, 5} gives 5.
  float m = std::nanf("");
  for (float v : values) m = std::fmax(m, v);
  return m;
}

E header_cell(const Column& column, std::size_t index) {
  std::vector<E> parts;
  parts.push_back(E(ui::space<Message>(Length::fixed(4), Length::shrink())));
  parts.push_back(E(ui::text<Message>(column.name)
                        .width(Length::fill())
                        .height(Length::fill())
                        .align_y(ui::Alignment::Center)
                        .ellipsis()));
  // Only sort states 1 and 2 draw an arrow, followed by an 8-pixel gap; any other value shows the
  // name alone.
  if (column.sort_state == 1 || column.sort_state == 2) {
    char32_t glyph = column.sort_state == 1 ? GLYPH_SORT_ASCENDING : GLYPH_SORT_DESCENDING;
    parts.push_back(E(ui::text<Message>(glyph_text(glyph))
                          .font(glyph_font())
                          .height(Length::fill())
                          .align_y(ui::Alignment::Center)));
    parts.push_back(E(ui::space<Message>(Length::fixed(8), Length::shrink())));
  }
  // The cell's width goes through column_draw_width, so it never drops below MIN_COLUMN_WIDTH, and
  // a press sends ColumnClicked with the column index.
  return E(ui::mouse_area<Message>(E(ui::Row<Message>(std::move(parts))
                                         .width(Length::fixed(column_draw_width(column.width)))
                                         .height(Length::fill())))
               .on_press(list_message({ListMessage::ColumnClicked{index}})));
}

E header_strip(const ListState& list, const AppState& state, float width) {
  std::vector<E> cells;
  // Two elements per column: the header cell and its 4-pixel resize handle.
  cells.reserve(state.columns.size() * 2);
  for (std::size_t i = 0; i < state.columns.size(); ++i) {
    cells.push_back(header_cell(state.columns[i], i));
    cells.push_back(E(ColumnResizer<Message>(
                          i, list_message({ListMessage::ColumnResizeStart{i}}),
                          list_message({ListMessage::ColumnResizeEnd{i}}),
                          [](std::size_t column, float dx) { return list_message({ListMessage::ColumnResize{column, dx}}); })
                          .width(Length::fixed(4))
                          .height(Length::fixed(26))
                          .style(column_resizer_style)));
  }
  // The extra SCROLLBAR_ALLOWANCE matches the spacer on the right of the body rows, so header and
  // body have the same scrollable width.
  E content(ui::Row<Message>(std::move(cells))
                .width(Length::fixed(width + SCROLLBAR_ALLOWANCE))
                .height(Length::fill())
                .align_items(ui::Alignment::Center));
  // The header scrolls horizontally only and hides its bar; header_scroll_id lets it be scrolled
  // by id.
  return E(ui::container<Message>(E(ui::scrollable<Message>(std::move(content))
                                        .direction(ui::ScrollDirection::horizontal_only(ui::Scrollbar::hidden()))
                                        .id(list.header_scroll_id)
                                        .width(Length::fill())
                                        .height(Length::fill())))
               .width(Length::fill())
               .height(Length::fixed(LIST_HEADER_HEIGHT))
               .padding(0)
               .style(preview_panel_style));
}

E empty_state(const AppState& state) {
  const AssetManager& manager = *state.asset_manager;
  std::vector<E> parts;
  parts.push_back(E(ui::text<Message>(std::string(empty_table_text(manager))).color(GREY_0_75)));
  // The "Load Last File" button appears only when the manager can load files and settings remember
  // last files; while exporting it has no message and is disabled.
  if (manager.supports_load_files() && state.settings.last_files) {
    std::optional<Message> load;
    if (!state.exporting) load = Message{Message::LoadLastFiles{}};
    parts.push_back(E(ui::button<Message>(E(ui::text<Message>("Load Last File")))
                          .on_press_maybe(std::move(load))
                          .padding(0)
                          .style(accent_button_style)));
  }
  return E(ui::Column<Message>(std::move(parts)).spacing(4).align_items(ui::Alignment::Center));
}

E row_element(std::uint64_t row, const ListState& list, const AppState& state) {
  const bool selected = state.selection.contains(row);
  std::vector<AssetCell> cells = state.asset_manager->row_cells(row);
  // Cells beyond the number of columns are not shown: 5 cells and 3 columns give 3 texts.
  const std::size_t count = std::min(cells.size(), state.columns.size());
  std::vector<E> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Column& column = state.columns[i];
    ui::Color color = asset_cell_color(cells[i], column, selected);
    texts.push_back(E(ui::text<Message>(std::move(cells[i].text))
                          .width(Length::fixed(column_draw_width(column.width)))
                          .height(Length::fill())
                          .align_y(ui::Alignment::Center)
                          .ellipsis()
                          .color(color)));
  }
  E cells_row(ui::Row<Message>(std::move(texts))
                  .width(Length::fill())
                  .height(Length::fill())
                  .padding(ui::Padding{0, 0, 0, 4})
                  .spacing(4)
                  .align_items(ui::Alignment::Center)
                  .clip());
  E area(ui::mouse_area<Message>(std::move(cells_row))
             .on_press(list_message({ListMessage::RowClicked{row}}))
             .on_double_click(list_message({ListMessage::RowDoubleClicked{row}})));
  std::optional<Message> press;
  // The press message is left out while a column is being resized, which disables the row button
  // during the drag.
  if (!list.column_resizing) press = list_message({ListMessage::RowPressed{}});
  const ui::Color background = asset_row_color(row, selected);
  E button(ui::button<Message>(std::move(area))
               .on_press_maybe(std::move(press))
               .width(Length::fill())
               .height(Length::fixed(ROW_HEIGHT))
               .padding(0)
               .style([background, selected](const ui::Theme& theme, ui::ButtonStatus status) {
                 return asset_row_style(theme, status, background, selected);
               }));
  // Right-clicking the row opens the menu from asset_row_menu.
  return E(ContextMenu<Message>(std::move(button), asset_row_menu(row, state)));
}

E row_scrollable(const ListState& list, const AppState& state, float width) {
  const std::uint64_t shown = state.asset_manager->shown_count();
  const std::uint64_t first = state.first_row;
  // end is raised to first_row, so the rows-below count cannot wrap when end_row is behind
  // first_row. Example: 1000 shown rows, rows 20 to 45 visible: a 20-row spacer above, 25 rows,
  // and 955 rows of spacer below.
  const std::uint64_t end = std::max(state.first_row, state.end_row);
  const std::uint64_t below = shown > end ? shown - end : 0;
  std::vector<E> rows;
  // Capacity is the visible rows, capped at VISIBLE_ROWS, plus the two spacers.
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end - first, VISIBLE_ROWS)) + 2);
  rows.push_back(E(ui::space<Message>(Length::shrink(), Length::fixed(static_cast<float>(first) * ROW_HEIGHT))));
  for (std::uint64_t r = first; r < state.end_row; ++r) rows.push_back(row_element(r, list, state));
  // When the list overflows sideways, the bottom spacer grows by SCROLLBAR_ALLOWANCE to leave room
  // for the horizontal bar.
  const float overflow = list.list_overflow_x ? SCROLLBAR_ALLOWANCE : 0.0f;
  rows.push_back(
      E(ui::space<Message>(Length::shrink(), Length::fixed(overflow + static_cast<float>(below) * ROW_HEIGHT))));
  E content(ui::row<Message>(E(ui::Column<Message>(std::move(rows)).width(Length::fixed(width))),
                             E(ui::space<Message>(Length::fixed(SCROLLBAR_ALLOWANCE), Length::shrink()))));
  const ui::Scrollbar bar{SCROLLBAR_ALLOWANCE, 0, SCROLLBAR_ALLOWANCE, 0.0f};
  return E(ui::scrollable<Message>(std::move(content))
               .direction(ui::ScrollDirection::both(bar, bar))
               .id(list.body_scroll_id)
               .width(Length::fill())
               .height(Length::fill())
               .style(scrollable_style)
               .on_scroll(asset_list_on_scroll));
}

}  // namespace

// Never below MIN_COLUMN_WIDTH; a NaN width also gives MIN_COLUMN_WIDTH, as fmax ignores NaN.
float column_draw_width(float width) noexcept { return std::fmax(width, MIN_COLUMN_WIDTH); }

// The width is the largest of the columns' summed draw widths and spacing, the viewport width
// minus the scrollbar allowance, and header_min_width; with no viewport known the second term is
// negative and never wins over a positive sum.
float header_width(std::span<const Column> columns, const ListState& list) noexcept {
  float columns_sum = 0;
  for (const Column& c : columns) columns_sum += column_draw_width(c.width) + COLUMN_SPACING;
  const float viewport = (list.list_viewport ? list.list_viewport->bounds.width : 0.0f) - SCROLLBAR_ALLOWANCE;
  return max_number({columns_sum, viewport, list.header_min_width.value_or(0.0f)});
}

// Selection overrides the alternating stripes chosen by row parity.
ui::Color asset_row_color(std::uint64_t row, bool selected) noexcept {
  if (selected) return ACCENT;
  return row % 2 == 0 ? GREY_0_1133 : GREY_0_09;
}

// Color priority: white when selected, then the cell's own color, then the column's, then white.
ui::Color asset_cell_color(const AssetCell& cell, const Column& column, bool selected) noexcept {
  if (selected) return WHITE;
  if (cell.color) return *cell.color;
  if (column.color) return *column.color;
  return WHITE;
}

std::string_view empty_table_text(const AssetManager& manager) {
  // Assets present while the table is empty means the search matched nothing.
  if (manager.total_count() > 0) return NO_MATCHES_TEXT;
  const bool files = manager.supports_load_files();
  const bool game = manager.supports_load_game();
  if (files && game) return LOAD_GAME_OR_FILE_TEXT;
  if (files) return LOAD_FILE_TEXT;
  if (game) return LOAD_GAME_TEXT;
  return NO_LOADING_TEXT;
}

// Five top-level items: Export, an empty item, a Preview submenu with normal and raw, an empty
// item, and a Copy submenu with one entry per column. Export has no message, so it is disabled,
// while exporting.
std::vector<MenuItem<Message>> asset_row_menu(std::uint64_t row, const AppState& state) {
  std::vector<MenuItem<Message>> items;
  items.reserve(5);
  MenuItem<Message> export_entry{"Export", {}, std::nullopt};
  if (!state.exporting) export_entry.message = Message{Message::ExportAsset{row}};
  items.push_back(std::move(export_entry));
  items.push_back({});
  items.push_back({"Preview",
                   {{"Asset", {}, Message{Message::PreviewAsset{row, false}}},
                    {"Asset (Raw)", {}, Message{Message::PreviewAsset{row, true}}}},
                   std::nullopt});
  items.push_back({});
  MenuItem<Message> copy{"Copy", {}, std::nullopt};
  copy.children.reserve(state.columns.size());
  for (std::size_t i = 0; i < state.columns.size(); ++i)
    copy.children.push_back({state.columns[i].name, {}, Message{Message::CopyCell{row, i}}});
  items.push_back(std::move(copy));
  return items;
}

Message asset_list_on_scroll(ui::ScrollViewport viewport) { return list_message({ListMessage::Scrolled{viewport}}); }

ui::Element<Message> asset_list_view(const ListState& list, const AppState& state) {
  // The same width feeds the header strip and the rows, so columns stay aligned.
  const float width = header_width(state.columns, list);
  E body;
  if (state.loading) {
    body = E(spinner<Message>()
                 .cycle_duration(std::chrono::seconds(1))
                 .rotation_duration(std::chrono::seconds(2))
                 .easing(SPINNER_EASING)
                 .track_color(GREY_0_0667)
                 .bar_color(ACCENT)
                 .size(48)
                 .bar_height(4));
  } else if (state.asset_manager->is_empty()) {
    body = empty_state(state);
  } else {
    body = row_scrollable(list, state, width);
  }
  return E(ui::column<Message>(header_strip(list, state, width),
                               E(ui::container<Message>(std::move(body))
                                     .width(Length::fill())
                                     .height(Length::fill())
                                     .padding(0)
                                     .center()
                                     .style(preview_background_style)))
               .width(Length::fill())
               .height(Length::fill())
               .spacing(0));
}

}  // namespace vantor::app
