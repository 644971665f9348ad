#include "vantor/platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace vantor::platform {

namespace {

// The variable's value when it is set to an absolute path (the XDG rule: relative values are
// invalid and ignored), else nothing.
std::optional<std::filesystem::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

Result<std::filesystem::path> roaming_app_data_dir() {
  if (auto config = absolute_from_env("XDG_CONFIG_HOME")) return *config;
  if (auto home = absolute_from_env("HOME")) return *home / ".config";
  return fail(ErrorKind::Unavailable, 0, "XDG_CONFIG_HOME and HOME");
}

Result<std::filesystem::path> executable_path() {
  // readlink does not say whether it truncated: grow the buffer until the answer fits.
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return fail_io(errno, "/proc/self/exe");
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(std::move(buffer));
    }
    if (buffer.size() >= (std::size_t{1} << 20)) return fail(ErrorKind::TooLarge, buffer.size(), "/proc/self/exe");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vantor::platform
