#include "vantor/app/search.h"

#include <algorithm>
#include <optional>

#include "vantor/app/app_state.h"
#include "vantor/app/components/preview.h"
#include "vantor/app/message.h"

#include "vantor/core/decimal.h"
#include "vantor/core/unicode.h"

namespace vantor::app {

namespace {

// The bounds that a number condition changes.
struct Bounds {
  std::uint16_t* min;
  std::uint16_t* max;
};

struct NumberKey {
  std::string_view key;
  std::uint16_t SearchTerm::*min;
  std::uint16_t SearchTerm::*max;
};

constexpr NumberKey NUMBER_KEYS[] = {
    {"bonecount:", &SearchTerm::bone_count_min, &SearchTerm::bone_count_max},
    {"meshcount:", &SearchTerm::mesh_count_min, &SearchTerm::mesh_count_max},
    {"framecount:", &SearchTerm::frame_count_min, &SearchTerm::frame_count_max},
    {"framerate:", &SearchTerm::frame_rate_min, &SearchTerm::frame_rate_max},
    {"width:", &SearchTerm::width_min, &SearchTerm::width_max},
    {"height:", &SearchTerm::height_min, &SearchTerm::height_max},
    {"channels:", &SearchTerm::channels_min, &SearchTerm::channels_max},
};

constexpr std::string_view DURATION_KEY = "duration:";

// A number condition's value: ">=N", "<=N", "<N", ">N" or "N". A value that is not such a
// number leaves the bounds as they are.
void apply_number(std::string_view value, Bounds bounds) {
  const auto number = [](std::string_view text) { return parse_decimal<std::uint16_t>(text); };
  if (value.starts_with(">=")) {
    if (const auto n = number(value.substr(2))) *bounds.min = *n;
  } else if (value.starts_with("<=")) {
    if (const auto n = number(value.substr(2))) *bounds.max = *n;
  } else if (value.starts_with('<')) {
    if (const auto n = number(value.substr(1))) *bounds.max = *n == 0 ? 0 : *n - 1;
  } else if (value.starts_with('>')) {
    if (const auto n = number(value.substr(1))) *bounds.min = *n == 65535 ? 65535 : *n + 1;
  } else if (const auto n = number(value)) {
    *bounds.min = *bounds.max = *n;
  }
}

// `ms` milliseconds plus one millisecond.
SearchDuration plus_one_ms(std::uint64_t ms) {
  SearchDuration d = SearchDuration::from_millis(ms);
  d.nanoseconds += 1000000u;
  if (d.nanoseconds >= 1000000000u) {
    d.nanoseconds -= 1000000000u;
    ++d.seconds;
  }
  return d;
}

// A duration condition's value: an optional unit suffix ("ms", "m", "s", "h"; none means
// milliseconds), then the operators of a number condition with a 64-bit number.
void apply_duration(std::string_view value, SearchTerm& term) {
  std::uint64_t unit_ms = 1;
  if (value.size() > 1 && value.ends_with("ms")) {
    value.remove_suffix(2);
  } else if (value.ends_with('m')) {
    unit_ms = 60000;
    value.remove_suffix(1);
  } else if (value.ends_with('s')) {
    unit_ms = 1000;
    value.remove_suffix(1);
  } else if (value.ends_with('h')) {
    unit_ms = 3600000;
    value.remove_suffix(1);
  }
  // The product saturates: a count of hours beyond 64 bits of milliseconds stays the largest
  // duration instead of wrapping round to a small one.
  const auto millis = [&](std::string_view text) -> std::optional<std::uint64_t> {
    const auto n = parse_decimal<std::uint64_t>(text);
    if (!n) return std::nullopt;
    std::uint64_t product;
    if (__builtin_mul_overflow(*n, unit_ms, &product)) return ~std::uint64_t{0};
    return product;
  };
  if (value.starts_with(">=")) {
    if (const auto d = millis(value.substr(2))) term.duration_min = SearchDuration::from_millis(*d);
  } else if (value.starts_with("<=")) {
    if (const auto d = millis(value.substr(2))) term.duration_max = SearchDuration::from_millis(*d);
  } else if (value.starts_with('<')) {
    if (const auto d = millis(value.substr(1))) {
      term.duration_max = SearchDuration::from_millis(*d == 0 ? 0 : *d - 1);
    }
  } else if (value.starts_with('>')) {
    if (const auto d = millis(value.substr(1))) term.duration_min = plus_one_ms(*d);
  } else if (const auto d = millis(value)) {
    term.duration_min = term.duration_max = SearchDuration::from_millis(*d);
  }
}

// One piece of the query; name patterns take the next free slot from `slot`.
void apply_piece(std::string_view piece, SearchTerm& term, std::size_t& slot) {
  for (const NumberKey& k : NUMBER_KEYS) {
    if (piece.starts_with(k.key)) {
      apply_number(piece.substr(k.key.size()), {&(term.*k.min), &(term.*k.max)});
      return;
    }
  }
  if (piece.starts_with(DURATION_KEY)) {
    apply_duration(piece.substr(DURATION_KEY.size()), term);
    return;
  }
  const bool exclude = piece.starts_with('!');
  const std::string_view text = trim_unicode_white_space(exclude ? piece.substr(1) : piece);
  if (text.empty() || slot >= term.patterns.size()) return;
  term.patterns[slot++] =
      exclude ? NamePattern::exclude(std::string(text)) : NamePattern::include(std::string(text));
}

}  // namespace

SearchTerm parse_search_query(std::string_view text) {
  const std::string lower = to_lower_case(text);
  SearchTerm term;
  std::size_t slot = 0;
  std::string_view rest = lower;
  for (std::size_t piece = 0; piece < MAX_SEARCH_PIECES; ++piece) {
    const std::size_t comma = rest.find(',');
    if (piece + 1 == MAX_SEARCH_PIECES || comma == std::string_view::npos) {
      apply_piece(rest, term, slot);  // the last piece keeps any further commas
      break;
    }
    apply_piece(rest.substr(0, comma), term, slot);
    rest.remove_prefix(comma + 1);
  }
  return term;
}

bool matches_numbers(const SearchTerm& t, const SearchNumbers& n) noexcept {
  const auto within = [](std::uint16_t v, std::uint16_t min, std::uint16_t max) {
    return v >= min && v <= max;
  };
  return within(n.bone_count, t.bone_count_min, t.bone_count_max) &&
         within(n.mesh_count, t.mesh_count_min, t.mesh_count_max) &&
         within(n.frame_count, t.frame_count_min, t.frame_count_max) &&
         within(n.frame_rate, t.frame_rate_min, t.frame_rate_max) &&
         within(n.width, t.width_min, t.width_max) &&
         within(n.height, t.height_min, t.height_max) && t.channels_min == 0 &&
         t.duration_min == SearchDuration{};
}

bool matches_name(const SearchTerm& term, std::string_view lower_name) noexcept {
  for (const NamePattern& p : term.patterns) {
    if (p.kind == NamePattern::Kind::Empty) break;
    const bool contains = lower_name.find(p.text) != std::string_view::npos;
    if (contains != (p.kind == NamePattern::Kind::Include)) return false;
  }
  return true;
}

namespace {

// Hands the term (none: no search) to the asset manager and shows the first rows from the top.
ui::Task<Message> apply_to_state(std::optional<SearchTerm> term, AppState& state) {
  state.selection.clear();
  state.asset_manager->apply_search(std::move(term));
  state.first_row = 0;
  state.end_row = std::min(state.asset_manager->shown_count(), VISIBLE_ROWS);
  return ui::Task<Message>::done(list_message(ListMessage{ListMessage::ResetScroll{}}));
}

}  // namespace

ui::Task<Message> submit_search(std::string_view search_text, AppState& state) {
  if (search_text.empty()) return apply_to_state(std::nullopt, state);
  return apply_to_state(parse_search_query(search_text), state);
}

ui::Task<Message> clear_search(std::string& search_text, AppState& state) {
  search_text.clear();
  return apply_to_state(std::nullopt, state);
}

}  // namespace vantor::app
