#pragma once
// The listed assets of a loaded game in table order, with what a search reads of each: the
// lower-cased names in one text, each followed by a NUL (names hold none), and the numbers of
// the Info column as 16-bit values. Built once per load, so a search on every keystroke only
// scans bytes and compares numbers.

#include <vantor/app/search.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset.h"
#include "asset_map.h"

namespace duskreaver {

// The positions in the id list of the current search's matches, ascending; none while no
// search is applied.
using SearchResults = std::optional<std::vector<std::uint64_t>>;

// Whether the load settings (`Settings::load_settings`) list assets of `kind` in the table:
// models bit 0, images bit 1, materials bit 2, animations bit 3, raw files bit 5 or bit 6.
bool is_listed(AssetKind kind, std::uint32_t load_settings) noexcept;

// The numbers of `asset` that a search tests.
vantor::app::SearchNumbers search_numbers(const Asset& asset) noexcept;

class AssetList {
 public:
  AssetList() = default;

  // The assets of `map` that `load_settings` lists, sorted into table order by a stable sort:
  // assets that compare equal keep the map's order. Runs on the worker pool.
  static AssetList build(const AssetMap& map, std::uint32_t load_settings);

  std::size_t size() const noexcept { return ids_.size(); }
  bool empty() const noexcept { return ids_.empty(); }
  std::span<const AssetId> ids() const noexcept { return ids_; }
  AssetId operator[](std::size_t position) const noexcept { return ids_[position]; }

  // The lower-cased name and the search numbers of the asset at `position`.
  std::string_view lower_name(std::size_t position) const noexcept {
    return std::string_view(lower_names_)
        .substr(name_starts_[position], name_starts_[position + 1] - name_starts_[position] - 1);
  }
  const vantor::app::SearchNumbers& numbers(std::size_t position) const noexcept {
    return numbers_[position];
  }

 private:
  friend std::vector<std::uint64_t> filter_assets(const AssetList&, const vantor::app::SearchTerm&);

  std::vector<AssetId> ids_;
  std::string lower_names_;                 // "name\0name\0..."
  std::vector<std::uint64_t> name_starts_;  // size() + 1 offsets into lower_names_
  std::vector<vantor::app::SearchNumbers> numbers_;
};

// The positions in `list` (ascending) of the assets that `term` matches, tested in parallel on
// the worker pool.
std::vector<std::uint64_t> filter_assets(const AssetList& list,
                                         const vantor::app::SearchTerm& term);

}  // namespace duskreaver
