#include "vantor/core/bulk_buffer.h"

#include <cstring>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace vantor {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1); }

}  // namespace

namespace detail {

#if defined(__unix__)

void* map_bulk(std::size_t bytes) noexcept {
  const std::size_t length = mapped_length(bytes);
  if (length < bytes || length > std::size_t(-1) - HUGE_PAGE) return nullptr;
  // Map one huge page more than needed and cut the run down to a 2 MiB-aligned one, so every
  // huge page of the buffer can be backed by one.
  void* raw = ::mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~std::uintptr_t{HUGE_PAGE - 1};
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + length + HUGE_PAGE;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
#if defined(MADV_HUGEPAGE)
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a request; may be refused
#endif
  return reinterpret_cast<void*>(aligned);
}

void unmap_bulk(void* pointer, std::size_t bytes) noexcept {
  if (pointer != nullptr) ::munmap(pointer, mapped_length(bytes));
}

#else

void* map_bulk(std::size_t bytes) noexcept {
  return ::operator new(bytes, std::align_val_t{HUGE_PAGE}, std::nothrow);
}

void unmap_bulk(void* pointer, std::size_t) noexcept {
  ::operator delete(pointer, std::align_val_t{HUGE_PAGE});
}

#endif

}  // namespace detail

BulkBytes uninitialized_bulk(std::size_t n) {
  BulkBytes out;
  out.reserve(n);
  out.resize(n);
  return out;
}

BulkBytes zeroed_bulk(std::size_t n) {
  BulkBytes out;
  out.reserve(n);
  out.resize(n);
#if defined(__unix__)
  const bool fresh_pages = out.capacity() >= BULK_MAPPING_THRESHOLD;  // mapped just now: zero
#else
  const bool fresh_pages = false;
#endif
  if (n > 0 && !fresh_pages) std::memset(out.data(), 0, n);
  return out;
}

}  // namespace vantor
