#pragma once
// Fatal errors: the program ends at once and silently (no console output, no dialog).
//
// `install_fatal_error_handler` makes every other fatal error of the process silent too: an
// exception that no code catches, on any thread, ends the program like `fatal_error` instead of
// through the runtime's default handler, which prints the exception first.

namespace vantor::app {

// Ends the process abnormally. `reason` is kept where a debugger or a core dump shows it.
[[noreturn]] void fatal_error(const char* reason) noexcept;

// Installs the process-wide handler of uncaught exceptions that reports nothing. It stays for
// the process's life; installing it again changes nothing.
void install_fatal_error_handler() noexcept;

}  // namespace vantor::app
