#pragma once
// Fatal errors: the program ends at once and silently (no console output, no dialog).

namespace vantor::app {

// Ends the process abnormally. `reason` is kept where a debugger or a core dump shows it.
[[noreturn]] void fatal_error(const char* reason) noexcept;

}  // namespace vantor::app
