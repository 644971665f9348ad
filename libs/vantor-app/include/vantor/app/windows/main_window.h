#pragma once
// The main window's update: keyboard shortcuts, dropped files, the header, the search box, the
// toolbar, the settings panel and the dialogs it asks for.
//
// Shortcuts (the Ctrl state is the last one reported to the window): Ctrl+C copies the names
// of the selected rows, one per line; E exports the selection; Ctrl+F focuses the search box;
// P shows or hides the preview; the up and down arrows move a single selection; Page Up and
// Page Down scroll the table. Typing searches at once below `LIVE_SEARCH_LIMIT` assets; from
// there on the "Search" button submits, but an emptied box clears at once.
//
// One file or folder picker at a time: while the one it opened has not answered, "Load File"
// and "Browse" open no other (on Linux a picker is a process beside the window, not modal to it).

#include <cstdint>
#include <string>
#include <string_view>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/task.h"
#include "vantor/ui/window.h"

namespace vantor::app {

// Shown when a submitted custom scale is not a finite float.
inline constexpr std::string_view CUSTOM_SCALE_ERROR = "Custom scale value must be a valid floating point number!";

// The main window's size, also its least size.
inline constexpr ui::Size MAIN_WINDOW_SIZE{980, 625};

// The settings of the main window (980 x 625 at least, centred, resizable, decorated, accepts
// dropped files, in the taskbar), opened hidden: the splash shows it when it ends.
ui::WindowSettings main_window_settings();

// Applies one main-window message.
ui::Task<Message> main_window_update(MainWindow& window, AppState& state, MainWindowMessage message);

// The names of the selected rows (their first cells), in ascending row order, joined by line
// feeds with none at the end.
std::string selected_names(const AppState& state);

// The program name with its first character upper-cased, as every title shows it.
std::string display_name(const AppState& state);

}  // namespace vantor::app
