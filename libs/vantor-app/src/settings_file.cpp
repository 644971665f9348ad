// The settings file on disk, the configuration folder and the default export folder.

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "vantor/app/settings.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/core/unicode.h"
#include "vantor/platform/folders.h"

namespace vantor::app {

namespace fs = std::filesystem;

fs::path config_dir_under(const std::optional<fs::path>& roaming) {
  if (!roaming) return fs::path("./");
  return *roaming / "Marrowgate" / "Toolhaven" / "config";
}

fs::path compute_config_dir() {
  auto roaming = platform::roaming_app_data_dir();
  return config_dir_under(roaming ? std::optional<fs::path>(std::move(*roaming)) : std::nullopt);
}

const fs::path& config_dir() {
  static const fs::path dir = compute_config_dir();
  return dir;
}

fs::path output_directory_beside(const std::optional<fs::path>& executable) {
  fs::path folder = executable && executable->has_parent_path() ? executable->parent_path() : fs::path("./");
  return folder / "exported_files";
}

const fs::path& default_output_directory() {
  static const fs::path dir = [] {
    auto executable = platform::executable_path();
    return output_directory_beside(executable ? std::optional<fs::path>(std::move(*executable)) : std::nullopt);
  }();
  return dir;
}

fs::path settings_file_path(const fs::path& folder, std::string_view app_name) {
  return folder / (to_lower_case(app_name) + ".dat");
}

std::optional<Settings> read_settings_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // unreadable (also a folder)
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return settings_from_json(text);
}

Result<void> save_settings_file(const fs::path& path, const Settings& settings) {
  const std::string text = settings_to_json(settings);
  if (path.has_parent_path()) {
    std::error_code ignored;  // a folder that cannot be made fails the write below
    fs::create_directories(path.parent_path(), ignored);
  }
  return write_file_replacing(path, text);
}

}  // namespace vantor::app
