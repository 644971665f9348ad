#include "vantor/app/dialogs.h"

#include <system_error>
#include <thread>
#include <utility>

#include "vantor/app/app_state.h"
#include "vantor/platform/dialogs.h"

namespace vantor::app {

namespace {

// Runs `body` on a detached thread of its own; false when none can be started (nothing runs).
template <class F>
bool run_detached(F&& body) {
  try {
    std::thread(std::forward<F>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// What a picker's callback answers: nothing to do while its thread shows the picker; without a
// thread no picker is shown, which answers as a cancelled one.
Message picker_started(bool started) {
  if (started) return Message{Message::Noop{}};
  return Message{Message::PickerCancelled{}};
}

}  // namespace

DialogCallback message_dialog(std::string title, std::string text) {
  return [title = std::move(title), text = std::move(text)](const ui::NativeHandle& owner) -> std::optional<Message> {
    // No thread: no message box is shown, and nothing waits for it.
    (void)run_detached([request = platform::MessageBoxRequest{title, text, owner}] { platform::show_message_box(request); });
    return Message{Message::Noop{}};
  };
}

DialogCallback pick_folder_dialog(std::string title, Settings settings, Controller controller) {
  return [title = std::move(title), settings = std::move(settings),
          controller = std::move(controller)](const ui::NativeHandle& owner) -> std::optional<Message> {
    std::filesystem::path start =
        settings.output_directory ? std::filesystem::path(*settings.output_directory) : default_output_directory();
    return picker_started(run_detached([request = platform::FolderPickerRequest{title, std::move(start), owner}, controller] {
      if (auto folder = platform::pick_folder(request))
        controller_send(controller, Message{Message::ExportDirectorySelected{std::move(*folder)}});
      else
        controller_send(controller, Message{Message::PickerCancelled{}});
    }));
  };
}

DialogCallback pick_files_dialog(std::string title, std::vector<FileFilter> filters, Controller controller) {
  std::vector<platform::DialogFilter> offered;
  offered.reserve(filters.size());
  for (FileFilter& f : filters) offered.push_back({std::move(f.name), std::move(f.extensions)});
  return [title = std::move(title), offered = std::move(offered),
          controller = std::move(controller)](const ui::NativeHandle& owner) -> std::optional<Message> {
    return picker_started(run_detached([request = platform::FilePickerRequest{title, offered, owner}, controller] {
      if (auto file = platform::pick_file(request)) {
        std::vector<std::filesystem::path> paths;
        paths.push_back(std::move(*file));
        controller_send(controller, Message{Message::FilesSelected{std::move(paths)}});
      } else {
        controller_send(controller, Message{Message::PickerCancelled{}});
      }
    }));
  };
}

ui::Task<Message> dialog_task(ui::WindowId owner, DialogCallback callback) {
  return ui::window_action::run_with_handle<Message>(owner, std::move(callback));
}

}  // namespace vantor::app
