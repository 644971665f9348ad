#pragma once
// The checks both implementations of set_environment_variable make before calling the system.

#include <string_view>

#include "vantor/core/error.h"

namespace vantor::platform::detail {

// Ok when `name` can name a variable and `value` can be stored (no NUL in either, no '=' in
// the name, a name not empty).
inline Result<void> check_environment_entry(std::string_view name, std::string_view value) {
  if (name.empty()) return fail(ErrorKind::InvalidArgument, 0, "environment variable name");
  if (auto at = name.find_first_of(std::string_view("=\0", 2)); at != std::string_view::npos)
    return fail(ErrorKind::InvalidArgument, at, std::string(name));
  if (auto at = value.find('\0'); at != std::string_view::npos) return fail(ErrorKind::InvalidArgument, at, std::string(name));
  return {};
}

}  // namespace vantor::platform::detail
