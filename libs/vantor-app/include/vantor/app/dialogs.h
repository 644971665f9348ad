#pragma once
// The native dialogs the main window asks for: a message box, the export-folder picker and the
// game-file picker.
//
// Each is a task that runs a callback with the owner window's native handle on the main thread.
// The callback starts a detached thread that shows the dialog and answers `Message::Noop` at
// once, so the update loop never waits for a dialog. A picker always answers once, from its
// thread through the controller: the user's choice (`ExportDirectorySelected`, `FilesSelected`
// with exactly one path), or `PickerCancelled` when it was cancelled or could not be shown; when
// no thread can be started, its callback answers `PickerCancelled` itself. A closed controller
// drops the answer. The message box answers nothing; each one gets a thread of its own, and when
// no thread can be started, none is shown.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantor/app/controller.h"
#include "vantor/app/message.h"
#include "vantor/app/settings.h"
#include "vantor/ui/task.h"
#include "vantor/ui/window.h"

namespace vantor::app {

struct FileFilter;

// The callback a dialog task runs with the owner window's native handle.
using DialogCallback = std::function<std::optional<Message>(const ui::NativeHandle&)>;

// A warning message box titled `title` showing `text`, one OK button.
DialogCallback message_dialog(std::string title, std::string text);

// The export-folder picker, starting in `settings.output_directory` when set, else in the
// default export folder (where the system chooses when that cannot be opened).
DialogCallback pick_folder_dialog(std::string title, Settings settings, Controller controller);

// The game-file picker offering one filter per `FileFilter` (its name; "*." and each of its
// extensions), for one existing file.
DialogCallback pick_files_dialog(std::string title, std::vector<FileFilter> filters, Controller controller);

// A task that runs `callback` with the native handle of window `owner`.
ui::Task<Message> dialog_task(ui::WindowId owner, DialogCallback callback);

}  // namespace vantor::app
