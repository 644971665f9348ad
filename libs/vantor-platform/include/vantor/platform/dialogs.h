#pragma once
// Native dialogs: a warning message box, a folder picker and a one-file open picker.
//
// Each call blocks until its dialog closes, so callers run it on a thread of their own; the
// calls are safe on any thread and several may be open at once. An owner window, when given,
// keeps the dialog above it.
//
// Linux: `zenity` (found on PATH) is started with an argument vector, never through a shell;
// texts are shown literally (--no-markup), every value travels as one "--option=value"
// argument, the choice is read from its standard output and counts only with exit status 0.
// The owner is honoured for X11 windows (--attach, --modal). Dialog processes still running
// when the program ends are ended by `end_dialog_processes`.
// Win32: the task dialog and the common item dialog (file-open, in folder mode for folders),
// each picker in a single-threaded COM apartment of its own thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vantor/ui/window.h"

namespace vantor::platform {

// One entry of a file picker's type list: a display name and extensions without the dot
// ("csv"), offered as the patterns "*.csv".
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct MessageBoxRequest {
  std::string title;
  std::string text;
  ui::NativeHandle owner;  // none: no owner
};

struct FolderPickerRequest {
  std::string title;
  std::filesystem::path start_folder;  // empty, or not an existing folder: where the system chooses
  ui::NativeHandle owner;
};

struct FilePickerRequest {
  std::string title;
  std::vector<DialogFilter> filters;  // none: one filter "All Files" that shows every file
  ui::NativeHandle owner;
};

// Shows a message box with a warning icon and one OK button until the user dismisses it.
// Failures to show it are not reported.
void show_message_box(const MessageBoxRequest& request);

// Lets the user choose one folder: its path, or nothing when cancelled or when the picker
// could not be shown.
std::optional<std::filesystem::path> pick_folder(const FolderPickerRequest& request);

// Lets the user choose one existing file: its path, or nothing when cancelled or when the
// picker could not be shown.
std::optional<std::filesystem::path> pick_file(const FilePickerRequest& request);

// Ends the dialogs still open and waits for them; dialogs asked for afterwards are not shown
// (they answer nothing). The program calls it once, when it ends. Linux only does work here:
// elsewhere dialogs end with the process.
void end_dialog_processes();

}  // namespace vantor::platform
