/*
 * Stores assets in insertion order behind a linear-probing index. Each 64-bit slot holds the upper
 * half of the id's hash and the asset's position plus one, and zero marks a free slot. Lookups
 * compare the stored hash bits before fetching an asset. insert grows the index first so the load
 * stays at most 3/4, then appends new ids or replaces existing ones in place; grow rebuilds every
 * slot from assets_.
 */
#include "asset_map.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "table_hash.h"

namespace duskreaver {

namespace {

// This cap keeps position plus one inside the low 32 bits and nonzero.
constexpr std::size_t MAX_ASSETS = 0xFFFFFFFEu;

std::uint64_t hash_of(AssetId id) noexcept { return table_hash(&id, sizeof id); }

std::uint64_t slot_value(std::uint64_t hash, std::size_t position) noexcept {
  // Example: hash 0xAABBCCDD11223344 at position 2 gives 0xAABBCCDD00000003.
  return (hash & 0xFFFFFFFF00000000ull) | (position + 1);
}

std::size_t position_of(std::uint64_t slot) noexcept {
  return static_cast<std::size_t>((slot & 0xFFFFFFFFu) - 1);
}

}  // namespace

std::size_t AssetMap::slot_of(AssetId id) const noexcept {
  const std::uint64_t hash = hash_of(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (;; slot = (slot + 1) & mask) {
    const std::uint64_t s = slots_[slot];
    if (s == 0) return slot;
    // Comparing the stored upper hash bits skips most mismatches without reading the asset.
    if ((s >> 32) == (hash >> 32) && assets_[position_of(s)].id() == id) return slot;
  }
}

const Asset* AssetMap::find(AssetId id) const noexcept {
  // An empty map has no slots to probe.
  if (slots_.empty()) return nullptr;
  const std::uint64_t s = slots_[slot_of(id)];
  return s == 0 ? nullptr : &assets_[position_of(s)];
}

void AssetMap::grow(std::size_t capacity) {
  slots_.assign(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    const std::uint64_t hash = hash_of(assets_[i].id());
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;  // ids are unique here
    slots_[slot] = slot_value(hash, i);
  }
}

void AssetMap::insert(std::vector<Asset> assets) {
  // The check is written as a subtraction so the sum cannot overflow.
  if (assets.size() > MAX_ASSETS - assets_.size()) throw std::length_error("too many assets");
  // Room for every new asset at a load of at most 3/4.
  const std::size_t most = assets_.size() + assets.size();
  if (most > slots_.size() / 4 * 3)
    grow(std::bit_ceil(std::max<std::size_t>(16, most + most / 3 + 1)));
  // Capacity at least doubles, so repeated inserts do not reallocate every time.
  if (most > assets_.capacity()) assets_.reserve(std::max(most, 2 * assets_.capacity()));
  for (Asset& asset : assets) {
    const std::size_t slot = slot_of(asset.id());
    if (slots_[slot] == 0) {
      slots_[slot] = slot_value(hash_of(asset.id()), assets_.size());
      assets_.push_back(std::move(asset));
    } else {
      // An existing id keeps its position and its slot, since the hash is unchanged; only the
      // asset is replaced.
      assets_[position_of(slots_[slot])] = std::move(asset);
    }
  }
}

void AssetMap::clear() noexcept {
  // Swapping with empty vectors releases their storage.
  std::vector<Asset>().swap(assets_);
  std::vector<std::uint64_t>().swap(slots_);
}

}  // namespace duskreaver
