#pragma once
// The search query language of the asset table: up to five comma-separated conditions, each a
// name pattern to include or exclude ("tree", "!lod") or a bound on one of the numbers the Info
// column shows ("width:>=1024", "framecount:<30", "duration:2m").
//
// Nothing in a query is an error: pieces that cannot be read are ignored. Keys and names match
// in any letter case (full Unicode lower-casing); names match as substrings.
//
// `submit_search` and `clear_search` apply the search box to the application state on the main
// thread: they hand the term to the asset manager (which filters on the worker pool while the
// caller waits), empty the selection, show the first rows again and scroll the table back up.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantor/ui/task.h"

namespace vantor::app {

struct AppState;
struct Message;

// A non-negative duration of whole seconds and nanoseconds (the seconds use all 64 bits).
struct SearchDuration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1000000000

  static constexpr SearchDuration from_millis(std::uint64_t ms) {
    return {ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1000000u};
  }
  static constexpr SearchDuration max() { return {~std::uint64_t{0}, 999999999u}; }
  friend constexpr auto operator<=>(const SearchDuration&, const SearchDuration&) = default;
};

// One name condition: the name must contain (Include) or must not contain (Exclude) `text`,
// which is lower case, trimmed and never empty. Empty ends the list of conditions.
struct NamePattern {
  enum class Kind : std::uint8_t { Empty, Include, Exclude };
  Kind kind = Kind::Empty;
  std::string text;

  static NamePattern include(std::string text) { return {Kind::Include, std::move(text)}; }
  static NamePattern exclude(std::string text) { return {Kind::Exclude, std::move(text)}; }
  friend bool operator==(const NamePattern&, const NamePattern&) = default;
};

inline constexpr std::size_t MAX_SEARCH_PIECES = 5;

// A parsed query. Bounds are inclusive; the defaults exclude nothing.
struct SearchTerm {
  std::array<NamePattern, MAX_SEARCH_PIECES> patterns;
  SearchDuration duration_min;
  SearchDuration duration_max = SearchDuration::max();
  std::uint16_t bone_count_min = 0, bone_count_max = 65535;
  std::uint16_t mesh_count_min = 0, mesh_count_max = 65535;
  std::uint16_t frame_count_min = 0, frame_count_max = 65535;
  std::uint16_t frame_rate_min = 0, frame_rate_max = 65535;
  std::uint16_t width_min = 0, width_max = 65535;
  std::uint16_t height_min = 0, height_max = 65535;
  std::uint16_t channels_min = 0, channels_max = 65535;

  friend bool operator==(const SearchTerm&, const SearchTerm&) = default;
};

// The numbers of one asset that a search tests, each already cut to 16 bits by the game (a value
// above 65535 counts as 0). Channels and duration are 0 for every asset.
struct SearchNumbers {
  std::uint16_t bone_count = 0;
  std::uint16_t mesh_count = 0;
  std::uint16_t frame_count = 0;
  std::uint16_t frame_rate = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend bool operator==(const SearchNumbers&, const SearchNumbers&) = default;
};

// A 32-bit number as a search sees it: itself up to 65535, else 0.
constexpr std::uint16_t search_number(std::uint32_t value) noexcept {
  return value > 65535 ? 0 : static_cast<std::uint16_t>(value);
}

// The term of a query `text` (a non-empty search box; an empty box clears the search instead).
// The whole text is lower-cased first, then cut at ',' into at most five pieces, the fifth
// taking the rest of the text.
SearchTerm parse_search_query(std::string_view text);

// Whether an asset with `numbers` passes the term's bounds (channels and duration count as 0).
bool matches_numbers(const SearchTerm& term, const SearchNumbers& numbers) noexcept;

// Whether `lower_name` (an asset's name, lower-cased) passes the term's name patterns.
bool matches_name(const SearchTerm& term, std::string_view lower_name) noexcept;

// Applies the search text: an empty text clears the search (as `clear_search`, which leaves the
// text empty); any other text becomes a term for the asset manager. Either way the selection is
// emptied, the row window becomes rows 0 .. min(shown, 50) and the task scrolls the table to the
// top.
ui::Task<Message> submit_search(std::string_view search_text, AppState& state);

// Empties the search text and removes the search, with the same selection, row window and scroll
// as `submit_search`.
ui::Task<Message> clear_search(std::string& search_text, AppState& state);

}  // namespace vantor::app
