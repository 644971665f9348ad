#pragma once
// Start-up: the framework's entry. `run` prepares the process in a fixed order (the silent
// fatal-error handler, the settings file, the worker pool, one environment variable), starts the
// toolkit on the calling thread, opens the main window (hidden) and the splash window, and gives
// the thread to the toolkit's event loop until a task ends it (closing the main window, or the
// splash while it is shown) or the system asks the program to end (SIGTERM, SIGINT, SIGHUP).
// Dialogs still open then end with it. Nothing is saved at exit: settings are written when they
// change.
//
// Failures: a settings file that is missing or invalid leaves the entry's defaults in force (and
// is not rewritten); a refused environment variable or a toolkit that cannot start (no display,
// no window) ends the program silently, as every fatal error does.

#include <memory>
#include <string_view>
#include <utility>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/runtime.h"
#include "vantor/ui/task.h"

namespace vantor::app {

// The splash window's size, also its least size.
inline constexpr ui::Size SPLASH_WINDOW_SIZE{865, 570};
// Set to "1" at start, before the first GPU device exists.
inline constexpr std::string_view VULKAN_CAPTURE_VARIABLE = "DISABLE_VULKAN_OBS_CAPTURE";

// The splash window: 865 x 570 and no other size, centred, shown at once, without a title bar,
// a taskbar button or dropped files.
ui::WindowSettings splash_window_settings();

// The toolkit's settings: the default sans-serif font at size 16 (the glyph font of family
// "vantor" is one of the toolkit's own) and an executor of two threads.
ui::RuntimeSettings toolkit_settings();

// The settings the program starts with: those of the settings file named after `state.name` in
// the configuration folder, else (no file, unreadable, invalid) the state's own.
Settings start_settings(const AppState& state);

// The boot: the `App` around `state` for a main window and a splash window whose ids are drawn
// now, and the task that opens them, the main window (hidden) first.
std::pair<std::unique_ptr<App>, ui::Task<Message>> boot(AppState state);

// The program the toolkit runs: boot (into `app`), update, view, title, theme and subscription.
// `app` must outlive the runtime.
ui::Program<Message> program(AppState state, std::unique_ptr<App>& app);

// Prepares the process and runs the program on the calling (main) thread until its event loop
// ends, then ends the dialogs still open.
void run(AppState state);

}  // namespace vantor::app
