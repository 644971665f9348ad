#pragma once
// XXH3-64, the hash of asset keys and of generated names.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor {

// XXH3-64 of `size` bytes at `data` with `seed`.
std::uint64_t xxh3_64(const void* data, std::size_t size, std::uint64_t seed = 0) noexcept;

// XXH3-64 of the bytes of `text` with `seed`.
inline std::uint64_t xxh3_64(std::string_view text, std::uint64_t seed = 0) noexcept {
  return xxh3_64(text.data(), text.size(), seed);
}

}  // namespace vantor
