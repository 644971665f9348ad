/*
 * Opens a file or link on Linux by handing it to xdg-open as one argument, in a session of its
 * own, and reaps that process on a background thread. final_path resolves a path with realpath.
 */
#include "vantor/platform/shell.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "linux/process.h"

namespace vantor::platform {

namespace {

Result<void> start_opener(std::string target) {
  if (target.empty()) return fail(ErrorKind::InvalidArgument, 0, "empty target");
  // Keeps xdg-open from reading the target as an option: "-x" becomes "./-x".
  if (target.front() == '-') target.insert(0, "./");
  auto child = detail::spawn({"xdg-open", std::move(target)}, {.new_session = true});
  if (!child) return std::unexpected(child.error());
  // The opener is not waited for here, only reaped once it ends.
  detail::reap_in_background(child->pid);
  return {};
}

}  // namespace

Result<void> shell_open(const std::filesystem::path& target) { return start_opener(target.native()); }

Result<void> shell_open_link(std::string_view url) { return start_opener(std::string(url)); }

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  if (path.empty()) return fail_io(ENOENT, "");
  // Called with a null buffer, realpath allocates the result, and unique_ptr frees it with
  // std::free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail_io(errno, path.string());
  return std::filesystem::path(resolved.get());
}

}  // namespace vantor::platform
