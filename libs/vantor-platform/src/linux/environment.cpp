/*
 * Sets an environment variable on Linux: the shared name and value checks run first, then setenv
 * replaces any value already set.
 */
#include "vantor/platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "environment_name.h"

namespace vantor::platform {

Result<void> set_environment_variable(std::string_view name, std::string_view value) {
  if (auto ok = detail::check_environment_entry(name, value); !ok) return ok;
  std::string n(name), v(value);
  if (::setenv(n.c_str(), v.c_str(), 1) != 0) return fail_io(errno, n);
  return {};
}

}  // namespace vantor::platform
