// Start-up and the whole program in a headless runtime: what the process is prepared with before
// the toolkit starts, the two start-up windows and their settings, the splash giving way to the
// main window after its animation, and the table's header following the body when it scrolls
// sideways (the real update and views).

#include "vantor/app/run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "vantor/app/components/preview.h"
#include "vantor/app/fatal_error.h"
#include "vantor/app/windows/main_window.h"
#include "view_support.h"

namespace vantor::app::test {
namespace {

using namespace std::chrono_literals;

TEST(Run, BootOpensTheMainWindowHiddenThenTheSplash) {
  auto [app, task] = boot(state_over(FakeAssetManager::with(0)));
  ASSERT_TRUE(app);
  EXPECT_LT(app->main_window.id, app->splash.id);
  EXPECT_TRUE(app->splash.open);
  EXPECT_FALSE(app->preview_window);
  EXPECT_FALSE(app->main_window.component.preview);
  EXPECT_TRUE(app->main_window.component.list);
  // The two open actions, main window first.
  ASSERT_EQ(task.items().size(), 2u);
  std::vector<std::pair<ui::WindowId, ui::WindowSettings>> opened;
  for (auto& item : task.items()) {
    auto* action = std::get_if<1>(&item);
    ASSERT_TRUE(action);
    auto* open = std::get_if<ui::Action<Message>::OpenWindow>(&action->kind);
    ASSERT_TRUE(open);
    opened.emplace_back(open->id, open->settings);
  }
  EXPECT_EQ(opened[0].first, app->main_window.id);
  EXPECT_EQ(opened[1].first, app->splash.id);
  const ui::WindowSettings& main = opened[0].second;
  const ui::WindowSettings& splash = opened[1].second;
  struct Row {
    const char* what;
    bool main_value, splash_value;
    bool expected_main, expected_splash;
  };
  const Row rows[] = {
      {"visible", main.visible, splash.visible, false, true},
      {"resizable", main.resizable, splash.resizable, true, false},
      {"decorations", main.decorations, splash.decorations, true, false},
      {"accepts dropped files", main.accepts_dropped_files, splash.accepts_dropped_files, true, false},
      {"skips the taskbar", main.skip_taskbar, splash.skip_taskbar, false, true},
      {"closable", main.closable, splash.closable, true, true},
      {"minimizable", main.minimizable, splash.minimizable, true, true},
      {"close on request", main.close_on_request, splash.close_on_request, true, true},
      {"maximized", main.maximized, splash.maximized, false, false},
      {"fullscreen", main.fullscreen, splash.fullscreen, false, false},
      {"transparent", main.transparent, splash.transparent, false, false},
      {"undecorated shadow", main.undecorated_shadow, splash.undecorated_shadow, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.main_value, r.expected_main) << "main window: " << r.what;
    EXPECT_EQ(r.splash_value, r.expected_splash) << "splash: " << r.what;
  }
  EXPECT_EQ(main.size, (ui::Size{980, 625}));
  EXPECT_EQ(main.min_size, std::optional<ui::Size>(ui::Size{980, 625}));
  EXPECT_EQ(splash.size, (ui::Size{865, 570}));
  EXPECT_EQ(splash.min_size, std::optional<ui::Size>(ui::Size{865, 570}));
  EXPECT_FALSE(main.max_size);
  EXPECT_FALSE(splash.max_size);
  EXPECT_EQ(main.position.kind, ui::WindowPosition::Kind::Centered);
  EXPECT_EQ(splash.position.kind, ui::WindowPosition::Kind::Centered);
  EXPECT_EQ(main.level, ui::WindowLevel::Normal);
  EXPECT_EQ(splash.level, ui::WindowLevel::Normal);
  EXPECT_EQ(toolkit_settings().default_text_size, 16);
  EXPECT_EQ(toolkit_settings().executor_threads, 2u);
}

void put(const char* text) { (void)!::write(2, text, std::strlen(text)); }

// Reports, when the process aborts, what it had been prepared with: whether the silent
// fatal-error handler is the one in force, and the variable that keeps capture layers out of
// the GPU device. Then ends the process normally.
void report_prepared_process(int) {
  const std::terminate_handler in_force = std::get_terminate();
  install_fatal_error_handler();
  put(std::get_terminate() == in_force ? "silent handler" : "another handler");
  const char* capture = std::getenv("DISABLE_VULKAN_OBS_CAPTURE");
  put(capture ? ", DISABLE_VULKAN_OBS_CAPTURE=" : ", DISABLE_VULKAN_OBS_CAPTURE unset");
  if (capture) put(capture);
  put("\n");
  std::_Exit(0);
}

// Without a display the toolkit cannot start and `run` ends the program as a fatal error; by
// then the handler and the variable are in place, and nothing was printed.
TEST(RunDeathTest, TheProcessIsPreparedBeforeTheToolkitStarts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config_home = (vantor::testing::test_output_dir() / "config").string();
  EXPECT_EXIT(
      {
        ::alarm(120);  // only a hang reaches it
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::unsetenv("DISABLE_VULKAN_OBS_CAPTURE");
        struct sigaction on_abort {};
        on_abort.sa_handler = report_prepared_process;
        ::sigaction(SIGABRT, &on_abort, nullptr);
        run(state_over(FakeAssetManager::with(0)));
      },
      ::testing::ExitedWithCode(0), "^silent handler, DISABLE_VULKAN_OBS_CAPTURE=1\n$");
}

// The program over the headless backend, as `run` hands it to the toolkit.
struct Program {
  ui::HeadlessBackend backend;
  std::unique_ptr<vantor::app::App> app;
  std::unique_ptr<ui::Runtime<Message>> runtime;

  explicit Program(AppState state) {
    backend.save_frames(vantor::testing::test_output_dir());
    runtime = std::make_unique<ui::Runtime<Message>>(backend, program(std::move(state), app), toolkit_settings());
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }
  // Steps from frame to frame until `done` holds or `limit` of virtual time has passed.
  template <class F>
  bool frames_until(F done, ui::Clock::duration limit) {
    ui::Instant until = backend.now() + limit;
    while (!done() && backend.now() < until) {
      auto deadline = runtime->next_deadline();
      if (!deadline) return done();
      runtime->step(deadline);
    }
    return done();
  }
  ui::Layout main_root() const { return ui::Layout(*runtime->layout(app->main_window.id)); }
};

TEST(Run, TheSplashGivesWayToTheMainWindowAfterItsAnimation) {
  Program p(state_over(FakeAssetManager::with(0)));
  const ui::WindowId main = p.app->main_window.id;
  const ui::WindowId splash = p.app->splash.id;
  ASSERT_TRUE(p.backend.window(main));
  ASSERT_TRUE(p.backend.window(splash));
  EXPECT_FALSE(p.backend.window(main)->visible);
  EXPECT_TRUE(p.backend.window(splash)->visible);
  EXPECT_EQ(p.backend.window(main)->title, "Talvex v1.1.0");
  EXPECT_EQ(p.backend.window(splash)->title, "Talvex v1.1.0");
  const ui::Instant start = p.backend.now();
  ASSERT_TRUE(p.frames_until([&] { return !p.runtime->has_window(splash); }, 10s));
  const auto shown_after = p.backend.now() - start;
  EXPECT_GE(shown_after, 3072ms);
  EXPECT_LE(shown_after, 3072ms + 32ms);
  EXPECT_FALSE(p.app->splash.open);
  p.runtime->run_until_idle();
  EXPECT_TRUE(p.backend.window(main)->visible);
  // Nothing animates now: no window asks for a frame.
  EXPECT_EQ(p.runtime->next_deadline(), std::nullopt);
}

// The horizontal scroll position of the scrollable whose layout is `node` and tree `tree`.
float scrolled_x(const ui::Tree& tree, ui::Layout node) {
  const auto& st = tree.state_as<ui::ScrollableState>();
  return st.offset_x.absolute_in(node.bounds().width, node.child(0).bounds().width);
}

TEST(Run, TheTableHeaderFollowsTheBodySideways) {
  auto manager = FakeAssetManager::with(200);
  AppState state = state_over(manager);
  // Wide columns, so that the table overflows the window sideways.
  state.columns[0].width = 900;
  Program p(std::move(state));
  ASSERT_TRUE(p.frames_until([&] { return !p.app->splash.open; }, 10s));
  p.runtime->run_until_idle();
  const ListState& list = *p.app->main_window.component.list;
  ui::WindowId main = p.app->main_window.id;
  // The body reported its viewport: the row window and the overflow are known.
  EXPECT_EQ(p.app->state.first_row, 0u);
  EXPECT_EQ(p.app->state.end_row, VISIBLE_ROWS);
  EXPECT_TRUE(list.list_overflow_x);
  // Scroll sideways over the body: Shift and the wheel.
  ui::Layout body = p.main_root().child(0).child(2).child(0).child(0).child(1);
  p.backend.push(main, ui::Event(ui::mouse::Event(ui::mouse::CursorMoved{body.bounds().center()})));
  ui::Modifiers shift;
  shift.shift = true;
  p.backend.push(main, ui::Event(ui::keyboard::Event(ui::keyboard::ModifiersChanged{shift})));
  p.backend.push(main, ui::Event(ui::mouse::Event(ui::mouse::WheelScrolled{0, -3, true})));
  p.runtime->run_until_idle();
  // The table's part of the tree: root container, column, content container, row, table.
  ui::Tree& table_tree = p.runtime->tree(main)->children[0].children[2].children[0].children[0];
  ui::Layout table = p.main_root().child(0).child(2).child(0).child(0);
  const float body_x = scrolled_x(table_tree.children[1].children[0], table.child(1).child(0));
  const float header_x = scrolled_x(table_tree.children[0].children[0], table.child(0).child(0));
  EXPECT_GT(body_x, 100);
  EXPECT_EQ(header_x, body_x);
  // Both strips lay their cells out alike: a header name starts where the rows' cells start.
  ui::Layout header_cells = table.child(0).child(0).child(0);
  ui::Layout first_row = table.child(1).child(0).child(0).child(0).child(1).child(0).child(0);
  EXPECT_EQ(header_cells.child(2).child(0).child(1).bounds().x, first_row.child(1).bounds().x);
  const ui::Renderer& frame = *p.runtime->frame(main);
  EXPECT_TRUE(frame.save_png(vantor::testing::test_output_dir() / "scrolled.png").has_value());
  // The resizer after the first column, drawn at its place moved by the scroll in both strips.
  const float resizer_x = header_cells.child(1).bounds().x - body_x;
  EXPECT_TRUE(near(frame.pixel(static_cast<int>(resizer_x) + 2, static_cast<int>(header_cells.child(1).bounds().center().y)),
                   rgba(GREY_0_0667)));
}

}  // namespace
}  // namespace vantor::app::test
