/*
 * Handles the messages for the asset list and the embedded preview pane, changing ListState,
 * PreviewState and the shared AppState and returning follow-up Tasks. preview_component_update is
 * the entry point: it sends list messages to list_update and preview messages to preview_update,
 * and drops each kind when its state is absent. Row navigation changes AppState.selection and
 * posts PreviewSelected, which preview_update re-posts as the top-level Message::PreviewSelected.
 * The loaded answer returns as PreviewMessage::Loaded, and show_answer sends it either to the text
 * editor content or to the viewport renderer. Each Scrolled message stores the body viewport, and
 * later navigation, column resizing and paging use it to compute scroll offsets while the header
 * follows the body horizontally.
 */
#include "vantor/app/components/preview.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantor/app/components/asset_list_view.h"
#include "vantor/core/saturating_cast.h"
#include "vantor/core/unicode.h"

namespace vantor::app {

namespace {

using Task = ui::Task<Message>;

// Whether the rows are wider than the view: the horizontal scrollbar then covers its bottom.
bool wider_than_view(const ui::ScrollViewport& viewport) {
  return viewport.content_bounds.width > viewport.bounds.width;
}

Task preview_selected() { return Task::done(Message{Message::Preview{PreviewMessage{PreviewMessage::PreviewSelected{}}}}); }

// The selection after a row navigation, previewed and scrolled into view.
Task select_and_show(ListState& list, AppState& state, std::uint64_t row) {
  state.selection = {row};
  // list_viewport is set by the first Scrolled message. Until then there is no geometry for
  // scroll_to_row, so only the preview is requested.
  if (!list.list_viewport) return preview_selected();
  return Task::batch_of(preview_selected(), scroll_to_row(list.body_scroll_id, *list.list_viewport, row));
}

// Control toggles the clicked row and shift extends the selection, and both return an empty Task,
// so neither starts a preview. A plain click replaces the selection. For example, with selection
// {5}, shift-clicking 8 gives {5,6,7,8} and shift-clicking 2 gives {2,3,4,5}.
Task row_clicked(AppState& state, std::uint64_t row) {
  std::set<std::uint64_t>& selection = state.selection;
  if (state.modifiers.control) {
    // erase returns 0 when the row was not selected, and only then is it inserted. That makes the
    // click a toggle.
    if (!selection.erase(row)) selection.insert(row);
    return {};
  }
  if (state.modifiers.shift) {
    if (selection.empty()) {
      selection.insert(row);
    } else {
      // A std::set iterates in ascending order, so the range is always anchored at the lowest
      // selected row, not at the row clicked most recently.
      const std::uint64_t first = *selection.begin();
      if (row > first) {
        for (std::uint64_t r = first; r < row; ++r) selection.insert(r);
        selection.insert(row);
      } else {
        // This loop starts at row, so it inserts row itself, and first is already in the set. When
        // row equals first the loop is empty and nothing changes.
        for (std::uint64_t r = row; r < first; ++r) selection.insert(r);
      }
    }
    return {};
  }
  // Clicking the only selected row again returns without posting another preview request.
  if (selection.size() == 1 && *selection.begin() == row) return {};
  selection = {row};
  return preview_selected();
}

// Each ListMessage alternative is handled in its own constexpr branch. The final else has a
// static_assert, so adding an alternative without a branch fails to compile unless it is PageUp or
// PageDown.
Task list_update(ListState& list, AppState& state, ListMessage& message) {
  std::vector<Column>& columns = state.columns;
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, ListMessage::Scrolled>) {
          // Recomputes the visible row range for the new offset and records whether the rows
          // overflow horizontally. The header is then scrolled to the body's x offset so the
          // column titles stay over their columns.
          const RowWindow window = row_window(m.viewport, state.asset_manager->shown_count());
          state.first_row = window.first;
          state.end_row = window.end;
          list.list_overflow_x = wider_than_view(m.viewport);
          const float x = m.viewport.absolute_offset().x;
          // This stored copy is what select_and_show, ColumnResize, ColumnResizeStart and the
          // paging branch read later.
          list.list_viewport = m.viewport;
          return scroll_to_offset(list.header_scroll_id, x, 0);
        } else if constexpr (std::is_same_v<T, ListMessage::RowPressed>) {
          return {};
        } else if constexpr (std::is_same_v<T, ListMessage::ResetScroll>) {
          return Task::batch_of(scroll_to_offset(list.header_scroll_id, 0, 0), scroll_to_offset(list.body_scroll_id, 0, 0));
        } else if constexpr (std::is_same_v<T, ListMessage::RowClicked>) {
          return row_clicked(state, m.row);
        } else if constexpr (std::is_same_v<T, ListMessage::RowDoubleClicked>) {
          state.selection = {m.row};
          return Task::done(Message{Message::ExportSelected{}});
        } else if constexpr (std::is_same_v<T, ListMessage::ColumnResize>) {
          // An out-of-range column index skips the width change but still re-issues the scroll.
          // While dragging, the width can fall below MIN_COLUMN_WIDTH; ColumnResizeEnd clamps it.
          if (m.column < columns.size()) columns[m.column].width += m.dx;
          if (!list.list_viewport) return {};
          // After a width change, both scroll areas are sent back to the current offsets so the
          // header and body stay aligned.
          const ui::AbsoluteOffset offset = list.list_viewport->absolute_offset();
          return Task::batch_of(scroll_to_offset(list.header_scroll_id, offset.x, 0),
                                scroll_to_offset(list.body_scroll_id, offset.x, offset.y));
        } else if constexpr (std::is_same_v<T, ListMessage::ColumnResizeStart>) {
          list.column_resizing = true;
          float total = 0;
          // Each column counts as at least MIN_COLUMN_WIDTH plus COLUMN_SPACING, matching the
          // clamp applied at ColumnResizeEnd.
          for (const Column& column : columns) total += std::max(column.width, MIN_COLUMN_WIDTH) + COLUMN_SPACING;
          // With a recorded viewport 800 wide, least is 784. Without a viewport it is -16, so
          // total always wins.
          const float least = (list.list_viewport ? list.list_viewport->bounds.width : 0.0f) - 16.0f;
          // value_or keeps any minimum already set, so this value can only grow until
          // ColumnResizeEnd resets it.
          list.header_min_width = std::max(list.header_min_width.value_or(0.0f), std::max(total, least));
          return {};
        } else if constexpr (std::is_same_v<T, ListMessage::ColumnResizeEnd>) {
          list.column_resizing = false;
          list.header_min_width.reset();
          if (m.column < columns.size()) columns[m.column].width = std::max(columns[m.column].width, MIN_COLUMN_WIDTH);
          return {};
        } else if constexpr (std::is_same_v<T, ListMessage::ColumnClicked>) {
          // Columns whose sort_state is SORT_STATE_NONE, and indices past the end, do not request
          // a sort.
          if (m.column >= columns.size() || columns[m.column].sort_state == SORT_STATE_NONE) return {};
          return Task::done(Message{Message::SortColumns{SortRequest::column_clicked(m.column)}});
        } else if constexpr (std::is_same_v<T, ListMessage::PreviousRow>) {
          // Arrow navigation works only with exactly one selected row. Row 0 has no previous row.
          if (state.selection.size() != 1) return {};
          const std::uint64_t row = *state.selection.begin();
          if (row == 0) return {};
          return select_and_show(list, state, row - 1);
        } else if constexpr (std::is_same_v<T, ListMessage::NextRow>) {
          // The is_empty check must come first: with zero rows shown, shown_count() - 1 would wrap
          // around to the largest uint64 value.
          if (state.selection.size() != 1 || state.asset_manager->is_empty()) return {};
          const std::uint64_t row = *state.selection.begin();
          if (row >= state.asset_manager->shown_count() - 1) return {};
          return select_and_show(list, state, row + 1);
        } else {
          static_assert(std::is_same_v<T, ListMessage::PageUp> || std::is_same_v<T, ListMessage::PageDown>);
          if (!list.list_viewport) return {};
          // The page is rounded down to whole rows. A viewport 3.5 rows tall scrolls by exactly 3
          // rows, so row edges stay aligned.
          const float page = std::floor(list.list_viewport->bounds.height / ROW_HEIGHT) * ROW_HEIGHT;
          const float dy = std::is_same_v<T, ListMessage::PageUp> ? -page : page;
          return ui::scroll_by<Message>(list.body_scroll_id, ui::AbsoluteOffset{0, dy});
        }
      },
      message.payload);
}

// Whether a renderer failure means the content cannot be previewed at all (rather than that
// loading it failed).
bool is_unsupported(const viewport::RenderError& error) {
  return error.kind == viewport::RenderErrorKind::UnsupportedFormat ||
         error.kind == viewport::RenderErrorKind::MissingFrames;
}

// Clears the text-mode state: editor content, kept raw bytes and asset name.
void reset_shown(PreviewState& preview) {
  preview.content = ui::editor::Content();
  preview.raw_bytes.reset();
  preview.name.clear();
}

// A success clears both flags. A failure sets exactly one of them: unsupported for
// UnsupportedFormat or MissingFrames, error for anything else.
void set_flags(PreviewState& preview, const viewport::RenderResult<void>& result) {
  preview.error = !result && !is_unsupported(result.error());
  preview.unsupported = !result && is_unsupported(result.error());
}

// Applies a loaded preview. Every branch calls request_redraw and sets display_mode. The viewport
// renderer is cleared whenever the answer is not shown in it.
Task show_answer(PreviewState& preview, AssetPreview& answer) {
  viewport::ViewportRenderer& renderer = preview.controller.renderer();
  return std::visit(
      [&](auto& a) -> Task {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, AssetPreview::NotSupported> || std::is_same_v<T, AssetPreview::Failed>) {
          reset_shown(preview);
          // Failed sets error, and NotSupported sets unsupported. The two flags are never both set
          // here.
          preview.error = std::is_same_v<T, AssetPreview::Failed>;
          preview.unsupported = !preview.error;
          preview.controller.request_redraw();
          renderer.clear();
          preview.display_mode = DisplayMode::Viewport;
          return {};
        } else if constexpr (std::is_same_v<T, AssetPreview::Raw>) {
          // Printable UTF-8 goes to the text editor. Any other bytes show NOT_TEXT_NOTICE in
          // Binary mode instead.
          if (is_printable_text(a.bytes)) {
            preview.content = ui::editor::Content(
                std::string_view(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()));
            preview.display_mode = DisplayMode::Text;
          } else {
            preview.content = ui::editor::Content(NOT_TEXT_NOTICE);
            preview.display_mode = DisplayMode::Binary;
          }
          // The raw bytes and name are kept in both text and binary modes.
          preview.raw_bytes = std::move(a.bytes);
          preview.name = std::move(a.name);
          preview.error = false;
          preview.unsupported = false;
          preview.controller.request_redraw();
          renderer.clear();
          // Sends the text area back to the top so a new file is not shown at the previous file's
          // scroll position.
          return scroll_to_offset(preview.scroll_id, 0, 0);
        } else {
          // Image, material and model answers clear the text state and hand their data to the
          // renderer, whose result sets the flags.
          reset_shown(preview);
          preview.controller.request_redraw();
          if constexpr (std::is_same_v<T, AssetPreview::Image>) {
            set_flags(preview, renderer.set_image(std::move(a.name), std::move(a.image)));
          } else if constexpr (std::is_same_v<T, AssetPreview::Material>) {
            renderer.set_material(std::move(a.name), std::move(a.images));
            set_flags(preview, {});
          } else {
            static_assert(std::is_same_v<T, AssetPreview::Model>);
            set_flags(preview, renderer.set_model(std::move(a.name), std::move(a.model), std::move(a.images)));
          }
          preview.display_mode = DisplayMode::Viewport;
          return {};
        }
      },
      answer.payload);
}

// The view-switch, viewport, editor and settings branches fall through to the empty Task at the
// end. Loaded and PreviewSelected return their own Task.
Task preview_update(PreviewState& preview, AppState& state, PreviewMessage& message) {
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, PreviewMessage::ShowViewport>) {
          preview.display_mode = DisplayMode::Viewport;
        } else if constexpr (std::is_same_v<T, PreviewMessage::ShowText>) {
          preview.display_mode = DisplayMode::Text;
        } else if constexpr (std::is_same_v<T, PreviewMessage::ShowBinary>) {
          preview.display_mode = DisplayMode::Binary;
        } else if constexpr (std::is_same_v<T, PreviewMessage::Viewport>) {
          // The far clip setting is clamped by preview_far_clip before it reaches the controller,
          // the same as in SettingsChanged.
          preview.controller.update(m.message, preview_far_clip(state.settings.far_clip),
                                    state.settings.preview_controls);
        } else if constexpr (std::is_same_v<T, PreviewMessage::TextEditorAction>) {
          if (!m.action.is_edit()) preview.content.perform(m.action);  // the text is read-only
        } else if constexpr (std::is_same_v<T, PreviewMessage::Loaded>) {
          return show_answer(preview, m.preview);
        } else if constexpr (std::is_same_v<T, PreviewMessage::PreviewSelected>) {
          return Task::done(Message{Message::PreviewSelected{}});
        } else {
          static_assert(std::is_same_v<T, PreviewMessage::SettingsChanged>);
          // Reapplies the clamped far clip and refreshes the camera so the new settings show
          // without another viewport message.
          preview.controller.request_redraw();
          preview.controller.renderer().set_far_clip(preview_far_clip(state.settings.far_clip));
          preview.controller.renderer().update_camera();
        }
        return {};
      },
      message.payload);
}

}  // namespace

std::optional<PreviewState> new_preview_state() {
  auto preview = PreviewState::create();
  if (!preview) return std::nullopt;
  return std::move(*preview);
}

Task preview_component_update(ComponentState& component, AppState& state, ComponentMessage message) {
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        // Toggling closes an open preview. Otherwise it creates one and, only if creation
        // succeeded, requests a preview of the current selection.
        if constexpr (std::is_same_v<T, ComponentMessage::TogglePreview>) {
          if (component.preview) {
            component.preview.reset();
            return {};
          }
          component.preview = new_preview_state();
          if (!component.preview) return {};
          return Task::done(Message{Message::PreviewSelected{}});
        } else if constexpr (std::is_same_v<T, ComponentMessage::ShowPreview>) {
          // Unlike TogglePreview, this creates the pane if needed but posts no preview request.
          if (!component.preview) component.preview = new_preview_state();
          return {};
        } else if constexpr (std::is_same_v<T, ComponentMessage::PopOutPreview>) {
          // The embedded preview is dropped before the separate window is requested.
          component.preview.reset();
          return Task::done(Message{Message::OpenPreviewWindow{}});
        } else if constexpr (std::is_same_v<T, ComponentMessage::List>) {
          if (!component.list) return {};
          return list_update(*component.list, state, m.message);
        } else {
          static_assert(std::is_same_v<T, ComponentMessage::Preview>);
          if (!component.preview) return {};
          return preview_update(*component.preview, state, m.message);
        }
      },
      message.payload);
}

// Returns the half-open range [first, end) of rows to build. For example, were VISIBLE_ROWS 20
// with 100 rows shown, an offset at row 95 clamps first to 80, giving [80, 100). With 5 rows
// shown, first is 0 and the range is [0, 5).
RowWindow row_window(const ui::ScrollViewport& viewport, std::uint64_t shown_count) noexcept {
  const float y = viewport.absolute_offset().y;
  // saturating_cast keeps a huge or out-of-range offset from wrapping when it is converted to an
  // integer.
  std::uint64_t first = saturating_cast<std::uint64_t>(std::floor(y / ROW_HEIGHT));
  // Written so that a huge offset cannot overflow first + VISIBLE_ROWS.
  if (shown_count < VISIBLE_ROWS)
    first = 0;
  else if (first > shown_count - VISIBLE_ROWS)
    first = shown_count - VISIBLE_ROWS;
  // The min matters only when fewer than VISIBLE_ROWS rows are shown.
  return {first, std::min(first + VISIBLE_ROWS, shown_count)};
}

// Returns the smallest change to the y offset that brings the row fully into view. For example,
// with 20-pixel rows, a 100-pixel view and y = 0, row 7 spans 140 to 160, so the result is 60. Row
// 1 is already visible, so y stays 0.
float offset_showing_row(const ui::ScrollViewport& viewport, std::uint64_t row) noexcept {
  const float y = viewport.absolute_offset().y;
  // When the horizontal scrollbar is shown it covers the bottom of the view, so
  // SCROLLBAR_ALLOWANCE is subtracted from the usable height.
  const float height = viewport.bounds.height - (wider_than_view(viewport) ? SCROLLBAR_ALLOWANCE : 0.0f);
  const float top = static_cast<float>(row) * ROW_HEIGHT;
  const float bottom = static_cast<float>(row + 1) * ROW_HEIGHT;
  // A row above the view is aligned to the top edge, and a row below it is aligned to the bottom
  // edge.
  if (y > top) return top;
  if (bottom > y + height) return bottom - height;
  return y;
}

float preview_far_clip(std::uint32_t far_clip) noexcept {
  // Any stored value is forced into the range 10000 to 1000000 before it reaches the renderer.
  return static_cast<float>(std::clamp<std::uint32_t>(far_clip, 10000, 1000000));
}

// The text must be valid UTF-8. Each code point must be at least 0xA0, printable ASCII, tab
// through carriage return, 0x1F or 0x85. Any other control character, such as NUL, marks the data
// as binary.
bool is_printable_text(std::span<const std::uint8_t> bytes) noexcept {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!is_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    // decode_utf8 reports the length of the sequence it read, and the loop advances by that many
    // bytes.
    i += c.length;
    const char32_t cp = c.code_point;
    const bool printable = cp >= 0xA0 || (cp >= 0x20 && cp <= 0x7E) || (cp >= 0x09 && cp <= 0x0D) ||
                           cp == 0x1F || cp == 0x85;
    if (!printable) return false;
  }
  return true;
}

Task scroll_to_offset(ui::WidgetId id, float x, float y) {
  return ui::scroll_to<Message>(id, ui::AbsoluteOffset{x, y});
}

Task scroll_to_row(ui::WidgetId body_id, const ui::ScrollViewport& viewport, std::uint64_t row) {
  // Keeps the current horizontal offset and changes only the vertical offset.
  return scroll_to_offset(body_id, viewport.absolute_offset().x, offset_showing_row(viewport, row));
}

}  // namespace vantor::app
