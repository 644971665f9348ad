// The preview component: selection with Ctrl and Shift, arrows and pages moving the row
// window, the table's scroll record and header, column resizing and sort clicks; and the
// preview panel with a real preview controller: raw bytes as text or hex, failures and
// unsupported answers, images through the renderer, the read-only text, the far clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "shell_harness.h"
#include "vantor/app/components/preview.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/viewport/viewport_camera.h"

namespace vantor::app {
namespace {

using testing::Harness;
using Names = std::vector<std::string>;

// What one update returned: the described name of each message it sends, and the actions kept
// whole so operation_effect can read their target and offsets.
struct Outcome {
  Names messages;
  std::vector<ui::Action<Message>> actions;
};

// Each task item is a variant: alternative 0 is a message, turned into its described name, and
// alternative 1 an action, moved out in order.
Outcome split(ui::Task<Message> task) {
  Outcome out;
  for (auto& item : task.items()) {
    if (auto* m = std::get_if<0>(&item)) out.messages.push_back(testing::describe(*m));
    if (auto* a = std::get_if<1>(&item)) out.actions.push_back(std::move(*a));
  }
  return out;
}

// Feeds a table message to the main window's component, wrapped as a ComponentMessage.
Outcome list(Harness& h, ListMessage m) {
  return split(preview_component_update(h.app.main_window.component, h.app.state,
                                        ComponentMessage{ComponentMessage::List{std::move(m)}}));
}

// Same for preview panel messages; with no preview open the component drops them.
Outcome preview(Harness& h, PreviewMessage m) {
  return split(preview_component_update(h.app.main_window.component, h.app.state,
                                        ComponentMessage{ComponentMessage::Preview{std::move(m)}}));
}

// A table body 800 wide and 600 tall at y 60, scrolled to x and y; its content is 865 wide by
// default, wider than the view, so the rows overflow sideways, and 28000 tall, room for 1000 rows
// of 28.
ui::ScrollViewport body(float x, float y, float height = 600, float content_height = 28000, float width = 800,
                        float content_width = 865) {
  ui::ScrollViewport v;
  v.offset_x = ui::ScrollOffset::absolute(x);
  v.offset_y = ui::ScrollOffset::absolute(y);
  v.bounds = {0, 60, width, height};
  v.content_bounds = {0, 60, content_width, content_height};
  return v;
}

// The main window's table state, which the tests read and set directly.
ListState& table(Harness& h) { return *h.app.main_window.component.list; }

// Header first, body second: the ids operation_effect matches an action's target against.
std::vector<ui::WidgetId> table_ids(Harness& h) { return {table(h).header_scroll_id, table(h).body_scroll_id}; }

// ---- the asset table ----

struct ClickCase {
  const char* name;
  // The selection before the click; after is the one expected, and previews whether the click
  // sends Preview.PreviewSelected.
  std::set<std::uint64_t> before;
  ui::Modifiers modifiers;
  std::uint64_t row;
  std::set<std::uint64_t> after;
  bool previews;
};

TEST(PreviewComponent, SelectionWithCtrlAndShift) {
  // Modifiers are given in the order shift, control, alt; the fourth field stays off in every
  // case.
  const ui::Modifiers none{}, ctrl{false, true, false, false}, shift{true, false, false, false},
      both{true, true, false, false}, alt{false, false, true, false};
  // Traced: Shift with {5, 9} and row 12 fills 5..12 from the lowest, and with row 2 fills 2..5
  // while 9 stays; only plain clicks that change the selection ask for a preview, and Ctrl takes
  // over when Shift is held too.
  const ClickCase cases[] = {
      {"plain click", {}, none, 3, {3}, true},
      {"plain click on the only selected row", {3}, none, 3, {3}, false},
      {"plain click on one of two", {3, 5}, none, 3, {3}, true},
      {"plain click with Alt", {1}, alt, 4, {4}, true},
      {"Ctrl on the only selected row", {3}, ctrl, 3, {}, false},
      {"Ctrl adds", {3}, ctrl, 5, {3, 5}, false},
      {"Ctrl on an empty selection", {}, ctrl, 0, {0}, false},
      {"Shift below the lowest", {5, 9}, shift, 12, {5, 6, 7, 8, 9, 10, 11, 12}, false},
      {"Shift above the lowest", {5, 9}, shift, 2, {2, 3, 4, 5, 9}, false},
      {"Shift on the lowest", {5, 9}, shift, 5, {5, 9}, false},
      {"Shift with nothing selected", {}, shift, 4, {4}, false},
      {"Ctrl wins over Shift", {5}, both, 7, {5, 7}, false},
  };
  for (const ClickCase& c : cases) {
    // A fresh harness of 20 rows for each case, so no selection or modifier carries over between
    // cases.
    Harness h(testing::scripted_rows(20));
    h.app.state.selection = c.before;
    h.app.state.modifiers = c.modifiers;
    const Outcome out = list(h, {ListMessage::RowClicked{c.row}});
    EXPECT_EQ(h.app.state.selection, c.after) << c.name;
    EXPECT_EQ(out.messages, c.previews ? Names{"Preview.PreviewSelected"} : Names{}) << c.name;
  }
  Harness h(testing::scripted_rows(20));
  h.app.state.selection = {1, 2};
  // A double click makes the row the only selection and asks for an export of it.
  EXPECT_EQ(list(h, {ListMessage::RowDoubleClicked{7}}).messages, Names{"ExportSelected"});
  EXPECT_EQ(h.app.state.selection, std::set<std::uint64_t>{7});
  // A press alone sends nothing.
  EXPECT_TRUE(list(h, {ListMessage::RowPressed{}}).messages.empty());
}

struct ArrowCase {
  const char* name;
  std::uint64_t rows;
  std::set<std::uint64_t> before;
  bool down;
  // When set, the body is scrolled to this y (at x 12) before the arrow; without it no scroll
  // action is expected.
  std::optional<float> viewport_y;
  std::set<std::uint64_t> after;
  std::optional<float> scrolled_to;  // the body's new offset
};

TEST(PreviewComponent, ArrowsMoveASingleSelectionAndKeepItInView) {
  // Traced: row 21 ends at 22 * 28 = 616 and the view shows 600 - 16 = 584 above the scrollbar, so
  // the body scrolls to 32; going up to row 29 scrolls to its top, 812. A move inside the view
  // still scrolls, to y 0.
  const ArrowCase cases[] = {
      {"up", 10, {3}, false, std::nullopt, {2}, std::nullopt},
      {"up on the first row", 10, {0}, false, std::nullopt, {0}, std::nullopt},
      {"down", 10, {3}, true, std::nullopt, {4}, std::nullopt},
      {"down on the last row", 10, {9}, true, std::nullopt, {9}, std::nullopt},
      {"two selected", 10, {3, 4}, true, std::nullopt, {3, 4}, std::nullopt},
      {"nothing selected", 10, {}, true, std::nullopt, {}, std::nullopt},
      {"down on an emptied table", 0, {3}, true, std::nullopt, {3}, std::nullopt},
      {"down within the view", 100, {3}, true, 0.0f, {4}, 0.0f},
      // The rows are wider than the view: its bottom 16 px lie under the horizontal scrollbar.
      {"down past the view's bottom", 100, {20}, true, 0.0f, {21}, 22 * 28.0f - (600 - 16)},
      {"up past the view's top", 100, {30}, false, 28 * 30.0f, {29}, 28 * 29.0f},
  };
  for (const ArrowCase& c : cases) {
    Harness h(testing::scripted_rows(c.rows));
    h.app.state.selection = c.before;
    // The x offset of 12 must come back unchanged in the scroll action.
    if (c.viewport_y) table(h).list_viewport = body(12, *c.viewport_y);
    const Outcome out = c.down ? list(h, {ListMessage::NextRow{}}) : list(h, {ListMessage::PreviousRow{}});
    EXPECT_EQ(h.app.state.selection, c.after) << c.name;
    // A preview is asked for exactly when the selection changed.
    const bool moved = c.after != c.before;
    EXPECT_EQ(out.messages, moved ? Names{"Preview.PreviewSelected"} : Names{}) << c.name;
    ASSERT_EQ(out.actions.size(), c.scrolled_to ? 1u : 0u) << c.name;
    if (c.scrolled_to) {
      const auto effect = testing::operation_effect(out.actions[0], table_ids(h));
      EXPECT_EQ(effect.kind, "scroll_to") << c.name;
      EXPECT_EQ(effect.widget, table(h).body_scroll_id.value) << c.name;
      EXPECT_EQ(effect.x, 12.0f) << c.name;
      EXPECT_EQ(effect.y, *c.scrolled_to) << c.name;
    }
  }
}

TEST(PreviewComponent, PagesScrollByWholeRowsOfTheView) {
  Harness h(testing::scripted_rows(1000));
  h.app.state.selection = {4};
  // Without a viewport the page size is unknown and nothing scrolls.
  EXPECT_TRUE(list(h, {ListMessage::PageDown{}}).actions.empty()) << "no viewport seen yet";
  table(h).list_viewport = body(0, 280, 600);
  // The 600 px view holds 21 whole rows of 28, so a page moves by 21 * 28 = 588 either way.
  for (auto [down, dy] : {std::pair{true, 588.0f}, {false, -588.0f}}) {
    const Outcome out = down ? list(h, {ListMessage::PageDown{}}) : list(h, {ListMessage::PageUp{}});
    ASSERT_EQ(out.actions.size(), 1u);
    const auto effect = testing::operation_effect(out.actions[0], table_ids(h));
    EXPECT_EQ(effect.kind, "scroll_by");
    EXPECT_EQ(effect.widget, table(h).body_scroll_id.value);
    EXPECT_EQ(effect.x, 0.0f);
    EXPECT_EQ(effect.y, dy);
  }
  // Pages only scroll; the selection stays on row 4.
  EXPECT_EQ(h.app.state.selection, std::set<std::uint64_t>{4});
}

TEST(PreviewComponent, ScrolledMovesTheRowWindowAndTheHeader) {
  Harness h(testing::scripted_rows(1000));
  // Scrolled to y 27990 of 1000 rows, the row window ends at the last row and begins 50 before it;
  // x 37 is copied to the header so it stays in step.
  const Outcome out = list(h, {ListMessage::Scrolled{body(37, 27990)}});
  EXPECT_EQ(h.app.state.first_row, 950u);
  EXPECT_EQ(h.app.state.end_row, 1000u);
  // Content 865 wide in an 800 wide body overflows.
  EXPECT_TRUE(table(h).list_overflow_x);
  ASSERT_TRUE(table(h).list_viewport.has_value());
  ASSERT_EQ(out.actions.size(), 1u);
  const auto effect = testing::operation_effect(out.actions[0], table_ids(h));
  EXPECT_EQ(effect.kind, "scroll_to");
  EXPECT_EQ(effect.widget, table(h).header_scroll_id.value);
  EXPECT_EQ(effect.x, 37.0f);
  EXPECT_EQ(effect.y, 0.0f);
  // Equal content and view widths: no overflow; at y 0 the window ends at row 50.
  list(h, {ListMessage::Scrolled{body(0, 0, 600, 28000, 800, 800)}});
  EXPECT_FALSE(table(h).list_overflow_x);
  EXPECT_EQ(h.app.state.end_row, 50u);

  // Reset sends the header and then the body back to 0, 0.
  const Outcome reset = list(h, {ListMessage::ResetScroll{}});
  ASSERT_EQ(reset.actions.size(), 2u);
  const auto header = testing::operation_effect(reset.actions[0], table_ids(h));
  const auto body_effect = testing::operation_effect(reset.actions[1], table_ids(h));
  EXPECT_EQ(header.widget, table(h).header_scroll_id.value);
  EXPECT_EQ(body_effect.widget, table(h).body_scroll_id.value);
  EXPECT_EQ(std::tie(header.x, header.y, body_effect.x, body_effect.y), std::make_tuple(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(PreviewComponent, ColumnResizing) {
  Harness h(testing::scripted_rows(3));
  std::vector<Column>& columns = h.app.state.columns;
  // Start: the header holds the larger of the columns' total and the view's width less 16.
  list(h, {ListMessage::ColumnResizeStart{0}});
  EXPECT_TRUE(table(h).column_resizing);
  EXPECT_EQ(table(h).header_min_width, 350 + 115 + 150 + 250 + 4 * 4.0f);
  table(h).list_viewport = body(10, 56, 600, 28000, 1200, 1300);
  list(h, {ListMessage::ColumnResizeStart{0}});
  // A 1200 wide body gives 1200 - 16 = 1184, larger than 881, so that wins.
  EXPECT_EQ(table(h).header_min_width, 1184.0f);
  // Column 9 does not exist, yet the header and body are still scrolled back in step.
  EXPECT_TRUE(list(h, {ListMessage::ColumnResize{9, 30}}).actions.size() == 2u) << "an unknown column still keeps the header in step";
  const Outcome drag = list(h, {ListMessage::ColumnResize{1, -100}});
  // During a drag the width follows the pointer below the floor: 115 - 100 = 15.
  EXPECT_EQ(columns[1].width, 15.0f);
  ASSERT_EQ(drag.actions.size(), 2u);
  // Both scroll actions restore the viewport's offsets, x 10 and y 56, with the header keeping y
  // 0.
  const auto header = testing::operation_effect(drag.actions[0], table_ids(h));
  const auto b = testing::operation_effect(drag.actions[1], table_ids(h));
  EXPECT_EQ(std::tie(header.widget, header.x, header.y), std::make_tuple(table(h).header_scroll_id.value, 10.0f, 0.0f));
  EXPECT_EQ(std::tie(b.widget, b.x, b.y), std::make_tuple(table(h).body_scroll_id.value, 10.0f, 56.0f));
  list(h, {ListMessage::ColumnResizeEnd{1}});
  // Ending the drag raises the width to 50 and drops the header's minimum.
  EXPECT_EQ(columns[1].width, 50.0f);
  EXPECT_FALSE(table(h).column_resizing);
  EXPECT_FALSE(table(h).header_min_width.has_value());
  // A narrow column counts as 50 in the total.
  table(h).list_viewport.reset();
  columns[1].width = 20;
  list(h, {ListMessage::ColumnResizeStart{1}});
  // 350 + 50 + 150 + 250 + 16 = 816: the 20 px column counts as 50.
  EXPECT_EQ(table(h).header_min_width, 350 + 50 + 150 + 250 + 16.0f);
  list(h, {ListMessage::ColumnResizeEnd{7}});
  // Ending on an unknown column leaves column 1 at 20, below the 50 floor.
  EXPECT_EQ(columns[1].width, 20.0f);
}

TEST(PreviewComponent, ColumnResizeStartKeepsAWiderHeaderAlreadyHeld) {
  Harness h(testing::scripted_rows(3));
  // A minimum already larger than the columns' total is kept, not lowered to 881.
  table(h).header_min_width = 5000.0f;
  list(h, {ListMessage::ColumnResizeStart{0}});
  EXPECT_EQ(table(h).header_min_width, 5000.0f);
}

TEST(PreviewComponent, SortClicks) {
  Harness h(testing::scripted_rows(3));
  // Only a column with a sort state takes sort clicks; column 2 is given one here.
  h.app.state.columns[2].sort_state = 0;
  EXPECT_EQ(list(h, {ListMessage::ColumnClicked{2}}).messages, Names{"SortColumns(2)"});
  EXPECT_EQ(list(h, {ListMessage::ColumnClicked{1}}).messages, Names{}) << "a column that takes no part";
  // Index 4 lies past the four columns.
  EXPECT_EQ(list(h, {ListMessage::ColumnClicked{4}}).messages, Names{}) << "no such column";
}

TEST(PreviewComponent, PopOutWindowHasNoTable) {
  Harness h(testing::scripted_rows(3));
  // The pop-out window's component has no table, so a row click there changes nothing and sends
  // nothing.
  h.run(Message{Message::OpenPreviewWindow{}});
  ASSERT_TRUE(h.app.preview_window.has_value());
  h.app.state.selection = {1};
  const Outcome out = split(preview_component_update(h.app.preview_window->component, h.app.state,
                                                     ComponentMessage{ComponentMessage::List{{ListMessage::RowClicked{2}}}}));
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(h.app.state.selection, std::set<std::uint64_t>{1});
}

// ---- the preview panel ----

// Tests that make previews (and so renderers) fail on any validation error of the GPU layer.
class PreviewPanel : public gpu::testing::GpuTest {};

TEST_F(PreviewPanel, ToggleShowAndPopOut) {
  Harness h(testing::scripted_rows(3));
  // Runs a component message that is neither a table nor a preview message.
  auto component = [&](auto m) {
    return split(preview_component_update(h.app.main_window.component, h.app.state, ComponentMessage{m}));
  };
  // Toggling on creates the preview in viewport mode and asks for the selected asset.
  EXPECT_EQ(component(ComponentMessage::TogglePreview{}).messages, Names{"PreviewSelected"});
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  EXPECT_EQ(h.app.main_window.component.preview->display_mode, DisplayMode::Viewport);
  const ui::WidgetId id = h.app.main_window.component.preview->scroll_id;
  EXPECT_EQ(component(ComponentMessage::ShowPreview{}).messages, Names{});
  // ShowPreview keeps an open preview as it is, with the same scroll id.
  EXPECT_EQ(h.app.main_window.component.preview->scroll_id, id) << "an existing preview stays";
  EXPECT_EQ(component(ComponentMessage::TogglePreview{}).messages, Names{});
  EXPECT_FALSE(h.app.main_window.component.preview.has_value());
  // ShowPreview with no preview opens one without asking for a preview.
  EXPECT_EQ(component(ComponentMessage::ShowPreview{}).messages, Names{});
  EXPECT_TRUE(h.app.main_window.component.preview.has_value());
  // Popping out closes the panel here and asks for the separate window.
  EXPECT_EQ(component(ComponentMessage::PopOutPreview{}).messages, Names{"OpenPreviewWindow"});
  EXPECT_FALSE(h.app.main_window.component.preview.has_value());
  // Preview messages without a preview are dropped.
  EXPECT_EQ(preview(h, {PreviewMessage::PreviewSelected{}}).messages, Names{});
}

// A raw answer named notes/readme carrying the string's bytes unchanged, zero bytes included.
AssetPreview raw_answer(std::string bytes) {
  return AssetPreview(AssetPreview::Raw{"notes/readme", std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

// A 2 by 2 image of one mip level; with_frame adds a single 16 byte frame of 0x80, 4 bytes for
// each of the 4 pixels, and without it the image has no frames at all.
texture::Image rgba_image(std::uint32_t format = 28, bool with_frame = true) {
  texture::Image image;
  image.format = static_cast<texture::ImageFormat>(format);
  image.width = 2;
  image.height = 2;
  image.mipmaps = 1;
  if (with_frame) image.frames.push_back(std::vector<std::uint8_t>(16, 0x80));
  return image;
}

TEST_F(PreviewPanel, AnswersChangeWhatThePanelShows) {
  Harness h(testing::scripted_rows(3));
  h.app.main_window.component.preview = new_preview_state();
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  PreviewState& p = *h.app.main_window.component.preview;
  auto load = [&](AssetPreview a) { return preview(h, {PreviewMessage::Loaded{std::move(a)}}); };

  // CR LF becomes LF and a control byte other than zero stays text, while a zero byte or invalid
  // UTF-8 switches to hex with NOT_TEXT_NOTICE as the text; an empty answer is still text.
  struct RawCase {
    const char* name;
    std::string bytes;
    DisplayMode mode;
    std::string shown;  // the text view's lines
  } const raws[] = {
      {"text with CR LF", "abc\r\n", DisplayMode::Text, "abc\n"},
      {"a lone 0x1F", "\x1f", DisplayMode::Text, "\x1f"},
      {"no bytes", "", DisplayMode::Text, ""},
      {"a zero byte", std::string("ab\0c", 4), DisplayMode::Binary, std::string(NOT_TEXT_NOTICE)},
      {"invalid UTF-8", "ab\xff", DisplayMode::Binary, std::string(NOT_TEXT_NOTICE)},
  };
  for (const RawCase& c : raws) {
    // error is set first, so each case shows a raw answer clearing it.
    p.error = true;
    const Outcome out = load(raw_answer(c.bytes));
    EXPECT_EQ(p.display_mode, c.mode) << c.name;
    EXPECT_EQ(p.content.text(), c.shown) << c.name;
    ASSERT_TRUE(p.raw_bytes.has_value()) << c.name;
    // The raw bytes are kept as received, whatever the text view shows.
    EXPECT_EQ(std::string(p.raw_bytes->begin(), p.raw_bytes->end()), c.bytes) << c.name;
    EXPECT_EQ(p.name, "notes/readme") << c.name;
    EXPECT_FALSE(p.error || p.unsupported) << c.name;
    // Each raw answer sends one scroll_to on the panel's own scroll id.
    ASSERT_EQ(out.actions.size(), 1u) << c.name;
    const auto effect = testing::operation_effect(out.actions[0], {p.scroll_id});
    EXPECT_EQ(effect.kind, "scroll_to") << c.name;
    EXPECT_EQ(effect.widget, p.scroll_id.value) << c.name;
  }

  struct ViewCase {
    const char* name;
    std::function<AssetPreview()> make;
    bool error, unsupported;
    // label is the name the renderer should hold afterwards, or nothing when the answer is not
    // drawn.
    std::optional<std::string> label;
  };
  // Of these answers only the plain image and the material reach the renderer; the image with no
  // frames and the one of format 62 come back unsupported.
  const ViewCase views[] = {
      {"not supported", [] { return AssetPreview(AssetPreview::NotSupported{}); }, false, true, std::nullopt},
      {"failed", [] { return AssetPreview(AssetPreview::Failed{}); }, true, false, std::nullopt},
      {"image", [] { return AssetPreview(AssetPreview::Image{"tex/rock", rgba_image()}); }, false, false, "tex/rock"},
      {"integer image", [] { return AssetPreview(AssetPreview::Image{"tex/ids", rgba_image(62)}); }, false, true, std::nullopt},
      {"image without frames", [] { return AssetPreview(AssetPreview::Image{"tex/none", rgba_image(28, false)}); }, false, true,
       std::nullopt},
      {"material", [] {
         std::vector<std::pair<model::TextureUsage, texture::Image>> images;
         images.emplace_back(model::TextureUsage::Albedo, rgba_image());
         return AssetPreview(AssetPreview::Material{"mtl/rock", std::move(images)});
       }, false, false, "mtl/rock"},
  };
  for (const ViewCase& c : views) {
    // A raw answer comes first, so each case checks that a view answer clears the raw bytes, text
    // and name; the renderer is cleared so its label comes from this answer alone.
    load(raw_answer("before"));  // raw bytes, then the answer replaces them
    p.controller.renderer().clear();
    const Outcome out = load(c.make());
    // View answers bring no scroll action but switch to the viewport and ask for a redraw.
    EXPECT_TRUE(out.actions.empty()) << c.name;
    EXPECT_EQ(p.display_mode, DisplayMode::Viewport) << c.name;
    EXPECT_EQ(p.error, c.error) << c.name;
    EXPECT_EQ(p.unsupported, c.unsupported) << c.name;
    EXPECT_FALSE(p.raw_bytes.has_value()) << c.name;
    EXPECT_EQ(p.content.text(), "") << c.name;
    EXPECT_EQ(p.name, "") << c.name;
    EXPECT_TRUE(p.controller.redraw_pending()) << c.name;
    EXPECT_EQ(p.controller.renderer().label(), c.label) << c.name;
  }
}

TEST_F(PreviewPanel, ModesTextEditorAndSettings) {
  Harness h(testing::scripted_rows(3));
  h.app.main_window.component.preview = new_preview_state();
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  PreviewState& p = *h.app.main_window.component.preview;
  // Two lines of text give the modes and the editor something to work on.
  preview(h, {PreviewMessage::Loaded{raw_answer("line one\nline two")}});
  // Each Show message sets its mode directly, whatever mode was current.
  for (auto [m, mode] : {std::pair{PreviewMessage{PreviewMessage::ShowBinary{}}, DisplayMode::Binary},
                         {PreviewMessage{PreviewMessage::ShowText{}}, DisplayMode::Text},
                         {PreviewMessage{PreviewMessage::ShowViewport{}}, DisplayMode::Viewport}}) {
    preview(h, m);
    EXPECT_EQ(p.display_mode, mode);
  }
  // The text is read-only: edits are dropped, selections are made.
  preview(h, {PreviewMessage::TextEditorAction{ui::editor::Action::perform_edit(ui::editor::Edit::insert("x"))}});
  preview(h, {PreviewMessage::TextEditorAction{ui::editor::Action::perform_edit(ui::editor::Edit::paste("pasted"))}});
  EXPECT_EQ(p.content.text(), "line one\nline two");
  preview(h, {PreviewMessage::TextEditorAction{ui::editor::Action::select_all()}});
  EXPECT_EQ(p.content.selection(), "line one\nline two");

  // With a preview open, PreviewSelected is passed on as a message.
  EXPECT_EQ(preview(h, {PreviewMessage::PreviewSelected{}}).messages, Names{"PreviewSelected"});

  // The far clip reaches the renderer clamped.
  for (auto [far, expected] : {std::pair{500u, 10000.0f}, {5000000u, 1000000.0f}, {20000u, 20000.0f}}) {
    h.app.state.settings.far_clip = far;
    preview(h, {PreviewMessage::SettingsChanged{}});
    EXPECT_EQ(p.controller.renderer().far_clip(), expected) << far;
    // Every settings change asks for a redraw.
    EXPECT_TRUE(p.controller.redraw_pending());
  }
  // Viewport input goes to the controller.
  const bool grid = p.controller.renderer().show_grid();
  preview(h, {PreviewMessage::Viewport{viewport::ViewportMessage{viewport::ViewportMessage::ToggleGrid{}}}});
  // ToggleGrid flips whatever the renderer had.
  EXPECT_NE(p.controller.renderer().show_grid(), grid);
}

TEST_F(PreviewPanel, AFarClipChangedAfterAFrameAsksForANewFrameWithTheNewCamera) {
  Harness h(testing::scripted_rows(3));
  h.app.main_window.component.preview = new_preview_state();
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  PreviewState& p = *h.app.main_window.component.preview;
  // The viewport delivered the frame that was due: nothing is pending any more.
  preview(h, {PreviewMessage::Viewport{viewport::ViewportMessage{viewport::ViewportMessage::FrameRendered{
                 std::make_shared<const viewport::ViewportFrame>(), std::chrono::steady_clock::now()}}}});
  // The delivered frame, though default built, clears the pending redraw, so the check below sees
  // only the settings change.
  ASSERT_FALSE(p.controller.redraw_pending());
  h.app.state.settings.far_clip = 500000;
  preview(h, {PreviewMessage::SettingsChanged{}});
  EXPECT_TRUE(p.controller.redraw_pending());
  const viewport::ViewportRenderer& renderer = p.controller.renderer();
  // The projection is rebuilt from the renderer's current size with the new far clip; 500000 lies
  // inside the clamp range and passes unchanged.
  const viewport::Mat4 expected = viewport::perspective_projection(renderer.size()[0], renderer.size()[1], 500000.0f);
  EXPECT_TRUE(std::ranges::equal(renderer.camera_uniform().projection_matrix, expected));
}

TEST_F(PreviewPanel, ViewportInputGetsTheFarClipClamped) {
  Harness h(testing::scripted_rows(3));
  h.app.main_window.component.preview = new_preview_state();
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  PreviewState& p = *h.app.main_window.component.preview;
  // A new size rebuilds the renderer's targets with the far clip the update hands on.
  struct Case {
    std::uint32_t far_clip;
    viewport::Rect bounds;
    float expected;
  } const cases[] = {{5000000, {0, 0, 320, 200}, 1000000.0f}, {500, {0, 0, 330, 210}, 10000.0f}};
  for (const Case& c : cases) {
    h.app.state.settings.far_clip = c.far_clip;
    // The far clip reaches the renderer through the resize alone; no SettingsChanged is sent.
    preview(h, {PreviewMessage::Viewport{viewport::ViewportMessage{viewport::ViewportMessage::Resize{c.bounds}}}});
    EXPECT_EQ(p.controller.renderer().far_clip(), c.expected) << c.far_clip;
  }
}

}  // namespace
}  // namespace vantor::app
