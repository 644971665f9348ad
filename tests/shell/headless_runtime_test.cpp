// The shell inside the real toolkit runtime over the headless backend: the subscription's event
// filter and controller stream feed the update; a file dropped on the main window is loaded by
// the game's asset manager; Ctrl+C reaches the clipboard; the splash shows the main window when
// it ends; closing the main window ends the loop.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "duskreaver.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/subscription.h"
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
};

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

}  // namespace
}  // namespace vantor::app
