// The shell on real SDL windows under an Xvfb server the test starts itself: the hidden main
// window is shown when the splash ends, keys pressed with xdotool reach the shortcuts through
// the event filter (Ctrl+C puts the selected names on the X clipboard, where xclip reads them;
// the arrow moves the selection), and a close request on the main window ends the loop.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "duskreaver.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/subscription.h"
#include "vantor/app/windows/main_window.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/runtime.h"
#include "vantor/ui/sdl.h"

// Last: X11's macros (None, Status, Always, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace vantor::app {
namespace {

using namespace std::chrono_literals;

bool viewable(const std::string& display, std::uintptr_t window) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  XWindowAttributes attributes{};
  const bool ok = XGetWindowAttributes(dpy, static_cast<::Window>(window), &attributes) != 0;
  XCloseDisplay(dpy);
  return ok && attributes.map_state == IsViewable;
}

TEST(ShellUnderXvfb, SplashShowsTheMainWindowAndShortcutsReachTheClipboard) {
  vantor::testing::XvfbSession server(1280, 800);
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = ui::SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();

  const auto index = testing::write_install(vantor::testing::test_output_dir() / "game", 5, 0);
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  std::optional<App> app;
  ui::Program<Message> program;
  program.boot = [&] {
    auto [main_id, open_main] = ui::window_action::open<Message>(main_window_settings());
    ui::WindowSettings splash;
    splash.size = {865, 570};
    splash.decorations = false;
    auto [splash_id, open_splash] = ui::window_action::open<Message>(splash);
    app.emplace(testing::program_state(manager), main_id, splash_id);
    app->state.name = "talvex-xvfb";
    return ui::Task<Message>::batch_of(std::move(open_main), std::move(open_splash));
  };
  program.update = [&](Message m) { return update(*app, std::move(m)); };
  program.title = [&](ui::WindowId id) { return title(*app, id); };
  program.subscription = [] { return subscription(); };
  ui::Runtime<Message> runtime(**backend, std::move(program));
  ASSERT_TRUE(runtime.start().has_value());
  // Runs the loop until `done` holds, or for a time only a hang reaches.
  auto pump_until = [&](auto done) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < until) runtime.step(std::chrono::steady_clock::now() + 10ms);
    return done();
  };
  auto run_beside = [&](std::vector<std::string> argv) {
    auto result = std::async(std::launch::async,
                             [argv] { return vantor::testing::run_command(argv, vantor::testing::TOOL_TIMEOUT); });
    while (result.wait_for(0ms) != std::future_status::ready) runtime.step(std::chrono::steady_clock::now() + 10ms);
    return result.get();
  };
  ASSERT_TRUE(pump_until([&] { return app->state.controller.is_present() && !app->state.controller.is_closed(); }));
  const ui::WindowId main = app->main_window.id;
  const auto main_window = (*backend)->native_handle(main).window;
  EXPECT_FALSE(viewable(server.display(), main_window)) << "the main window opens hidden";

  app->state.controller.send(Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}});
  ASSERT_TRUE(pump_until([&] { return viewable(server.display(), main_window); }));
  EXPECT_TRUE(pump_until([&] { return !runtime.has_window(app->splash.id); })) << "the splash closed";

  app->state.controller.send(Message{Message::FilesSelected{{index}}});
  ASSERT_TRUE(pump_until([&] { return app->state.loading; }));
  ASSERT_TRUE(pump_until([&] { return !app->state.loading; }));
  ASSERT_EQ(manager->shown_count(), 5u);

  // The focus change reaches the window before the keys typed after it (one server, in order).
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XSetInputFocus(dpy, static_cast<::Window>(main_window), RevertToParent, CurrentTime);
  XCloseDisplay(dpy);

  app->state.selection = {0, 2, 4};
  auto keys = run_beside({"xdotool", "key", "--delay", "30", "ctrl+c"});
  ASSERT_EQ(keys.status, 0) << keys.output;
  // Asked until the program has handled the keys and owns the clipboard with the names.
  vantor::testing::CommandResult clip;
  EXPECT_TRUE(pump_until([&] {
    clip = run_beside({"xclip", "-o", "-selection", "clipboard"});
    return clip.status == 0 && clip.output == "tex/0\ntex/2\ntex/4";
  })) << clip.status << ": " << clip.output;

  // C without Ctrl copies nothing; Down moves a single selection.
  app->state.selection = {1};
  auto more = run_beside({"xdotool", "key", "--delay", "30", "c", "Down", "Down"});
  ASSERT_EQ(more.status, 0) << more.output;
  ASSERT_TRUE(pump_until([&] { return app->state.selection == std::set<std::uint64_t>{3}; }));
  EXPECT_FALSE(app->state.modifiers.control);
  EXPECT_EQ(run_beside({"xclip", "-o", "-selection", "clipboard"}).output, "tex/0\ntex/2\ntex/4");

  vantor::testing::send_close_request(server.display(), main_window);
  ASSERT_TRUE(pump_until([&] { return runtime.exited(); }));
}

}  // namespace
}  // namespace vantor::app
