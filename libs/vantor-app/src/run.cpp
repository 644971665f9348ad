/*
 * Starts the application in this order: the fatal-error handler, then saved settings over the
 * defaults, then the thread pool and an environment variable, then the SDL backend and the toolkit
 * loop. The loop runs a Program whose callbacks forward to App. Boot opens the main and splash
 * windows and builds App with their ids. A startup failure or a failed loop ends the process
 * through fatal_error.
 */
#include "vantor/app/run.h"

#include "vantor/app/app.h"
#include "vantor/app/fatal_error.h"
#include "vantor/app/settings.h"
#include "vantor/app/subscription.h"
#include "vantor/app/view.h"
#include "vantor/app/windows/main_window.h"
#include "vantor/platform/dialogs.h"
#include "vantor/platform/environment.h"
#include "vantor/threads/thread_pool.h"
#include "vantor/ui/sdl.h"

namespace vantor::app {

ui::WindowSettings splash_window_settings() {
  ui::WindowSettings s;
  s.size = SPLASH_WINDOW_SIZE;
  s.min_size = SPLASH_WINDOW_SIZE;
  s.position.kind = ui::WindowPosition::Kind::Centered;
  s.visible = true;
  s.resizable = false;
  s.decorations = false;
  s.accepts_dropped_files = false;
  s.skip_taskbar = true;
  s.undecorated_shadow = false;
  return s;
}

ui::RuntimeSettings toolkit_settings() {
  ui::RuntimeSettings s;
  s.default_font = ui::Font{};
  s.default_text_size = 16;
  s.executor_threads = 2;
  return s;
}

Settings start_settings(const AppState& state) {
  // When reading the file gives nothing, the settings already in state are kept.
  return read_settings_file(settings_file_path(config_dir(), state.name)).value_or(state.settings);
}

std::pair<std::unique_ptr<App>, ui::Task<Message>> boot(AppState state) {
  auto [main_id, open_main] = ui::window_action::open<Message>(main_window_settings());
  auto [splash_id, open_splash] = ui::window_action::open<Message>(splash_window_settings());
  auto app = std::make_unique<App>(std::move(state), main_id, splash_id);
  return {std::move(app), ui::Task<Message>::batch_of(std::move(open_main), std::move(open_splash))};
}

// The callbacks capture app by reference, and it stays null until boot runs. So update, view,
// title and theme depend on boot being called first, and app must outlive the returned program.
ui::Program<Message> program(AppState state, std::unique_ptr<App>& app) {
  ui::Program<Message> p;
  p.boot = [&app, state = std::move(state)]() mutable {
    auto [built, task] = boot(std::move(state));
    app = std::move(built);
    return std::move(task);
  };
  p.update = [&app](Message message) { return update(*app, std::move(message)); };
  p.view = [&app](ui::WindowId id) { return view(*app, id); };
  p.title = [&app](ui::WindowId id) { return title(*app, id); };
  p.theme = [&app](ui::WindowId id) { return theme(*app, id); };
  p.subscription = [] { return subscription(); };
  return p;
}

void run(AppState state) {
  install_fatal_error_handler();
  state.settings = start_settings(state);
  threads::init_thread_pool();
  if (!platform::set_environment_variable(VULKAN_CAPTURE_VARIABLE, "1"))
    fatal_error("Failed to set DISABLE_VULKAN_OBS_CAPTURE!");
  auto backend = ui::SdlBackend::create();
  if (!backend) fatal_error("Failed to start the window system!");
  std::unique_ptr<App> app;
  ui::Runtime<Message> runtime(**backend, program(std::move(state), app), toolkit_settings());
  // Dialog processes are ended before the result is checked, so they also end when the loop
  // failed.
  auto ran = runtime.run();
  // A dialog still open (on Linux a process of its own) ends with the program.
  platform::end_dialog_processes();
  if (!ran) fatal_error("Failed to run the event loop!");
}

}  // namespace vantor::app
