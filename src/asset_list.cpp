#include "asset_list.h"

#include <vantor/core/saturating_cast.h>
#include <vantor/core/unicode.h>
#include <vantor/threads/parallel.h>

namespace duskreaver {

namespace {

// Positions per run when names are lower-cased and searched.
constexpr std::size_t NAME_RUN = 4096;
constexpr std::size_t SEARCH_RUN = 2048;

// What the sort compares of one listed asset.
struct SortKey {
  AssetKind kind = AssetKind::RawFile;
  std::string_view name;
  std::uint32_t index = 0;  // in the map's order
};

}  // namespace

bool is_listed(AssetKind kind, std::uint32_t load_settings) noexcept {
  using vantor::app::LoadSettings;
  switch (kind) {
    case AssetKind::Model: return load_settings & LoadSettings::LOAD_MODELS;
    case AssetKind::Image: return load_settings & LoadSettings::LOAD_IMAGES;
    case AssetKind::Material: return load_settings & LoadSettings::LOAD_MATERIALS;
    case AssetKind::Animation: return load_settings & LoadSettings::LOAD_ANIMATIONS;
    case AssetKind::RawFile:
      return load_settings & (LoadSettings::LOAD_RAW_FILES | LoadSettings::RAW_FILES_ONLY);
  }
  return false;
}

vantor::app::SearchNumbers search_numbers(const Asset& asset) noexcept {
  using vantor::app::search_number;
  vantor::app::SearchNumbers n;
  n.bone_count = search_number(asset.bone_count());
  n.mesh_count = search_number(asset.mesh_count());
  n.frame_count = search_number(asset.frame_count());
  // Whole frames per second: truncated toward zero, NaN and negative rates give 0.
  n.frame_rate = search_number(vantor::saturating_cast<std::uint32_t>(asset.frame_rate()));
  n.width = search_number(asset.width());
  n.height = search_number(asset.height());
  return n;
}

AssetList AssetList::build(const AssetMap& map, std::uint32_t load_settings) {
  using namespace vantor::threads;
  const std::span<const Asset> assets = map.assets();
  const auto listed = parallel_filter(
      assets.size(), [&](std::size_t i) { return is_listed(assets[i].kind(), load_settings); });
  std::vector<SortKey> keys = parallel_map(listed.size(), [&](std::size_t k) {
    const Asset& a = assets[listed[k]];
    return SortKey{a.kind(), a.name(), static_cast<std::uint32_t>(listed[k])};
  });
  parallel_stable_sort(keys, [](const SortKey& a, const SortKey& b) {
    return asset_before(a.kind, a.name, b.kind, b.name);
  });

  AssetList list;
  const std::size_t n = keys.size();
  list.ids_ = parallel_map(n, [&](std::size_t p) { return assets[keys[p].index].id(); });
  list.numbers_ = parallel_map(n, [&](std::size_t p) { return search_numbers(assets[keys[p].index]); });

  // Lower-cased names: each run writes its own text, then the texts are joined in order.
  const std::size_t runs = (n + NAME_RUN - 1) / NAME_RUN;
  std::vector<std::string> run_texts(runs);
  list.name_starts_.assign(n + 1, 0);
  parallel_for(runs, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t r = first; r < last; ++r) {
      std::string& text = run_texts[r];
      for (std::size_t p = r * NAME_RUN; p < std::min(n, (r + 1) * NAME_RUN); ++p) {
        vantor::append_lower_case(text, keys[p].name);
        list.name_starts_[p + 1] = text.size();  // run-relative for now
      }
    }
  });
  std::size_t total = 0;
  for (const auto& text : run_texts) total += text.size();
  list.lower_names_.reserve(total);
  for (std::size_t r = 0; r < runs; ++r) {
    const std::uint64_t base = list.lower_names_.size();
    for (std::size_t p = r * NAME_RUN; p < std::min(n, (r + 1) * NAME_RUN); ++p) {
      list.name_starts_[p + 1] += base;
    }
    list.lower_names_ += run_texts[r];
    std::string().swap(run_texts[r]);
  }
  return list;
}

std::vector<std::uint64_t> filter_assets(const AssetList& list, const vantor::app::SearchTerm& term) {
  return vantor::threads::parallel_filter(
      list.size(),
      [&](std::size_t p) {
        return vantor::app::matches_numbers(term, list.numbers(p)) &&
               vantor::app::matches_name(term, list.lower_name(p));
      },
      SEARCH_RUN);
}

}  // namespace duskreaver
