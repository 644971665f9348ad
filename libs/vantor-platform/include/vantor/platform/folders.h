#pragma once
// Folders the operating system names: the user's roaming application-data folder and the
// running executable's own path.
//
// Linux: the roaming folder is XDG_CONFIG_HOME when it is set to an absolute path, else
// $HOME/.config (HOME must be absolute too); the executable's path is read from /proc/self/exe.
// Win32: the known folders through SHGetKnownFolderPath, the executable through
// GetModuleFileNameW. The environment is read at each call: callers that need one value for
// the process's life keep the first answer.

#include <filesystem>

#include "vantor/core/error.h"

namespace vantor::platform {

// The user's roaming application-data folder (it need not exist yet). Fails with Unavailable
// when the system names none (Linux: neither XDG_CONFIG_HOME nor HOME is an absolute path;
// Win32: the local or the roaming known-folder lookup failed).
Result<std::filesystem::path> roaming_app_data_dir();

// The absolute path of the running executable. Fails with Io when the system cannot tell it.
Result<std::filesystem::path> executable_path();

}  // namespace vantor::platform
