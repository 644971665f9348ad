// The program's state at start: the values the entry hands over and the windows' records.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "vantor/app/app_state.h"
#include "vantor/gpu/testing/gpu_test.h"

namespace vantor::app {
namespace {

// Turns an optional into a word so the table below can compare every field as strings and name the
// failing one.
template <class T>
std::string presence(const std::optional<T>& v) {
  return v ? "present" : "absent";
}
std::string yes_no(bool b) { return b ? "true" : "false"; }

// One table row: field labels the failure message, and actual and expected are compared as
// strings.
struct Expect {
  std::string field;
  std::string actual;
  std::string expected;
};

// Builds an App from a state that carries only a name and checks every startup field in one table.
// This covers the main window's list part, the dialogs, the splash record and the state's flags
// and counters.
TEST(AppState, TheStateAtStartIsThePartsTable) {
  const ui::WindowId main_id = ui::WindowId::unique();
  const ui::WindowId splash_id = ui::WindowId::unique();
  AppState handed_over;
  // A distinctive name lets the table show that the state is the one handed over, not a fresh
  // default.
  handed_over.name = "talvex";
  App app(std::move(handed_over), main_id, splash_id);
  const MainWindow& w = app.main_window;
  const AppState& s = app.state;

  // Later rows read through component.list, so building the table relies on the list part being
  // present. The controller rows expect a sender whose receiver has already gone.
  const std::vector<Expect> table{
      {"main_window.preview", presence(w.component.preview), "absent"},
      {"main_window table part", presence(w.component.list), "present"},
      {"main_window.header_min_width", presence(w.component.list->header_min_width), "absent"},
      {"main_window.list_viewport", presence(w.component.list->list_viewport), "absent"},
      {"main_window.list_overflow_x", yes_no(w.component.list->list_overflow_x), "false"},
      {"main_window.column_resizing", yes_no(w.component.list->column_resizing), "false"},
      {"main_window.header_image", presence(w.header_image), "absent"},
      {"main_window.about_open", yes_no(w.about_open), "false"},
      {"main_window.settings_open", yes_no(w.settings_open), "false"},
      {"main_window.search_text", w.search_text, ""},
      {"main_window.settings_page.custom_scale_text", presence(w.settings_page.custom_scale_text), "absent"},
      {"main_window.settings_page.tab", std::to_string(static_cast<int>(w.settings_page.tab)), "0"},
      {"main_window.id is the main window", yes_no(w.id == main_id), "true"},
      {"preview_window", presence(app.preview_window), "absent"},
      {"splash.id is the splash window", yes_no(app.splash.id == splash_id), "true"},
      {"splash.open", yes_no(app.splash.open), "true"},
      {"state is the entry's", s.name, "talvex"},
      {"dropped_files", std::to_string(s.dropped_files.size()), "0"},
      {"reload_files", presence(s.reload_files), "absent"},
      {"settings are the defaults", yes_no(s.settings == Settings{}), "true"},
      {"preview_request.raw", presence(s.preview_request.raw), "absent"},
      {"first_row", std::to_string(s.first_row), "0"},
      {"end_row", std::to_string(s.end_row), "0"},
      {"selection", std::to_string(s.selection.size()), "0"},
      {"progress", std::to_string(s.progress), "0"},
      {"modifiers none", yes_no(s.modifiers.empty()), "true"},
      {"loading", yes_no(s.loading), "false"},
      {"exporting", yes_no(s.exporting), "false"},
      {"canceling", yes_no(s.canceling), "false"},
      {"reload_pending", yes_no(s.reload_pending), "false"},
      {"controller holds a sender", yes_no(s.controller.is_present()), "true"},
      {"controller's receiver is gone", yes_no(s.controller.is_closed()), "true"},
  };
  // EXPECT rather than ASSERT, so a single run reports every mismatching field.
  for (const Expect& e : table) EXPECT_EQ(e.actual, e.expected) << e.field;
}

// Every widget id the state holds is drawn fresh from the process-wide counter.
TEST(AppState, WidgetIdsAreUniqueAcrossWindowsAndStates) {
  // Two apps, each holding three widget ids (header scroll, body scroll, search input). The set
  // must end with 6 distinct values, and none may be 0.
  App a(AppState{}, ui::WindowId::unique(), ui::WindowId::unique());
  App b(AppState{}, ui::WindowId::unique(), ui::WindowId::unique());
  std::set<std::uint64_t> ids;
  for (const App* app : {&a, &b}) {
    const MainWindow& w = app->main_window;
    for (ui::WidgetId id : {w.component.list->header_scroll_id, w.component.list->body_scroll_id, w.search_input_id}) {
      EXPECT_NE(id.value, 0u);
      ids.insert(id.value);
    }
  }
  EXPECT_EQ(ids.size(), 6u);
}

// The preview state makes a renderer (and the GPU device on first use): one test only.
using PreviewStateTest = gpu::testing::GpuTest;

// Two states are created so their scroll ids can be compared. Creation can fail, so each result is
// asserted and the error description is printed.
TEST_F(PreviewStateTest, AFreshStateShowsNothingInViewportMode) {
  auto first = PreviewState::create();
  ASSERT_TRUE(first.has_value()) << first.error().describe();
  auto second = PreviewState::create();
  ASSERT_TRUE(second.has_value()) << second.error().describe();
  const PreviewState& p = *first;
  EXPECT_TRUE(p.content.text().empty());
  EXPECT_TRUE(p.name.empty());
  EXPECT_FALSE(p.raw_bytes.has_value());
  EXPECT_FALSE(p.error);
  EXPECT_FALSE(p.unsupported);
  EXPECT_EQ(p.display_mode, DisplayMode::Viewport);
  EXPECT_NE(p.scroll_id.value, 0u);
  EXPECT_NE(p.scroll_id, second->scroll_id);
  // A fresh controller's bounds are unbounded: x and y are negative infinity, and width and height
  // are positive infinity.
  const viewport::Rect& bounds = p.controller.bounds();
  EXPECT_TRUE(std::isinf(bounds.x) && bounds.x < 0);
  EXPECT_TRUE(std::isinf(bounds.y) && bounds.y < 0);
  EXPECT_TRUE(std::isinf(bounds.width) && bounds.width > 0);
  EXPECT_TRUE(std::isinf(bounds.height) && bounds.height > 0);
  // A redraw is pending, but no frame has been produced yet.
  EXPECT_TRUE(p.controller.redraw_pending());
  EXPECT_EQ(p.controller.frame(), nullptr);

  // A preview window built from the second state holds the preview part and no list part, the
  // reverse of the main window.
  PreviewWindow window(ui::WindowId::unique(), std::move(*second));
  EXPECT_TRUE(window.component.preview.has_value());
  EXPECT_FALSE(window.component.list.has_value());
}

}  // namespace
}  // namespace vantor::app
