/*
 * Sets a variable in this process's environment through SetEnvironmentVariableW once the shared
 * name and value check passes.
 */
#include "vantor/platform/environment.h"

#include <string>

#include <windows.h>

#include "environment_name.h"
#include "vantor/platform/wide_string.h"
#include "win32/wide.h"

namespace vantor::platform {

Result<void> set_environment_variable(std::string_view name, std::string_view value) {
  // The check's failure is returned unchanged.
  if (auto ok = detail::check_environment_entry(name, value); !ok) return ok;
  auto wide_name = to_wide_string(name);
  auto wide_value = to_wide_string(value);
  if (!SetEnvironmentVariableW(detail::wide(wide_name), detail::wide(wide_value)))
    return fail(ErrorKind::Io, GetLastError(), std::string(name));
  return {};
}

}  // namespace vantor::platform
