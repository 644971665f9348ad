#pragma once
// Byte buffers for bulk data (member files, decoded blocks): large buffers are mapped straight
// from the system in 2 MiB-aligned runs and asked to be backed by transparent huge pages, so a
// fresh 64 MiB buffer costs 32 page faults instead of 16384; and growing a buffer never zeroes
// the new bytes, because the reader or decoder that asked for them overwrites them anyway.
//
// Limits: buffers below BULK_MAPPING_THRESHOLD bytes come from the ordinary heap. Huge pages
// are a request (madvise); where the system does not offer them the buffer still works with
// ordinary pages. `resize` leaves new bytes indeterminate: use `zeroed_bulk` (or fill them)
// where bytes must read as zero. An allocation failure throws std::bad_alloc, as std::vector's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantor {

// Buffers of this many bytes and more are mapped (and aligned) for huge pages.
inline constexpr std::size_t BULK_MAPPING_THRESHOLD = std::size_t{2} << 20;

namespace detail {
// Maps `bytes` (at least BULK_MAPPING_THRESHOLD) of fresh, zero pages aligned to 2 MiB and asks
// for huge pages; nullptr when the system refuses.
void* map_bulk(std::size_t bytes) noexcept;
// Releases what `map_bulk(bytes)` returned.
void unmap_bulk(void* pointer, std::size_t bytes) noexcept;
}  // namespace detail

// A std::vector allocator: mapped storage from BULK_MAPPING_THRESHOLD bytes on, heap storage
// below; elements constructed without arguments are default-initialised (bytes left as they are).
template <class T>
class BulkAllocator {
 public:
  using value_type = T;

  BulkAllocator() noexcept = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= BULK_MAPPING_THRESHOLD) {
      void* p = detail::map_bulk(bytes);
      if (p == nullptr) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= BULK_MAPPING_THRESHOLD) {
      detail::unmap_bulk(p, bytes);
    } else {
      ::operator delete(p, std::align_val_t{alignof(T)});
    }
  }

  // Value-less construction default-initialises: `resize` does not zero new bytes.
  template <class U>
  void construct(U* p) noexcept(noexcept(::new(static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  friend bool operator==(const BulkAllocator&, const BulkAllocator<U>&) noexcept {
    return true;
  }
};

// The bytes of a member file or a decoded block.
using BulkBytes = std::vector<std::uint8_t, BulkAllocator<std::uint8_t>>;

// `n` bytes that the caller overwrites completely before reading any of them.
BulkBytes uninitialized_bulk(std::size_t n);

// `n` zero bytes; freshly mapped storage is already zero and is not written again.
BulkBytes zeroed_bulk(std::size_t n);

// Compares bulk bytes with bytes held in any other vector of bytes, element by element.
template <class A>
  requires(!std::is_same_v<A, BulkAllocator<std::uint8_t>>)
bool operator==(const BulkBytes& a, const std::vector<std::uint8_t, A>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace vantor
