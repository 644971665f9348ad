/*
 * These tests check how a search query becomes a SearchTerm, how that term filters by lower-cased
 * name and asset numbers, and how oversized numbers are folded to zero. Each grammar case builds
 * its expected term by applying a change to a default SearchTerm, so a case lists only what its
 * query sets. Matching requires both matches_numbers and matches_name to hold. The term is parsed
 * first and then matched; the numbers come from search_number.
 */
#include "vantor/app/search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vantor::app {
namespace {

using Change = std::function<void(SearchTerm&)>;

// Durations built here from milliseconds; other cases write {seconds, nanoseconds}, so 1500 ms
// appears as {1, 500000000}.
SearchDuration ms(std::uint64_t n) { return SearchDuration::from_millis(n); }

// An empty change means the query must leave the term exactly at its defaults.
struct QueryCase {
  const char* name;
  std::string query;
  Change expected;  // applied to the default term
};

// Fills include patterns from slot 0 upward in order; the cases pass at most five texts.
void includes(SearchTerm& t, std::vector<std::string> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) t.patterns[i] = NamePattern::include(texts[i]);
}

// Strict bounds shift by one: "<10" gives a maximum of 9 and ">10" a minimum of 11. "<0" stops at
// 0, and ">65535" stays at 65535, while a bare number sets both bounds. A blank before a key turns
// the piece into a name pattern. A leading "!" after a blank is literal. Only the fifth pattern
// keeps the remaining commas.
TEST(SearchQuery, Grammar) {
  const Change none = [](SearchTerm&) {};
  const QueryCase cases[] = {
      {"include_and_exclude", "tree,!lod",
       [](SearchTerm& t) {
         t.patterns[0] = NamePattern::include("tree");
         t.patterns[1] = NamePattern::exclude("lod");
       }},
      {"bang_after_a_blank_is_no_exclude", " !lod", [](SearchTerm& t) { includes(t, {"!lod"}); }},
      {"fifth_piece_keeps_its_commas", "a,b,c,d,e,f",
       [](SearchTerm& t) {
         // After four patterns, the remainder "e,f" becomes the fifth pattern whole.
         includes(t, {"a", "b", "c", "d", "e,f"});
       }},
      {"keys_in_any_case", "Width:>=1024,HEIGHT:>=1024",
       [](SearchTerm& t) { t.width_min = t.height_min = 1024; }},
      {"bad_number_ignores_the_piece", "width:abc", none},
      {"blank_after_the_colon", "width: 5", none},
      {"blank_before_the_key", "a, width:5",
       [](SearchTerm& t) {
         includes(t, {"a", "width:5"});
       }},
      {"below_zero", "width:<0", [](SearchTerm& t) { t.width_max = 0; }},
      {"above_the_largest", "width:>65535", [](SearchTerm& t) { t.width_min = 65535; }},
      {"too_large", "width:70000", none},
      {"less_than", "width:<10", [](SearchTerm& t) { t.width_max = 9; }},
      {"greater_than", "width:>10", [](SearchTerm& t) { t.width_min = 11; }},
      {"at_most", "width:<=10", [](SearchTerm& t) { t.width_max = 10; }},
      {"plus_sign", "width:+12", [](SearchTerm& t) { t.width_min = t.width_max = 12; }},
      {"minus_sign", "width:-1", none},
      {"empty_value", "width:", none},
      {"operator_without_number", "width:>=", none},
      {"later_bound_overwrites_only_its_own", "width:5,width:<10",
       [](SearchTerm& t) {
         // The second piece sets only the maximum, so the minimum of 5 from the first piece
         // survives.
         t.width_min = 5;
         t.width_max = 9;
       }},
      {"frame_rate", "framerate:29",
       [](SearchTerm& t) { t.frame_rate_min = t.frame_rate_max = 29; }},
      {"bone_count", "bonecount:0", [](SearchTerm& t) { t.bone_count_min = t.bone_count_max = 0; }},
      {"mesh_and_frame_count", "meshcount:>=2,framecount:<=90",
       [](SearchTerm& t) {
         t.mesh_count_min = 2;
         t.frame_count_max = 90;
       }},
      {"channels", "channels:1", [](SearchTerm& t) { t.channels_min = t.channels_max = 1; }},
      {"duration_minutes", "duration:2m",
       [](SearchTerm& t) {
         // Two minutes is 120 s and no nanoseconds.
         t.duration_min = t.duration_max = {120, 0};
       }},
      {"duration_ms", "duration:1500ms",
       [](SearchTerm& t) {
         t.duration_min = t.duration_max = {1, 500000000};
       }},
      {"duration_no_unit", "duration:1500",
       [](SearchTerm& t) {
         // A number without a unit reads as milliseconds, the same as "1500ms".
         t.duration_min = t.duration_max = {1, 500000000};
       }},
      {"duration_below_a_second", "duration:<1s", [](SearchTerm& t) { t.duration_max = ms(999); }},
      {"duration_above_zero", "duration:>0", [](SearchTerm& t) { t.duration_min = ms(1); }},
      {"duration_at_most_hours", "duration:<=2h",
       [](SearchTerm& t) {
         // Two hours is 2 × 3600 = 7200 s.
         t.duration_max = {7200, 0};
       }},
      {"duration_below_zero", "duration:<0", [](SearchTerm& t) { t.duration_max = ms(0); }},
      {"duration_bad_number", "duration:abc", none},
      {"duration_unit_only", "duration:m", none},
      {"duration_ms_only", "duration:ms", none},
      {"duration_saturates", "duration:>=18446744073709551615h",
       [](SearchTerm& t) { t.duration_min = ms(~std::uint64_t{0}); }},
      {"duration_greater_than_the_largest", "duration:>18446744073709551615",
       [](SearchTerm& t) {
         // A value of 18446744073709551615 ms plus one is 18446744073709551616 ms, which is
         // 18446744073709551 s and 616 ms. The bound is held in seconds and nanoseconds, so the
         // increment does not wrap.
         t.duration_min = {18446744073709551, 616000000};
       }},
      {"blanks_only", "   ", none},
      {"commas_only", ",,,,", none},
      {"empty_pieces_take_no_slot", "a,,b",
       [](SearchTerm& t) {
         // Empty pieces are skipped, so "b" takes slot 1 rather than slot 2.
         includes(t, {"a", "b"});
       }},
      {"exclude_of_blanks_is_dropped", "!  ,x", [](SearchTerm& t) { includes(t, {"x"}); }},
      {"unicode_white_space_trimmed", "\xC2\xA0tree\xE3\x80\x80",
       [](SearchTerm& t) { includes(t, {"tree"}); }},
      {"unicode_lower_case", "\xCE\xA4\xCE\xA1\xCE\x95\xCE\x95",  // ΤΡΕΕ
       [](SearchTerm& t) { includes(t, {"\xCF\x84\xCF\x81\xCE\xB5\xCE\xB5"}); }},
      {"capital_dotted_i_grows", "\xC4\xB0", [](SearchTerm& t) { includes(t, {"i\xCC\x87"}); }},
  };
  for (const auto& c : cases) {
    SearchTerm expected;
    c.expected(expected);
    // The comparison uses ==, so a failure reports the case name but not the differing fields.
    EXPECT_TRUE(parse_search_query(c.query) == expected) << c.name;
  }
}

struct MatchCase {
  const char* name;
  std::string query;
  // This is given already lower-cased, as the parser lower-cases the patterns it compares against
  // it.
  std::string lower_name;
  SearchNumbers numbers;
  bool matches;
};

// Fields absent from SearchNumbers are 0, so "width:0" keeps models, "channels:1" or "duration:>0"
// rejects everything, and bounds that 0 already satisfies change nothing.
TEST(SearchQuery, Matching) {
  const SearchNumbers none{};
  const SearchNumbers image_2048x1024{.width = 2048, .height = 1024};
  const SearchNumbers image_1024x512{.width = 1024, .height = 512};
  const SearchNumbers model_3_bones{.bone_count = 3, .mesh_count = 2};
  const SearchNumbers anim_29fps{.frame_count = 58, .frame_rate = 29};
  const MatchCase cases[] = {
      {"include_and_exclude", "tree,!lod", "big_tree", none, true},
      {"excluded", "tree,!lod", "tree_lod0", none, false},
      {"not_included", "tree,!lod", "bush", none, false},
      {"literal_bang", " !lod", "x!lod", none, true},
      {"literal_bang_not_exclude", " !lod", "lod", none, false},
      {"big_image", "Width:>=1024,HEIGHT:>=1024", "a", image_2048x1024, true},
      {"small_image", "Width:>=1024,HEIGHT:>=1024", "a", image_1024x512, false},
      {"other_kinds_are_0_wide", "width:>=1024", "a", model_3_bones, false},
      {"width_0_matches_models", "width:0", "a", model_3_bones, true},
      {"bones_0_excludes_a_rigged_model", "bonecount:0", "a", model_3_bones, false},
      {"bones_0_keeps_images", "bonecount:0", "a", image_1024x512, true},
      {"frame_rate", "framerate:29", "a", anim_29fps, true},
      {"channels_1_matches_nothing", "channels:1", "a", none, false},
      {"duration_above_0_matches_nothing", "duration:>0", "a", none, false},
      {"channels_0_changes_nothing", "channels:0", "a", image_1024x512, true},
      {"duration_at_most_5s_changes_nothing", "duration:<=5s", "a", none, true},
      {"blanks_match_everything", "   ", "anything", none, true},
      {"name_and_number", "hero,meshcount:2", "chars/hero/body", model_3_bones, true},
      {"all_five_patterns", "a,b,c,d,e", "abcde", none, true},
      {"fifth_pattern_with_comma", "a,b,c,d,e,f", "abcde,f", none, true},
  };
  for (const auto& c : cases) {
    const SearchTerm term = parse_search_query(c.query);
    // A case matches only when its numbers and its name both pass.
    EXPECT_EQ(matches_numbers(term, c.numbers) && matches_name(term, c.lower_name), c.matches)
        << c.name;
  }
}

// Values past 65535 become 0, so an image 70000 px wide counts as 0 wide and passes "width:0".
TEST(SearchQuery, NumbersAbove16BitsCountAsZero) {
  EXPECT_EQ(search_number(0), 0);
  EXPECT_EQ(search_number(65535), 65535);
  EXPECT_EQ(search_number(65536), 0);
  EXPECT_EQ(search_number(70000), 0);
  const SearchNumbers wide{.width = search_number(70000)};
  EXPECT_TRUE(matches_numbers(parse_search_query("width:0"), wide));
}

}  // namespace
}  // namespace vantor::app
