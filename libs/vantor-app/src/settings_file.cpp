// The settings file on disk, the configuration folder and the default export folder.

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// The whole text of the regular file at `path`, at most `limit` bytes; none otherwise. The kind
// and size are those of the file opened, not of a name looked up before.
std::optional<std::string> read_regular_file(const fs::path& path, std::uint64_t limit) {
  // Not blocking: opening a FIFO without a writer (or a device) must not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) return std::nullopt;
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) return std::nullopt;  // it grew past the limit while being read
  }
  return text;
}

// The most symbolic links followed from the settings file's path (the system's own limit).
constexpr int MAX_LINKS = 40;

// `path`, or the file its chain of symbolic links finally names (which need not exist).
Result<fs::path> follow_links(const fs::path& path) {
  fs::path p = path;
  for (int links = 0; links <= MAX_LINKS; ++links) {
    std::error_code ec;
    if (fs::symlink_status(p, ec).type() != fs::file_type::symlink) return p;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return fail_io(ec.value(), p.string());
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return fail_io(ELOOP, path.string());
}

}  // namespace

std::optional<Settings> read_settings_file(const fs::path& path) {
  const auto text = read_regular_file(path, SETTINGS_FILE_LIMIT);
  if (!text) return std::nullopt;
  return settings_from_json(*text);
}

Result<void> save_settings_file(const fs::path& path, const Settings& settings) {
  const std::string text = settings_to_json(settings);
  if (path.has_parent_path()) {
    std::error_code ignored;  // a folder that cannot be made fails the write below
    fs::create_directories(path.parent_path(), ignored);
  }
  // A linked settings file (as dotfile managers make) keeps its link: the file it names is
  // replaced, through a temporary beside that file.
  const auto target = follow_links(path);
  if (!target) return std::unexpected(target.error());
  // The new file keeps the old one's permission bits (a private file stays private) and, where the
  // process may give them, its owner and group (a save run as root leaves a user's file the user's,
  // readable at their next start). A file its owner may not write is left alone, as a plain write
  // would leave it; checked here from the bits, since root may write any file.
  std::optional<fs::perms> permissions;
  std::optional<FileOwner> owner;
  struct stat st {};  // no file (or none that can be looked at): made new, as a plain write would
  if (::stat(target->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if ((st.st_mode & S_IWUSR) == 0) return fail_io(EACCES, target->string());
    permissions = static_cast<fs::perms>(st.st_mode) & fs::perms::all;
    owner = FileOwner{st.st_uid, st.st_gid};
  }
  return write_file_replacing(*target, text, ReplaceSync::Sync, permissions, owner);
}

}  // namespace vantor::app
