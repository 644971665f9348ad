#pragma once
// The asset map of a loaded game: every classified asset by its AssetId.
//
// Records live in one array in the order they were first stored (a replaced record keeps its
// place); an open-addressing table finds them by id, hashed with the process's random seed
// (table_hash.h). A slot keeps a record's position and 32 bits of its id's hash, so a lookup
// touches a record only when those match.
//
// Limits: at most 2^32 - 2 assets. Pointers to records stay valid until the next insert or
// clear; readers hold the map's read lock, and only the load writes.

#include <cstdint>
#include <span>
#include <vector>

#include "asset.h"

namespace duskreaver {

class AssetMap {
 public:
  // The asset stored under `id`, or null.
  const Asset* find(AssetId id) const noexcept;

  // Stores each asset under its id, in order; an asset already stored under the same id is
  // replaced (and dropped) in its place.
  void insert(std::vector<Asset> assets);

  // Removes every asset.
  void clear() noexcept;

  std::size_t size() const noexcept { return assets_.size(); }
  bool empty() const noexcept { return assets_.empty(); }

  // Every stored asset, in the map's order (first stored first).
  std::span<const Asset> assets() const noexcept { return assets_; }

 private:
  std::size_t slot_of(AssetId id) const noexcept;
  void grow(std::size_t capacity);

  std::vector<Asset> assets_;
  // Per slot: the hash's upper half << 32 | position + 1; 0 where free.
  std::vector<std::uint64_t> slots_;
};

}  // namespace duskreaver
