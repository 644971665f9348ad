// The shell inside the real toolkit runtime over the headless backend: the subscription's event
// filter and controller stream feed the update; a file dropped on the main window is loaded by
// the game's asset manager; Ctrl+C reaches the clipboard; the splash shows the main window when
// it ends; closing the main window ends the loop. With the preview beside the table, the arrow
// keys keep the selected row whole above the table's horizontal scrollbar.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <thread>

#include "duskreaver.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/components/asset_list_view.h"
#include "vantor/app/components/preview.h"
#include "vantor/app/subscription.h"
#include "vantor/app/view.h"
#include "vantor/app/windows/main_window.h"
#include "vantor/testing/test_output.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/runtime.h"

namespace vantor::app {
namespace {

using namespace std::chrono_literals;

class HeadlessProgram : public ::testing::Test {
 protected:
  ui::HeadlessBackend backend;
  std::shared_ptr<duskreaver::GameAssetManager> manager = std::make_shared<duskreaver::GameAssetManager>();
  ui::WindowSettings splash_settings = [] {
    ui::WindowSettings s;
    s.size = {865, 570};
    s.resizable = false;
    s.decorations = false;
    s.accepts_dropped_files = false;
    s.skip_taskbar = true;
    return s;
  }();
  std::optional<App> app;
  std::optional<ui::Runtime<Message>> runtime;

  void SetUp() override {
    ui::Program<Message> program;
    program.boot = [this] {
      auto [main_id, open_main] = ui::window_action::open<Message>(main_window_settings());
      auto [splash_id, open_splash] = ui::window_action::open<Message>(splash_settings);
      app.emplace(testing::program_state(manager), main_id, splash_id);
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      app->state.name = std::string("talvex-headless-") + info->name();
      return ui::Task<Message>::batch_of(std::move(open_main), std::move(open_splash));
    };
    program.update = [this](Message m) { return update(*app, std::move(m)); };
    program.view = [this](ui::WindowId id) { return view(*app, id); };
    program.title = [this](ui::WindowId id) { return title(*app, id); };
    program.theme = [this](ui::WindowId id) { return theme(*app, id); };
    program.subscription = [] { return subscription(); };
    runtime.emplace(backend, std::move(program));
    ASSERT_TRUE(runtime->start().has_value());
  }

  // Steps the loop until `done` holds (real time, up to 20 s).
  bool step_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      runtime->step(backend.now());
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  // Loads a fake install of `images` images by dropping its index on the main window, once the
  // splash has shown it.
  void show_and_load(int images) {
    const auto index = testing::write_install(vantor::testing::test_output_dir() / "game", images, 0);
    ASSERT_TRUE(step_until([&] { return app->state.controller.is_present() && !app->state.controller.is_closed(); }));
    runtime->step(backend.now());
    app->state.controller.send(Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}});
    ASSERT_TRUE(step_until([&] { return !runtime->has_window(app->splash.id); }));
    backend.push(app->main_window.id, ui::window::Event(ui::window::FileDropped{index}));
    ASSERT_TRUE(step_until([&] { return app->state.loading; }));
    ASSERT_TRUE(step_until([&] { return !app->state.loading; }));
    ASSERT_EQ(manager->shown_count(), static_cast<std::uint64_t>(images));
  }
};

ui::Event named_key(ui::keyboard::Named n) {
  ui::keyboard::KeyPressed pressed;
  pressed.key.named = n;
  return ui::Event(ui::keyboard::Event(std::move(pressed)));
}

TEST_F(HeadlessProgram, DropLoadCopyAndClose) {
  const auto index = testing::write_install(vantor::testing::test_output_dir() / "game", 4, 0);
  ASSERT_TRUE(step_until([&] { return app->state.controller.is_present() && !app->state.controller.is_closed(); }))
      << "the controller stream's sender arrived";
  const ui::WindowId main = app->main_window.id;
  EXPECT_EQ(backend.window(main)->title, "Talvex-headless-DropLoadCopyAndClose v1.1.0");
  EXPECT_FALSE(backend.window(main)->settings.visible);

  // The splash ends: the main window shows.
  runtime->step(backend.now());
  app->state.controller.send(Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}});
  ASSERT_TRUE(step_until([&] { return !runtime->has_window(app->splash.id); }));
  EXPECT_EQ(backend.window(main)->mode, ui::WindowMode::Windowed);

  backend.push(main, ui::window::Event(ui::window::FileDropped{vantor::testing::test_output_dir() / "readme.txt"}));
  backend.push(main, ui::window::Event(ui::window::FileDropped{index}));
  ASSERT_TRUE(step_until([&] { return app->state.loading; }));
  ASSERT_TRUE(step_until([&] { return !app->state.loading; }));
  EXPECT_EQ(manager->shown_count(), 4u);
  EXPECT_EQ(app->state.end_row, 4u);
  EXPECT_EQ(app->state.settings.last_files, std::vector<std::string>{index.string()});

  app->state.selection = {1, 3};
  backend.push(main, ui::keyboard::Event(ui::keyboard::ModifiersChanged{{false, true, false, false}}));
  ui::keyboard::KeyPressed c;
  c.key.character = "c";
  c.text = "c";
  c.modifiers.control = true;
  backend.push(main, ui::keyboard::Event(c));
  ASSERT_TRUE(step_until([&] { return !backend.clipboard_text().empty(); }));
  EXPECT_EQ(backend.clipboard_text(), "tex/1\ntex/3");

  backend.close_window(main);
  ASSERT_TRUE(step_until([&] { return runtime->exited(); }));
}

// Where row `row` of the table is drawn, and the part of the table's body where rows show.
struct RowInView {
  ui::Rectangle row;
  ui::Rectangle rows_area;
  bool scrollbar_x = false;
};

// Row `row` as the last frame drew it: its place among the built rows, moved by the body's
// offset; nothing while the row is not built.
std::optional<RowInView> row_in_view(const App& app, const ui::Layout& root, std::uint64_t row) {
  const ListState& list = *app.main_window.component.list;
  if (!list.list_viewport || row < app.state.first_row || row >= app.state.end_row) return std::nullopt;
  // The main window's content, its table, the table's body and its scrollable.
  const ui::Layout body = root.child(0).child(2).child(0).child(0).child(1).child(0);
  const ui::Layout rows = body.child(0).child(0);
  const std::size_t index = static_cast<std::size_t>(row - app.state.first_row) + 1;
  if (index >= rows.child_count()) return std::nullopt;
  RowInView seen;
  seen.row = rows.child(index).bounds();
  // A layout of another row window than the state's: not yet the frame of this state.
  if (std::fabs(seen.row.y - (rows.bounds().y + static_cast<float>(row) * ROW_HEIGHT)) > 0.01f) return std::nullopt;
  seen.row.y -= list.list_viewport->absolute_offset().y;
  seen.rows_area = body.bounds();
  seen.scrollbar_x = body.child(0).bounds().width > body.bounds().width;
  if (seen.scrollbar_x) seen.rows_area.height -= SCROLLBAR_ALLOWANCE;
  return seen;
}

// Whether `inner` lies between the top and bottom of `outer` (up to float rounding).
bool whole_in(const ui::Rectangle& inner, const ui::Rectangle& outer) {
  constexpr float ROUNDING = 0.01f;
  return inner.y >= outer.y - ROUNDING && inner.y + inner.height <= outer.y + outer.height + ROUNDING;
}

TEST_F(HeadlessProgram, ArrowKeysKeepTheSelectedRowWholeAboveTheHorizontalScrollbar) {
  constexpr int ROWS = 40;
  ASSERT_NO_FATAL_FAILURE(show_and_load(ROWS));
  const ui::WindowId main = app->main_window.id;
  // P opens the preview beside the table: the rows are wider than the table's body now.
  app->state.selection = {0};
  ui::keyboard::KeyPressed p;
  p.key.character = "p";
  p.text = "p";
  backend.push(main, ui::keyboard::Event(p));
  ASSERT_TRUE(step_until([&] {
    if (!app->main_window.component.preview) return false;
    const auto seen = row_in_view(*app, ui::Layout(*runtime->layout(main)), 0);
    return seen && seen->scrollbar_x;
  })) << "the preview narrows the table until its horizontal scrollbar shows";

  // Down to the last row (far below the body's bottom), then Up to the first: every selected row
  // is drawn whole inside the body, above the scrollbar.
  auto move_to = [&](std::uint64_t row, ui::keyboard::Named key) {
    backend.push(main, named_key(key));
    std::optional<RowInView> seen;
    const bool shown = step_until([&] {
      if (app->state.selection != std::set<std::uint64_t>{row}) return false;
      seen = row_in_view(*app, ui::Layout(*runtime->layout(main)), row);
      return seen && whole_in(seen->row, seen->rows_area);
    });
    ASSERT_TRUE(seen) << "row " << row << " was never built";
    ASSERT_TRUE(shown) << "row " << row << " at y " << seen->row.y << ".." << seen->row.y + seen->row.height
                       << ", rows shown at y " << seen->rows_area.y << ".."
                       << seen->rows_area.y + seen->rows_area.height;
    EXPECT_TRUE(seen->scrollbar_x) << "row " << row;
  };
  for (std::uint64_t row = 1; row < ROWS; ++row)
    ASSERT_NO_FATAL_FAILURE(move_to(row, ui::keyboard::Named::ArrowDown));
  EXPECT_GT(app->main_window.component.list->list_viewport->absolute_offset().y, 0.0f) << "the body scrolled";
  for (std::uint64_t row = ROWS - 1; row-- > 0;)
    ASSERT_NO_FATAL_FAILURE(move_to(row, ui::keyboard::Named::ArrowUp));
}

}  // namespace
}  // namespace vantor::app
