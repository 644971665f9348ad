// Index lines, resource keys and the lines of an index text.

#include "resource_file.h"

#include <gtest/gtest.h>

#include "asset_database.h"
#include "fake_game.h"

namespace duskreaver {
namespace {

// Describes one key-parsing case: the input text, whether parsing should succeed, and the 16 bytes
// expected on success.
struct KeyCase {
  const char* name;
  const char* text;
  bool ok;
  // Value-initialised, so a case that lists fewer than 16 bytes, or none, expects the remaining
  // bytes to be zero.
  ResourceKey key{};
};

class ResourceKeyText : public ::testing::TestWithParam<KeyCase> {};

// On a successful parse the bytes must equal the case's key; on failure the error kind must be
// InvalidData.
TEST_P(ResourceKeyText, Parses) {
  const auto r = parse_resource_key(GetParam().text);
  ASSERT_EQ(r.has_value(), GetParam().ok);
  if (r) {
    EXPECT_EQ(*r, GetParam().key);
  } else {
    EXPECT_EQ(r.error().kind, ReaderErrorKind::InvalidData);
  }
}

// Each group of eight hex digits fills four bytes, lowest byte first: "1234ABCD" gives CD AB 34
// 12. A "+" pair such as "+1" also yields one byte, and "+1+2+3+4" gives 4 3 2 1. Characters after
// a full group are ignored up to the next dash. Inputs are rejected for being short, empty,
// non-hex, having a "-" or a misplaced "+" pair, having a fifth group, or having an empty group
// after a dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceKeyText,
    ::testing::Values(
        KeyCase{
            "four_groups",
            "1234ABCD-00000001-a0b0c0d0-FFFFFFFF",
            true,
            {0xCD, 0xAB, 0x34, 0x12, 1, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF}},
        KeyCase{"one_group", "1234ABCD", true, {0xCD, 0xAB, 0x34, 0x12}},
        KeyCase{"plus_pair", "+1+2+3+4", true, {4, 3, 2, 1}},
        KeyCase{"long_group_rest_ignored", "1234ABCDzz-00000000", true, {0xCD, 0xAB, 0x34, 0x12}},
        KeyCase{"seven_characters", "1234ABC", false}, KeyCase{"empty", "", false},
        KeyCase{"fifth_group", "00000000-00000000-00000000-00000000-00000000", false},
        KeyCase{"not_hex", "1234ABCG", false}, KeyCase{"minus_pair", "-1000000", false},
        KeyCase{"plus_second", "1+000000", false},
        KeyCase{"empty_second_group", "00000000-", false}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// Four groups that give the bytes 1 0 0 0, 2 0 0 0, 3 0 0 0, 4 0 0 0, as ReadsEveryField checks.
constexpr const char* KEY = "00000001-00000002-00000003-00000004";

// Builds one comma-separated index line: the key field, five numbers, the counts, then the member
// tokens. With the default numbers, block_offset is 10, size 20, block_size 30, block_packed_size
// 40 and block_member_count 1.
std::string line(const std::string& first, const std::string& counts, const std::string& members,
                 const std::string& numbers = "10,20,30,40,1") {
  return first + "," + numbers + "," + counts + "," + members;
}

// The counts "5/2/7" ask for two members of five tokens each, as
// name/offset/block_offset/size/packed_size. Tokens after the counted members, here
// "extra/tokens", are ignored.
TEST(IndexLine, ReadsEveryField) {
  const std::string text = line(std::string("res/") + KEY + "/models", "5/2/7",
                                "Image.img/0/0/16/0/mip1.img/+4096/8/4/12/extra/tokens");
  const auto r = parse_index_line(text);
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->has_value());
  // The outer result fails on a malformed line; the inner optional is empty when the line is
  // skipped.
  const IndexLine& l = **r;
  EXPECT_EQ(l.key, (ResourceKey{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(l.path, "models");
  EXPECT_EQ(l.block_offset, 10u);
  EXPECT_EQ(l.size, 20u);
  EXPECT_EQ(l.block_size, 30u);
  EXPECT_EQ(l.block_packed_size, 40u);
  EXPECT_EQ(l.block_member_count, 1u);
  ASSERT_EQ(l.members.size(), 2u);
  EXPECT_EQ(l.members[0].name, "Image.img");
  EXPECT_EQ(l.members[0].size, 16u);
  EXPECT_EQ(l.members[1].name, "mip1.img");
  // The index is the member's position in the line, not a token.
  EXPECT_EQ(l.members[1].index, 1u);
  EXPECT_EQ(l.members[1].offset, 4096u);
  EXPECT_EQ(l.members[1].block_offset, 8u);
  EXPECT_EQ(l.members[1].size, 4u);
  EXPECT_EQ(l.members[1].packed_size, 12u);
}

// One line and the outcome code it should produce.
struct LineCase {
  const char* name;
  std::string text;
  int outcome;  // 0 malformed, 1 entry, 2 skipped (no members)
};

class IndexLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(IndexLineCases, GiveTheirOutcome) {
  const auto r = parse_index_line(GetParam().text);
  // Folds the nested result into the case's code: an outer error is 0, an entry is 1, and an empty
  // inner value is 2.
  const int outcome = !r ? 0 : r->has_value() ? 1 : 2;
  EXPECT_EQ(outcome, GetParam().outcome);
  if (!r) {
    EXPECT_EQ(r.error().kind, ReaderErrorKind::InvalidData);
  }
}

// FIRST has the three-piece form: prefix, key, path "p". ONE is a single member of five tokens
// with size 1.
const std::string FIRST = std::string("a/") + KEY + "/p";
const std::string ONE = "m/0/0/1/0";

// Most numbers must fit 32 bits, so 4294967295 passes and 4294967296 fails; the first number
// accepts up to 18446744073709551615. A leading "+" is accepted, but a space, a minus sign or an
// empty number is not. Two members need at least ten tokens: nine fails, eleven passes. A line
// with zero members is skipped even though its key field is invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexLineCases,
    ::testing::Values(
        LineCase{"plain", line(FIRST, "5/1/7", ONE), 1},
        LineCase{"no_members_skipped_without_key", line("nokey", "5/0/7", ""), 2},
        LineCase{"seven_fields", FIRST + ",1,2,3,4,5,5/1/7", 0},
        LineCase{"ninth_field_ignored", line(FIRST, "5/1/7", ONE) + ",whatever", 1},
        LineCase{"counts_not_a_number", line(FIRST, "x/2/7", ONE), 0},
        LineCase{"counts_two_numbers", line(FIRST, "5/2", ONE), 0},
        LineCase{"plus_number", line(FIRST, "5/1/7", ONE, "+12,2,3,4,5"), 1},
        LineCase{"number_with_space", line(FIRST, "5/1/7", ONE, "12 ,2,3,4,5"), 0},
        LineCase{"negative_number", line(FIRST, "5/1/7", ONE, "-1,2,3,4,5"), 0},
        LineCase{"empty_number", line(FIRST, "5/1/7", ONE, ",2,3,4,5"), 0},
        LineCase{"u32_overflow", line(FIRST, "5/1/7", ONE, "1,4294967296,3,4,5"), 0},
        LineCase{"u32_max", line(FIRST, "5/1/7", ONE, "1,4294967295,3,4,5"), 1},
        LineCase{"u64_max", line(FIRST, "5/1/7", ONE, "18446744073709551615,1,3,4,5"), 1},
        LineCase{"u64_overflow", line(FIRST, "5/1/7", ONE, "18446744073709551616,1,3,4,5"), 0},
        LineCase{"two_members_nine_tokens", line(FIRST, "5/2/7", "a/0/0/1/0/b/0/0/1"), 0},
        LineCase{"two_members_eleven_tokens", line(FIRST, "5/2/7", "a/0/0/1/0/b/0/0/1/0/c"), 1},
        LineCase{"name_without_slash", line(FIRST, "5/1/7", "m"), 0},
        LineCase{"empty_member_name", line(FIRST, "5/1/7", "/0/0/1/0"), 1},
        LineCase{"member_number_malformed", line(FIRST, "5/1/7", "m/0/0/x/0"), 0},
        LineCase{"first_field_two_pieces", line(std::string("a/") + KEY, "5/1/7", ONE), 0},
        LineCase{"bad_key", line("a/1234ABC/p", "5/1/7", ONE), 0},
        LineCase{"five_key_groups", line(std::string("a/") + KEY + "-00000000/p", "5/1/7", ONE), 0},
        LineCase{"carriage_return_in_last_number", line(FIRST, "5/1/7", ONE) + "\r", 0},
        LineCase{"empty_line", "", 0}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// With four pieces, both the key and the path come from the third piece, and the last piece is
// dropped.
TEST(IndexLine, FourPiecesTakeTheKeyFromTheThirdWhichIsAlsoThePath) {
  const std::string text = line(std::string("a/b/") + KEY + "/last", "5/1/7", ONE);
  const auto r = parse_index_line(text);
  ASSERT_TRUE(r.has_value() && r->has_value());
  // Byte 12 is the first byte of the fourth group, 00000004.
  EXPECT_EQ((*r)->key[12], 4);
  EXPECT_EQ((*r)->path, KEY);
}

TEST(IndexLine, AShortKeyLeavesTheRestZero) {
  const std::string text = line("a/1234ABCD/name", "5/1/7", ONE);
  const auto r = parse_index_line(text);
  ASSERT_TRUE(r.has_value() && r->has_value());
  EXPECT_EQ((*r)->key, (ResourceKey{0xCD, 0xAB, 0x34, 0x12}));
  EXPECT_EQ((*r)->path, "name");
}

// The counts ask for 4294967295 members but only five tokens follow, so the line must fail rather
// than build storage for that count.
TEST(IndexLine, AHugeMemberCountWithFewTokensFailsWithoutReserving) {
  const auto r = parse_index_line(line(FIRST, "5/4294967295/7", ONE));
  ASSERT_FALSE(r.has_value());
}

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class IndexLines : public ::testing::TestWithParam<SplitCase> {};

// Lines are cut only at "\n". A "\r" directly before it is removed; a "\r" anywhere else stays. A
// final "\n" adds no empty line, but a second one does.
TEST_P(IndexLines, AreCutAtLineFeeds) {
  const auto got = split_index_lines(GetParam().text);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexLines,
    ::testing::Values(SplitCase{"empty", "", {}}, SplitCase{"header_only", "h", {"h"}},
                      SplitCase{"header_line", "h\n", {"h"}},
                      SplitCase{"crlf", "h\r\na\r\nb", {"h", "a", "b"}},
                      SplitCase{"trailing_cr_kept", "h\na\r", {"h", "a\r"}},
                      SplitCase{"blank_line", "h\n\na\n", {"h", "", "a"}},
                      SplitCase{"second_line_feed_at_end", "h\na\n\n", {"h", "a", ""}},
                      SplitCase{"lone_cr_inside", "h\ra\n", {"h\ra"}}),
    [](const ::testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

// Builds a database from fake records and records a non-fatal failure if it does not parse.
AssetDatabase database_with(const std::vector<testing::FakeRecord>& records) {
  auto db = parse_asset_database(testing::make_asset_database(records));
  EXPECT_TRUE(db.has_value());
  return std::move(*db);
}

// The header line is skipped. Key b is unknown to the database, and c is known but has zero
// members, so only a becomes an entry. The "\r\n" after b's line is trimmed by the line split.
TEST(IndexEntries, KnownKeysBecomeEntriesAndUnknownOnesAreSkipped) {
  const ResourceKey a = testing::make_key(1), b = testing::make_key(2), c = testing::make_key(3);
  const AssetDatabase db = database_with({{a, "tree", "Model"}, {c, "rock", "Image"}});
  const auto container = std::make_shared<const ResourceContainer>(ResourceContainer{"/x/@i.csv"});
  const std::string text = "header\n" + line("r/" + testing::key_text(a) + "/p1", "1/1/0", ONE) +
                           "\n" + line("r/" + testing::key_text(b) + "/p2", "1/1/0", ONE) + "\r\n" +
                           line("r/" + testing::key_text(c) + "/p3", "1/0/0", "") + "\n";
  const auto entries = read_index_entries(text, container, db);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  const ResourceEntry& e = entries->front();
  EXPECT_EQ(e.name, "tree");
  EXPECT_EQ(*e.type_name, "Model");
  EXPECT_EQ(e.path, "p1");
  EXPECT_EQ(e.container, container);
  EXPECT_EQ(e.key, a);
}

// Empty text or a header alone yields an empty success. A blank line, or a last line ending in a
// kept "\r" that spoils its last number, fails the whole index.
TEST(IndexEntries, AnEmptyLineAfterTheHeaderFailsTheIndex) {
  const AssetDatabase db = database_with({});
  const auto container = std::make_shared<const ResourceContainer>();
  EXPECT_TRUE(read_index_entries("", container, db).has_value());
  EXPECT_TRUE(read_index_entries("header only", container, db).has_value());
  EXPECT_FALSE(read_index_entries("h\n\n", container, db).has_value());
  EXPECT_FALSE(
      read_index_entries("h\n" + line(FIRST, "5/1/7", ONE) + "\r", container, db).has_value());
}

}  // namespace
}  // namespace duskreaver
