#include "vantor/app/save_settings.h"

#include <system_error>
#include <utility>

#include "vantor/app/app_state.h"
#include "vantor/app/settings_page.h"
#include "vantor/platform/shell.h"

namespace vantor::app {

bool load_change_asks_reload(std::uint32_t old_flags, std::uint32_t new_flags) noexcept {
  const bool kinds = ((old_flags ^ new_flags) & 0x1F) != 0;
  const bool raw_files = ((old_flags & 0x60) != 0) != ((new_flags & 0x60) != 0);
  const bool raw_only = ((old_flags ^ new_flags) & 0x40) != 0;
  return kinds || raw_files || raw_only;
}

ui::Task<Message> save_settings(std::optional<std::string>& custom_scale_text, AppState& state, Settings settings) {
  if (!state.reload_pending)
    state.reload_pending = load_change_asks_reload(state.settings.load_settings, settings.load_settings);
  state.settings = std::move(settings);
  // Written through a temporary file and a rename: a failed write keeps the previous file.
  (void)save_settings_file(settings_file_path(config_dir(), state.name), state.settings);
  if (state.settings.custom_scale)
    custom_scale_text = app::custom_scale_text(*state.settings.custom_scale);
  else
    custom_scale_text.reset();
  return ui::Task<Message>::done(Message{Message::Preview{PreviewMessage{PreviewMessage::SettingsChanged{}}}});
}

void open_in_shell(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows below
  const auto resolved = platform::final_path(folder);
  if (!resolved) return;
  // Only a folder is opened: a setting that names a file or a program never starts it.
  if (!std::filesystem::is_directory(*resolved, ec)) return;
  (void)platform::shell_open(*resolved);
}

}  // namespace vantor::app
