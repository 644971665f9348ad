#include "asset_map.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <stdexcept>

namespace duskreaver {

namespace {

constexpr std::uint32_t EMPTY = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t MAX_ASSETS = EMPTY - 1;

// The process's seed for the table's hash, drawn once.
std::uint64_t process_seed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return seed;
}

// A 64-bit mixer (the finaliser of MurmurHash3): every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace

AssetMap::AssetMap() : seed_(process_seed()) {}

std::size_t AssetMap::slot_of(AssetId id) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(mix(id ^ seed_)) & mask;
  while (slots_[slot] != EMPTY && assets_[slots_[slot]].id() != id) slot = (slot + 1) & mask;
  return slot;
}

const Asset* AssetMap::find(AssetId id) const noexcept {
  if (slots_.empty()) return nullptr;
  const std::uint32_t at = slots_[slot_of(id)];
  return at == EMPTY ? nullptr : &assets_[at];
}

void AssetMap::grow(std::size_t capacity) {
  slots_.assign(capacity, EMPTY);
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    slots_[slot_of(assets_[i].id())] = static_cast<std::uint32_t>(i);
  }
}

void AssetMap::insert(std::vector<Asset> assets) {
  if (assets.size() > MAX_ASSETS - assets_.size()) throw std::length_error("too many assets");
  // Room for every new asset at a load of at most 3/4.
  const std::size_t most = assets_.size() + assets.size();
  if (most > slots_.size() / 4 * 3) grow(std::bit_ceil(std::max<std::size_t>(16, most + most / 3 + 1)));
  if (most > assets_.capacity()) assets_.reserve(std::max(most, 2 * assets_.capacity()));
  for (Asset& asset : assets) {
    const std::size_t slot = slot_of(asset.id());
    if (slots_[slot] == EMPTY) {
      slots_[slot] = static_cast<std::uint32_t>(assets_.size());
      assets_.push_back(std::move(asset));
    } else {
      assets_[slots_[slot]] = std::move(asset);
    }
  }
}

void AssetMap::clear() noexcept {
  std::vector<Asset>().swap(assets_);
  std::vector<std::uint32_t>().swap(slots_);
}

}  // namespace duskreaver
