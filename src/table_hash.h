#pragma once
// The hash of the game layer's lookup tables (asset database, asset map): XXH3-64 with a seed
// drawn at random once per process, so keys chosen by a damaged or hostile file cannot be made
// to pile up in one place of a table.

#include <cstddef>
#include <cstdint>

namespace duskreaver {

// The seeded hash of `size` bytes at `data`.
std::uint64_t table_hash(const void* data, std::size_t size) noexcept;

}  // namespace duskreaver
