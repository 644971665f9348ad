#include "vantor/app/fatal_error.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace vantor::app {

namespace {
// The last fatal reason, for a debugger or a core dump.
std::atomic<const char*> last_fatal_reason{nullptr};

[[noreturn]] void silent_terminate() noexcept { fatal_error("uncaught exception"); }
}  // namespace

void fatal_error(const char* reason) noexcept {
  last_fatal_reason.store(reason);
  std::abort();
}

void install_fatal_error_handler() noexcept { std::set_terminate(silent_terminate); }

}  // namespace vantor::app
