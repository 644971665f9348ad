#include "vantor/platform/dialogs.h"

#include <string>
#include <system_error>
#include <vector>

#include "linux/process.h"

namespace vantor::platform {

namespace {

// The longest answer kept from a picker; a path is far shorter.
constexpr std::size_t MAX_ANSWER = 64 * 1024;

std::vector<std::string> zenity_command(const char* kind, const std::string& title, const ui::NativeHandle& owner) {
  std::vector<std::string> argv{"zenity", kind, "--title=" + title};
  if (owner.kind == ui::NativeHandle::Kind::X11 && owner.window != 0) {
    argv.push_back("--attach=" + std::to_string(owner.window));
    argv.emplace_back("--modal");
  }
  return argv;
}

// Runs zenity and returns what it printed when it ended with status 0.
std::optional<std::string> run_zenity(const std::vector<std::string>& argv) {
  auto& registry = detail::ChildRegistry::dialogs();
  auto child = registry.spawn(argv, {.capture_stdout = true, .quiet_stderr = true});
  if (!child) return std::nullopt;
  std::string out = detail::read_all_and_close(child->stdout_fd, MAX_ANSWER);
  if (registry.wait(child->pid) != 0) return std::nullopt;
  return out;
}

// The chosen path: the answer without its closing line break; nothing when it is empty.
std::optional<std::filesystem::path> chosen_path(std::optional<std::string> answer) {
  if (!answer) return std::nullopt;
  if (!answer->empty() && answer->back() == '\n') answer->pop_back();
  if (answer->empty()) return std::nullopt;
  return std::filesystem::path(std::move(*answer));
}

}  // namespace

void show_message_box(const MessageBoxRequest& request) {
  auto argv = zenity_command("--warning", request.title, request.owner);
  argv.emplace_back("--no-markup");
  argv.push_back("--text=" + request.text);
  run_zenity(argv);
}

std::optional<std::filesystem::path> pick_folder(const FolderPickerRequest& request) {
  auto argv = zenity_command("--file-selection", request.title, request.owner);
  argv.emplace_back("--directory");
  // The picker starts inside the folder only when it is given absolute and with a closing "/".
  std::error_code ec;
  if (!request.start_folder.empty() && std::filesystem::is_directory(request.start_folder, ec)) {
    auto absolute = std::filesystem::absolute(request.start_folder, ec);
    if (!ec) argv.push_back("--filename=" + (absolute / "").native());
  }
  return chosen_path(run_zenity(argv));
}

std::optional<std::filesystem::path> pick_file(const FilePickerRequest& request) {
  auto argv = zenity_command("--file-selection", request.title, request.owner);
  for (const auto& filter : request.filters) {
    std::string value = filter.name + " |";
    for (const auto& extension : filter.extensions) value += " *." + extension;
    argv.push_back("--file-filter=" + value);
  }
  if (request.filters.empty()) argv.emplace_back("--file-filter=All Files | *");
  return chosen_path(run_zenity(argv));
}

void end_dialog_processes() { detail::ChildRegistry::dialogs().end_all(); }

}  // namespace vantor::platform
