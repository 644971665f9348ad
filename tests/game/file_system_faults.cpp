// Replaces link() and rename() of the C library for the whole test program, so that tests reach
// what staged exports do where no hard link can be made or a file cannot be renamed back. Each
// forwards to the next definition (the C library's, or a sanitizer's) unless the one live
// `FileSystemFaults` matches the call. The executable exports both, because libstdc++ refers to
// them, so libstdc++'s calls (std::filesystem::create_hard_link, rename) bind here first.

#include "file_system_faults.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace duskreaver::testing {
namespace {

struct Faults {
  std::string link_prefix;  // empty: links are made
  std::string return_target;
  std::optional<std::pair<dev_t, ino_t>> return_file;  // the file that cannot come back
};

// Guards `live` and the counts: a call on another thread never sees faults that are being
// destroyed. All are constant-initialised and trivially destructible, so calls before main and
// during exit are safe.
std::mutex live_mutex;
const Faults* live = nullptr;
int refused_link_count = 0;
int refused_return_count = 0;

template <typename Function>
Function next_definition(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) {
    std::fputs("file_system_faults: no next definition\n", stderr);
    std::abort();
  }
  return reinterpret_cast<Function>(found);
}

std::optional<std::pair<dev_t, ino_t>> identity(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

bool refuses_link(const char* from) {
  std::lock_guard lock(live_mutex);
  const bool refused =
      live != nullptr && !live->link_prefix.empty() && std::string_view(from).starts_with(live->link_prefix);
  if (refused) ++refused_link_count;
  return refused;
}

bool refuses_rename(const char* from, const char* to) {
  std::optional<std::pair<dev_t, ino_t>> refused;
  {
    std::lock_guard lock(live_mutex);
    if (live == nullptr || !live->return_file || live->return_target != to) return false;
    refused = live->return_file;
  }
  if (identity(from) != refused) return false;
  std::lock_guard lock(live_mutex);
  ++refused_return_count;
  return true;
}

}  // namespace

FileSystemFaults::FileSystemFaults(const std::filesystem::path& folder, bool refuse_links,
                                   const std::filesystem::path& unreturnable) {
  auto faults = std::make_unique<const Faults>(Faults{
      refuse_links ? (folder / "").string() : std::string(), unreturnable.string(),
      unreturnable.empty() ? std::nullopt : identity(unreturnable.c_str())});
  if (!unreturnable.empty() && !faults->return_file) {
    throw std::runtime_error("no file at " + unreturnable.string());
  }
  std::lock_guard lock(live_mutex);
  if (live != nullptr) throw std::logic_error("one FileSystemFaults at a time");
  live = faults.release();
  refused_link_count = 0;
  refused_return_count = 0;
}

int FileSystemFaults::refused_links() const {
  std::lock_guard lock(live_mutex);
  return refused_link_count;
}

int FileSystemFaults::refused_returns() const {
  std::lock_guard lock(live_mutex);
  return refused_return_count;
}

FileSystemFaults::~FileSystemFaults() {
  std::unique_ptr<const Faults> ended;
  std::lock_guard lock(live_mutex);
  ended.reset(live);
  live = nullptr;
}

}  // namespace duskreaver::testing

extern "C" int link(const char* from, const char* to) noexcept {
  static const auto next = duskreaver::testing::next_definition<int (*)(const char*, const char*)>("link");
  if (duskreaver::testing::refuses_link(from)) {
    errno = EPERM;
    return -1;
  }
  return next(from, to);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto next = duskreaver::testing::next_definition<int (*)(const char*, const char*)>("rename");
  if (duskreaver::testing::refuses_rename(from, to)) {
    errno = EIO;
    return -1;
  }
  return next(from, to);
}
