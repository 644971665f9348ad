#include "vantor/core/pending_writes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>

namespace vantor {
namespace {

// The process's one registry; never destroyed, so writers still running while the process ends
// can use it.
struct Registry {
  std::shared_mutex gate;  // shared: a creation or rename; exclusive: the end
  // Set before the end waits for the gate: holders that come later give up at once, so a
  // stream of new writes cannot keep the end waiting.
  std::atomic<bool> ended{false};
  std::mutex paths_mutex;
  std::unordered_set<std::string> paths;
};

Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

}  // namespace

WriteGate::WriteGate() : lock_(registry().gate) {}

bool WriteGate::open() const noexcept { return !registry().ended.load(std::memory_order_acquire); }

void WriteGate::track(const std::filesystem::path& path) {
  Registry& r = registry();
  std::lock_guard lock(r.paths_mutex);
  r.paths.insert(path.native());
}

void untrack_pending(const std::filesystem::path& path) noexcept {
  Registry& r = registry();
  std::lock_guard lock(r.paths_mutex);
  r.paths.erase(path.native());
}

void end_pending_writes() noexcept {
  Registry& r = registry();
  r.ended.store(true, std::memory_order_release);
  std::unique_lock gate(r.gate);
  std::lock_guard lock(r.paths_mutex);
  for (const std::string& path : r.paths) {
    std::error_code ignored;  // already gone, or refused: nothing more can be done at the end
    std::filesystem::remove_all(path, ignored);
  }
  r.paths.clear();
}

}  // namespace vantor
