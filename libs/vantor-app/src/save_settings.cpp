#include "vantor/app/save_settings.h"

#include <system_error>

#include "vantor/platform/shell.h"

namespace vantor::app {

bool load_change_asks_reload(std::uint32_t old_flags, std::uint32_t new_flags) noexcept {
  const bool kinds = ((old_flags ^ new_flags) & 0x1F) != 0;
  const bool raw_files = ((old_flags & 0x60) != 0) != ((new_flags & 0x60) != 0);
  const bool raw_only = ((old_flags ^ new_flags) & 0x40) != 0;
  return kinds || raw_files || raw_only;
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
