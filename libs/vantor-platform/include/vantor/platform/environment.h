#pragma once
// The process's environment variables.
//
// Limits: changing the environment is not safe while another thread reads it (getenv), so set
// variables at start-up, before threads that read the environment run.

#include <string_view>

#include "vantor/core/error.h"

namespace vantor::platform {

// Sets `name` to `value` in the process's environment (replacing an earlier value). Fails with
// InvalidArgument for an empty name or one holding '=' or a NUL, with Io when the system
// refuses.
Result<void> set_environment_variable(std::string_view name, std::string_view value);

}  // namespace vantor::platform
