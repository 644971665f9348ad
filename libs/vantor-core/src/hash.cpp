/*
 * Forwards byte hashing to the xxHash library's seeded 64-bit XXH3 function.
 */
#include "vantor/core/hash.h"

#include <xxhash.h>

namespace vantor {

std::uint64_t xxh3_64(const void* data, std::size_t size, std::uint64_t seed) noexcept {
  return XXH3_64bits_withSeed(data, size, seed);
}

}  // namespace vantor
