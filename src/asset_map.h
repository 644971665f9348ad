#pragma once
// The asset map of a loaded game: every classified asset by its AssetId.
//
// Records live in one array in the order they were first stored (a replaced record keeps its
// place); an open-addressing table of 32-bit positions finds them by id. The table's hash is
// seeded once per process at random, so ids chosen by a damaged or hostile game cannot pile up
// in one place of the table.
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
  AssetMap();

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
  std::vector<std::uint32_t> slots_;  // positions in assets_, EMPTY where free
  std::uint64_t seed_;
};

}  // namespace duskreaver
