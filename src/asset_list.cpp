#include "asset_list.h"

#include <string.h>
#include <vantor/core/saturating_cast.h>
#include <vantor/core/unicode.h>
#include <vantor/threads/parallel.h>

#include <algorithm>

namespace duskreaver {

namespace {

// Positions per run when names are lower-cased and searched.
constexpr std::size_t NAME_RUN = 4096;
constexpr std::size_t SEARCH_RUN = 2048;

// What the sort compares of one listed asset: the kind's place, the first sixteen bytes of the
// name as two big-endian numbers (names hold no NUL, so zero padding keeps their order), then
// the whole name. Most comparisons end before the name's bytes are fetched.
struct SortKey {
  std::uint64_t prefix[2] = {0, 0};
  std::string_view name;
  std::uint32_t index = 0;  // in the map's order
  std::uint8_t kind = 0;
};

SortKey sort_key(const Asset& asset, std::uint32_t index) {
  SortKey key;
  key.kind = kind_order(asset.kind());
  key.name = asset.name();
  key.index = index;
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint64_t& part = key.prefix[i / 8];
    part <<= 8;
    if (i < key.name.size()) part |= static_cast<unsigned char>(key.name[i]);
  }
  return key;
}

// The table order of compare_assets.
bool key_before(const SortKey& a, const SortKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
  if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
  return a.name < b.name;
}

}  // namespace

bool is_listed(AssetKind kind, std::uint32_t load_settings) noexcept {
  using vantor::app::LoadSettings;
  switch (kind) {
    case AssetKind::Model:
      return load_settings & LoadSettings::LOAD_MODELS;
    case AssetKind::Image:
      return load_settings & LoadSettings::LOAD_IMAGES;
    case AssetKind::Material:
      return load_settings & LoadSettings::LOAD_MATERIALS;
    case AssetKind::Animation:
      return load_settings & LoadSettings::LOAD_ANIMATIONS;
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
    return sort_key(assets[listed[k]], static_cast<std::uint32_t>(listed[k]));
  });
  parallel_stable_sort(keys, key_before);

  AssetList list;
  const std::size_t n = keys.size();
  list.ids_ = parallel_map(n, [&](std::size_t p) { return assets[keys[p].index].id(); });
  list.numbers_ =
      parallel_map(n, [&](std::size_t p) { return search_numbers(assets[keys[p].index]); });

  // Lower-cased names: each run writes its own text, then the texts are joined in order.
  const std::size_t runs = (n + NAME_RUN - 1) / NAME_RUN;
  std::vector<std::string> run_texts(runs);
  list.name_starts_.assign(n + 1, 0);
  parallel_for(runs, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t r = first; r < last; ++r) {
      std::string& text = run_texts[r];
      for (std::size_t p = r * NAME_RUN; p < std::min(n, (r + 1) * NAME_RUN); ++p) {
        vantor::append_lower_case(text, keys[p].name);
        text.push_back('\0');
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

std::vector<std::uint64_t> filter_assets(const AssetList& list,
                                         const vantor::app::SearchTerm& term) {
  using vantor::app::NamePattern;
  const auto matches = [&](std::size_t p) {
    return vantor::app::matches_numbers(term, list.numbers(p)) &&
           vantor::app::matches_name(term, list.lower_name(p));
  };
  // The first include pattern leads: one scan of the joined names finds the candidates, and
  // only those are tested whole. A pattern with a NUL could match across names: no shortcut.
  const NamePattern* lead = nullptr;
  for (const NamePattern& p : term.patterns) {
    if (p.kind == NamePattern::Kind::Empty) break;
    if (p.kind == NamePattern::Kind::Include && p.text.find('\0') == std::string::npos) {
      lead = &p;
      break;
    }
  }
  if (lead == nullptr) return vantor::threads::parallel_filter(list.size(), matches, SEARCH_RUN);

  const std::string& needle = lead->text;
  const char* names = list.lower_names_.data();
  const std::uint64_t* starts = list.name_starts_.data();
  return vantor::threads::parallel_collect<std::uint64_t>(
      list.size(), SEARCH_RUN,
      [&](std::size_t begin, std::size_t end, std::vector<std::uint64_t>& out) {
        std::uint64_t from = starts[begin];
        const std::uint64_t stop = starts[end];
        while (from < stop) {
          const void* hit = memmem(names + from, stop - from, needle.data(), needle.size());
          if (hit == nullptr) break;
          const auto at = static_cast<std::uint64_t>(static_cast<const char*>(hit) - names);
          // The name holding the hit: the last that starts at or before it.
          const std::size_t p = static_cast<std::size_t>(
                                    std::upper_bound(starts + begin, starts + end, at) - starts) -
                                1;
          if (matches(p)) out.push_back(p);
          from = starts[p + 1];
        }
      });
}

}  // namespace duskreaver
