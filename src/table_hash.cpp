/*
 * Hashes byte ranges with XXH3-64 under one seed per process, drawn from std::random_device on
 * first use and reused by every call.
 */
#include "table_hash.h"

#include <vantor/core/hash.h>

#include <random>

namespace duskreaver {

namespace {

std::uint64_t process_seed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return seed;
}

}  // namespace

std::uint64_t table_hash(const void* data, std::size_t size) noexcept {
  return vantor::xxh3_64(data, size, process_seed());
}

}  // namespace duskreaver
