#pragma once
// The application's update, the one place where a message changes the program's state, and the
// titles and theme the toolkit asks for.
//
// `update` routes window messages to the window updates, preview messages to the pop-out
// window's preview when that window is open (else to the main window's), and handles the rest:
// the busy rules (loads, exports and column sorting are refused without a message while a load
// or an export runs; copying a cell while loading), the newest preview request winning, the
// reload of the last loaded files after a settings change, dropped files and the last files.
// Main thread only; it never waits for a job.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/task.h"
#include "vantor/ui/theme.h"
#include "vantor/ui/window.h"

namespace vantor::app {

// Shown when a file of the last load is gone.
inline constexpr std::string_view LAST_FILE_MISSING =
    "The last loaded file was missing. Please select a new game file to load.";

// Applies one message to the application and returns what the toolkit runs next.
ui::Task<Message> update(App& app, Message message);

// The title of window `id`: "Talvex v1.1.0" for the main and splash windows, "Talvex | Asset
// Preview" for the open pop-out window, empty for any other.
std::string title(const App& app, ui::WindowId id);

// The theme of every window.
const ui::Theme& theme(const App& app, ui::WindowId id);

// The extension of a file name as drops are matched: the text after its last dot, none when it
// has no dot or its only dot comes first (".csv"). Bytes that are not UTF-8 become U+FFFD.
std::optional<std::string> dropped_file_extension(const std::filesystem::path& file);

// Of `files` (in drop order), the file a drop loads: for each filter in order, the first file
// whose extension equals one of the filter's extensions exactly; none when no file matches.
std::optional<std::filesystem::path> dropped_file_to_load(std::span<const std::filesystem::path> files,
                                                          std::span<const FileFilter> filters);

}  // namespace vantor::app
