// The asset table in the 980 x 625 main window: the virtual rows (two spacers around at most 50
// built rows, cells asked for those rows only), row and cell colours, the empty table's texts
// and its "Load Last File" button, the header's width and cells, the sort marks' glyphs, rows
// that cannot be pressed during a column resize, and the spinner while loading.

#include <fmt/format.h>

#include "vantor/app/components/asset_list_view.h"
#include "vantor/app/components/preview.h"
#include "view_support.h"

namespace vantor::app::test {
namespace {

using ui::Rectangle;

// Checks the virtual row window [first, end). The rows column holds end - first built rows plus a
// spacer above and one below, and the whole column spans every shown row.
TEST(AssetListView, OnlyTheRowWindowIsBuiltBetweenTwoSpacers) {
  struct Case {
    const char* name;
    std::uint64_t shown, first, end;
    bool overflow_x;
  };
  // For "middle": 52 children; the top spacer is 1000 rows tall, and the bottom spacer is 998'950
  // rows plus 16. For "no_window_yet": only the two spacers, with the lower one covering all rows.
  const Case cases[] = {
      {"top", 1'000'000, 0, 50, false},
      {"middle", 1'000'000, 1000, 1050, true},
      {"end", 1'000'000, 999'950, 1'000'000, false},
      {"no_window_yet", 1'000'000, 0, 0, false},
      {"few", 7, 0, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = FakeAssetManager::with(c.shown);
    AppState state = state_over(manager);
    state.first_row = c.first;
    state.end_row = c.end;
    // The closure runs on the App before the first draw, setting the horizontal-overflow flag that
    // adds 16 px below the rows.
    ViewProbe probe(std::move(state), [&](vantor::app::App& app) { app.main_window.component.list->list_overflow_x = c.overflow_x; });
    // The rows column is the first child of the body's first child.
    ui::Layout rows = probe.table_body().child(0).child(0);
    ASSERT_EQ(rows.child_count(), c.end - c.first + 2);
    EXPECT_EQ(rows.child(0).bounds().height, static_cast<float>(c.first) * ROW_HEIGHT);
    // The lower spacer covers rows end to shown; for "end" that is 1'000'000 - 1'000'000, so 0
    // plus any overflow.
    float below = static_cast<float>(c.shown - std::max(c.first, c.end)) * ROW_HEIGHT + (c.overflow_x ? 16.0f : 0.0f);
    EXPECT_EQ(rows.child(rows.child_count() - 1).bounds().height, below);
    // The height of a built row can only be checked when at least one row is built.
    if (c.end > c.first) {
      EXPECT_EQ(rows.child(1).bounds().height, ROW_HEIGHT);
    }
    // The body scrolls over the whole table's height.
    EXPECT_EQ(rows.bounds().height, static_cast<float>(c.shown) * ROW_HEIGHT + (c.overflow_x ? 16.0f : 0.0f));
    // Cells were asked for the built rows only.
    for (std::uint64_t r : manager->asked) {
      EXPECT_GE(r, c.first);
      EXPECT_LT(r, c.end);
    }
  }
}

// Four rows with row 1 selected. This checks the background under each row and the colour of each
// cell's text.
TEST(AssetListView, RowAndCellColours) {
  auto manager = FakeAssetManager::with(4);
  const ui::Color red = ui::Color::rgb8(230, 20, 20);
  // Name without a colour, Type with its own, Status without, Info without (its column is grey).
  manager->cells = [&](std::uint64_t) {
    // Wide glyphs give each cell enough ink for the pixel counts below.
    return std::vector<AssetCell>{{"WWWWWW", std::nullopt}, {"WWWWWW", red}, {"WWWWWW", std::nullopt},
                                  {"WWWWWW", std::nullopt}};
  };
  AppState state = state_over(manager);
  state.first_row = 0;
  state.end_row = 4;
  state.selection = {1};
  ViewProbe probe(std::move(state));
  probe.save("rows");
  const ui::Renderer& f = probe.frame();
  ui::Layout rows = probe.table_body().child(0).child(0);
  // Unselected rows alternate GREY_0_1133 and GREY_0_09; the selected row 1 takes ACCENT instead.
  const ui::Color backgrounds[] = {GREY_0_1133, ACCENT, GREY_0_1133, GREY_0_09};
  for (std::size_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    ui::Layout row = rows.child(r + 1);
    Rectangle b = row.bounds();
    EXPECT_EQ(b.height, ROW_HEIGHT);
    // Background between the row's edge and its first text.
    EXPECT_TRUE(near(f.pixel(static_cast<int>(b.x) + 2, static_cast<int>(b.center().y)), rgba(backgrounds[r])));
    ui::Layout texts = row.child(0).child(0);
    ASSERT_EQ(texts.child_count(), 4u);
    bool selected = r == 1;
    // Selection makes every text white. Otherwise the cell's own colour wins, then the column's,
    // and then white.
    const ui::Color expected[] = {WHITE, selected ? WHITE : red, WHITE, selected ? WHITE : GREY_0_75};
    for (std::size_t c = 0; c < 4; ++c) {
      Rectangle cell = texts.child(c).bounds();
      // More than 10 pixels within 4 of the expected colour count as the text being drawn in it.
      EXPECT_GT(count_pixels(f, cell, expected[c], 4), 10) << "column " << c;
      // No stray colour of the other kinds in the cell.
      if (expected[c] != red) {
        // A wide tolerance of 30 catches any reddish pixel, not just exact red.
        EXPECT_EQ(count_pixels(f, cell, red, 30), 0) << "column " << c;
      }
      if (expected[c] == GREY_0_75) {
        EXPECT_EQ(count_pixels(f, cell, WHITE, 4), 0) << "column " << c;
      }
    }
  }
  // The colour rules as a table.
  const Column plain{"Name", std::nullopt, 350, SORT_STATE_NONE};
  const Column grey{"Info", GREY_0_75, 250, SORT_STATE_NONE};
  // Traced: the cell's red beats the grey column; without a cell colour the column's grey applies;
  // without either the text is white; selection overrides all three.
  EXPECT_EQ(asset_cell_color({"x", red}, grey, false), red);
  EXPECT_EQ(asset_cell_color({"x", std::nullopt}, grey, false), GREY_0_75);
  EXPECT_EQ(asset_cell_color({"x", std::nullopt}, plain, false), WHITE);
  EXPECT_EQ(asset_cell_color({"x", red}, grey, true), WHITE);
  // A selected row is ACCENT whatever its index.
  EXPECT_EQ(asset_row_color(7, true), ACCENT);
}

// With first_row 0 the top spacer has height 0, so rows().child(3) is row 2.
TEST(AssetListView, RowsPublishClicksAndColumnMessages) {
  AppState state = state_over(FakeAssetManager::with(100));
  state.first_row = 0;
  state.end_row = 20;
  ViewProbe probe(std::move(state));
  // Fetches the layout anew at each use, after clicks have run.
  auto rows = [&] { return probe.table_body().child(0).child(0); };
  auto clicked = probe.click(rows().child(3).bounds());
  ASSERT_EQ(clicked.size(), 1u);
  ASSERT_TRUE(list_part<ListMessage::RowClicked>(clicked[0]));
  EXPECT_EQ(list_part<ListMessage::RowClicked>(clicked[0])->row, 2u);
  // A second press at once is a double click.
  probe.received.clear();
  ui::Point fifth = rows().child(5).bounds().center();
  // Two clicks at the same point with no time between; child 5 is row 4.
  probe.backend.click(probe.main, fifth);
  probe.backend.click(probe.main, fifth);
  probe.runtime->run_until_idle();
  std::vector<std::uint64_t> doubles;
  for (const auto& m : probe.received)
    if (auto* d = list_part<ListMessage::RowDoubleClicked>(m)) doubles.push_back(d->row);
  EXPECT_EQ(doubles, std::vector<std::uint64_t>{4});
  // Header cells publish their column index.
  auto cells = [&] { return probe.table().child(0).child(0).child(0); };
  // Each column gives a cell and a resizer, so child 4 is column 2's cell.
  ASSERT_EQ(cells().child_count(), 8u);  // a cell and a resizer per column
  auto column = probe.click(cells().child(4).bounds());
  ASSERT_EQ(column.size(), 1u);
  EXPECT_EQ(list_part<ListMessage::ColumnClicked>(column[0])->column, 2u);
  // Header names and row texts line up, column by column.
  ui::Layout texts = rows().child(1).child(0).child(0);
  // Inside a header cell, child 1 is the name (after a leading space). Its x must match the x of
  // the row's text in the same column.
  for (std::size_t c = 0; c < 4; ++c)
    EXPECT_EQ(cells().child(2 * c).child(0).child(1).bounds().x, texts.child(c).bounds().x) << "column " << c;
  // The first column is 350 wide; a resizer is 4 by 26.
  EXPECT_EQ(cells().child(0).bounds().width, 350);
  EXPECT_EQ(cells().child(1).bounds().width, 4);
  EXPECT_EQ(cells().child(1).bounds().height, 26);
}

// Checks header_width against column widths, the list viewport and a held minimum width.
TEST(AssetListView, HeaderWidth) {
  auto columns = [](std::vector<float> widths) {
    std::vector<Column> c;
    for (float w : widths) c.push_back({"c", std::nullopt, w, SORT_STATE_NONE});
    return c;
  };
  auto viewport = [](float width) {
    ui::ScrollViewport v;
    v.bounds = {0, 0, width, 400};
    return v;
  };
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<float> widths;
    std::optional<ui::ScrollViewport> viewport;
    std::optional<float> held;
    float expected;
  };
  // Traced: 350+115+150+250 plus four 4 px resizers is 881. A 10 px or NaN column counts as 54. A
  // wider 964 viewport gives 964 - 16. A held 700 is used, while a NaN held value falls back to
  // 100 + 4.
  const Case cases[] = {
      {"columns", {350, 115, 150, 250}, std::nullopt, std::nullopt, 881},
      {"narrow_column_counts_54", {10}, std::nullopt, std::nullopt, 54},
      {"nan_width_counts_54", {nan}, std::nullopt, std::nullopt, 54},
      {"wide_viewport", {100}, viewport(964), std::nullopt, 948},
      {"narrow_viewport", {350, 115, 150, 250}, viewport(400), std::nullopt, 881},
      {"held_during_resize", {100}, viewport(300), 700.0f, 700},
      {"nan_held_ignored", {100}, std::nullopt, nan, 104},
      {"no_columns", {}, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    ListState list = ListState::create();
    list.list_viewport = c.viewport;
    list.header_min_width = c.held;
    EXPECT_EQ(header_width(columns(c.widths), list), c.expected) << c.name;
  }
}

// With rows in total but none shown, the filter matched nothing, whatever loading is supported.
// With none at all, the text depends on whether files and games can be loaded.
TEST(AssetListView, EmptyTableTexts) {
  struct Case {
    const char* name;
    std::uint64_t total;
    bool files, game;
    std::string_view text;
  };
  const Case cases[] = {
      {"no_match", 12, true, false, NO_MATCHES_TEXT},
      {"no_match_without_mechanism", 12, false, false, NO_MATCHES_TEXT},
      {"both", 0, true, true, LOAD_GAME_OR_FILE_TEXT},
      {"files", 0, true, false, LOAD_FILE_TEXT},
      {"game", 0, false, true, LOAD_GAME_TEXT},
      {"neither", 0, false, false, NO_LOADING_TEXT},
  };
  for (const auto& c : cases) {
    FakeAssetManager m;
    m.total = c.total;
    m.shown = 0;
    m.files_supported = c.files;
    m.game_supported = c.game;
    EXPECT_EQ(empty_table_text(m), c.text) << c.name;
  }
}

// The button appears only when file loading is supported and last files are stored. It stays even
// when nothing matches, but it publishes nothing while exporting.
TEST(AssetListView, LoadLastFileButtonBesideTheEmptyText) {
  struct Case {
    const char* name;
    std::uint64_t total;
    bool files;
    bool last_files;
    bool exporting;
    bool button;
    bool enabled;
  };
  const Case cases[] = {
      {"nothing_stored", 0, true, false, false, false, false},
      {"stored", 0, true, true, false, true, true},
      {"stored_no_match", 12, true, true, false, true, true},
      {"stored_while_exporting", 12, true, true, true, true, false},
      {"no_file_loading", 0, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = FakeAssetManager::with(0);
    m->total = c.total;
    m->files_supported = c.files;
    AppState state = state_over(m);
    if (c.last_files) state.settings.last_files = std::vector<std::string>{"/games/dr4/@a.csv"};
    state.exporting = c.exporting;
    ViewProbe probe(std::move(state));
    probe.save(c.name);
    // The table's child 1 is the body; the body's first child is the column holding the text and,
    // possibly, the button.
    ui::Layout body = probe.table().child(1);
    ui::Layout column = body.child(0);
    // Centred in the body, the text in grey 0.75.
    EXPECT_NEAR(column.bounds().center().x, body.bounds().center().x, 1);
    EXPECT_NEAR(column.bounds().center().y, body.bounds().center().y, 1);
    EXPECT_GT(count_pixels(probe.frame(), column.child(0).bounds(), GREY_0_75, 4), 20);
    ASSERT_EQ(column.child_count(), c.button ? 2u : 1u);
    if (!c.button) continue;
    auto messages = probe.click(column.child(1).bounds());
    // A disabled button publishes no LoadLastFiles message.
    EXPECT_EQ(any_of_kind<Message::LoadLastFiles>(messages), c.enabled);
  }
}

// While loading, a 48 by 48 spinner is centred in the body. Kind At means the window keeps asking
// for timed frames.
TEST(AssetListView, SpinnerReplacesTheBodyWhileLoading) {
  AppState state = state_over(FakeAssetManager::with(100));
  state.first_row = 0;
  state.end_row = 20;
  state.loading = true;
  ViewProbe probe(std::move(state));
  ui::Layout body = probe.table().child(1);
  Rectangle spinner = body.child(0).bounds();
  EXPECT_EQ(spinner.width, 48);
  EXPECT_EQ(spinner.height, 48);
  EXPECT_NEAR(spinner.center().x, body.bounds().center().x, 1);
  // It keeps asking for frames while shown.
  EXPECT_EQ(probe.runtime->redraw_request(probe.main).kind, ui::RedrawRequest::Kind::At);
}

// Only sort states 1 and 2 add a mark: the glyph and an 8 px space, giving 4 children instead of
// 2. State 3 draws like 0.
TEST(AssetListView, SortMarksShowForSortStatesOneAndTwo) {
  for (std::uint8_t sort : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(sort));
    AppState state = state_over(FakeAssetManager::with(0));
    state.columns[0].sort_state = sort;
    ViewProbe probe(std::move(state));
    ui::Layout cell = probe.table().child(0).child(0).child(0).child(0).child(0);
    // Space, name, and with a mark the glyph and a space of 8.
    EXPECT_EQ(cell.child_count(), sort == 1 || sort == 2 ? 4u : 2u);
  }
}

// How many pixels of `bounds` in `frame` differ from `glyph` of the icon font drawn alone there
// (as a header cell draws its text) over the frame's colour at the corner of `bounds`.
int pixels_unlike_glyph(const ui::Renderer& frame, Rectangle bounds, char32_t glyph) {
  // Redraws only the glyph over the corner pixel's colour at the same place, then counts the
  // pixels that differ from the real frame. A count of 0 means the mark is exactly that glyph.
  ui::TextEngine text;
  ui::Renderer alone(text, frame.width(), frame.height());
  const ui::Rgba8 corner = frame.pixel(static_cast<int>(bounds.x), static_cast<int>(bounds.y));
  alone.begin_frame(frame.width(), frame.height(), ui::Color::rgb8(corner.r, corner.g, corner.b));
  const std::string content = glyph_text(glyph);
  auto layout = text.layout({content, glyph_font(), 16, 1.3f, ui::INFINITE, ui::Wrapping::Word, false});
  alone.fill_text(*layout, bounds, WHITE, ui::Alignment::Start, ui::Alignment::Center);
  int n = 0;
  for (int y = static_cast<int>(bounds.y); y < static_cast<int>(bounds.y + bounds.height); ++y)
    for (int x = static_cast<int>(bounds.x); x < static_cast<int>(bounds.x + bounds.width); ++x)
      if (!near(frame.pixel(x, y), alone.pixel(x, y))) ++n;
  return n;
}

// Each sort state must match its own glyph exactly and differ from the other by more than 10
// pixels, which proves the two marks are distinct.
TEST(AssetListView, SortMarksAreTheIconFontsAscendingAndDescendingGlyphs) {
  struct Case {
    std::uint8_t sort;
    char32_t mark, other;
  } const cases[] = {{1, U'\uF1CB', U'\uF1CC'}, {2, U'\uF1CC', U'\uF1CB'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sort));
    AppState state = state_over(FakeAssetManager::with(0));
    state.columns[0].sort_state = c.sort;
    ViewProbe probe(std::move(state));
    // Child 2 of the name cell is the mark, after the space and the name.
    const Rectangle mark = probe.table().child(0).child(0).child(0).child(0).child(0).child(2).bounds();
    EXPECT_EQ(pixels_unlike_glyph(probe.frame(), mark, c.mark), 0);
    EXPECT_GT(pixels_unlike_glyph(probe.frame(), mark, c.other), 10);
  }
}

// While a column is being resized the rows cannot be pressed: the row under the pointer neither
// lights up nor asks for the hand cursor.
TEST(AssetListView, RowsCannotBePressedWhileAColumnIsResized) {
  // Moves the pointer over row 2. Without a resize the row lights up and asks for the pointer
  // cursor; during a resize neither happens.
  for (bool resizing : {false, true}) {
    SCOPED_TRACE(resizing);
    AppState state = state_over(FakeAssetManager::with(10));
    state.first_row = 0;
    state.end_row = 10;
    ViewProbe probe(std::move(state),
                    [&](vantor::app::App& app) { app.main_window.component.list->column_resizing = resizing; });
    const Rectangle row = probe.table_body().child(0).child(0).child(3).bounds();
    const int x = static_cast<int>(row.x) + 2, y = static_cast<int>(row.center().y);
    const ui::Rgba8 resting = probe.frame().pixel(x, y);
    probe.send(ui::Event(ui::mouse::Event(ui::mouse::CursorMoved{row.center()})));
    // The pixel keeps its resting colour exactly when a resize is under way.
    EXPECT_EQ(probe.frame().pixel(x, y) == resting, resizing);
    EXPECT_EQ(probe.backend.window(probe.main)->cursor == ui::Interaction::Pointer, !resizing);
  }
}

}  // namespace
}  // namespace vantor::app::test
