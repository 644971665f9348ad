#include "vantor/app/fatal_error.h"

#include <atomic>
#include <cstdlib>

namespace vantor::app {

namespace {
// The last fatal reason, for a debugger or a core dump.
std::atomic<const char*> last_fatal_reason{nullptr};
}  // namespace

void fatal_error(const char* reason) noexcept {
  last_fatal_reason.store(reason);
  std::abort();
}

}  // namespace vantor::app
