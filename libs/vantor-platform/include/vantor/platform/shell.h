#pragma once
// Opening folders, files and links with the user's preferred program, and resolving a path to
// the final form the file system knows it by.
//
// Linux: `xdg-open` (found on PATH) is started with the target as its one argument, never
// through a shell; it runs in a session of its own, is not waited for and is reaped when it
// ends. A target beginning with "-" is passed as "./" + target, so it is never read as an option.
// Win32: ShellExecuteW with the default verb and SW_SHOWNORMAL, no owner window.

#include <filesystem>
#include <string_view>

#include "vantor/core/error.h"

namespace vantor::platform {

// Opens a folder or file. Fails with InvalidArgument for an empty path, with Unavailable when
// the opener cannot be started (no xdg-open), with Io when the system refuses; what the opener
// does afterwards is not reported.
Result<void> shell_open(const std::filesystem::path& target);

// Opens a link (such as "https://...") in the user's browser; failures as for `shell_open`.
Result<void> shell_open_link(std::string_view url);

// The absolute path that the file system resolves `path` to, links followed (Win32: the
// verbatim form that GetFinalPathNameByHandleW gives). Fails with Io when it does not exist or
// cannot be resolved.
Result<std::filesystem::path> final_path(const std::filesystem::path& path);

}  // namespace vantor::platform
