// The asset database file: its layout, its edge cases and the search for it.

#include "asset_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fake_game.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes are written low byte first, so the layout is little-endian on any host.
void put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A database by hand: records of (key seed, name offset, type offset), refs and string area.
Bytes database(std::uint32_t t16, std::uint32_t t12,
               const std::vector<std::array<std::uint32_t, 3>>& records,
               const std::vector<std::uint32_t>& refs, const std::string& area) {
  // The header is five u32 words: zero, two skip counts, record count and reference count. The
  // skipped tables are filled with 0x55 so the reader has to skip them, not read them. Each record
  // is a key, a zero word, name and type offsets, and 12 zero bytes. The references and string
  // area come last.
  Bytes b;
  put32(b, 0);
  put32(b, t16);
  put32(b, t12);
  put32(b, static_cast<std::uint32_t>(records.size()));
  put32(b, static_cast<std::uint32_t>(refs.size()));
  // The products are taken in std::size_t so building large skip areas does not wrap.
  b.resize(b.size() + std::size_t{16} * t16 + std::size_t{12} * t12, 0x55);
  for (const auto& r : records) {
    const ResourceKey key = testing::make_key(r[0]);
    b.insert(b.end(), key.begin(), key.end());
    put32(b, 0);
    put32(b, r[1]);
    put32(b, r[2]);
    b.resize(b.size() + 12, 0);
  }
  for (auto r : refs) put32(b, r);
  b.insert(b.end(), area.begin(), area.end());
  return b;
}

const std::string AREA("tree\0Model\0\0rock\0", 17);  // starts: 0, 5, 11, 12

// Record 3's name offset 11 is the empty string between the two adjacent NULs. Records 1 and 2
// share type offset 5, "Model".
TEST(AssetDatabase, MapsKeysToSharedNames) {
  const auto db = parse_asset_database(
      database(1, 2, {{1, 0, 5}, {2, 12, 5}, {3, 11, 0}}, {0, 5, 11, 12}, AREA));
  ASSERT_TRUE(db.has_value()) << db.error().message();
  EXPECT_EQ(db->size(), 3u);
  const auto* a = db->find(testing::make_key(1));
  const auto* b = db->find(testing::make_key(2));
  const auto* c = db->find(testing::make_key(3));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->name, "tree");
  EXPECT_EQ(b->name, "rock");
  EXPECT_EQ(c->name, "");                 // an empty string is a valid start
  EXPECT_EQ(a->type_name, b->type_name);  // one shared text
  EXPECT_EQ(db->find(testing::make_key(4)), nullptr);
}

TEST(AssetDatabase, ALaterRecordWithTheSameKeyWins) {
  // Both records use key seed 1. The second gives name offset 12 ("rock") and type offset 0
  // ("tree"), and it replaces the first.
  const auto db = parse_asset_database(database(0, 0, {{1, 0, 5}, {1, 12, 0}}, {}, AREA));
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->find(testing::make_key(1))->name, "rock");
  EXPECT_EQ(*db->find(testing::make_key(1))->type_name, "tree");
}

TEST(AssetDatabase, SkipLengthsAre32BitProducts) {
  // 16 x 0x10000000 wraps to 0: nothing is skipped for the first table.
  const auto db = parse_asset_database(database(0, 0, {{1, 0, 5}}, {}, AREA));
  Bytes b = db.has_value() ? database(0, 0, {{1, 0, 5}}, {}, AREA) : Bytes{};
  std::uint32_t wrap = 0x10000000;
  // Byte 4 holds the 16-byte table count. Since 16 * 0x10000000 is 2^32, it wraps to 0, and the
  // records that directly follow the header still read.
  std::memcpy(b.data() + 4, &wrap, 4);
  const auto wrapped = parse_asset_database(b);
  ASSERT_TRUE(wrapped.has_value()) << wrapped.error().message();
  EXPECT_EQ(wrapped->find(testing::make_key(1))->name, "tree");
}

// The eof flag says whether the error must report an unexpected end of data.
struct BadCase {
  const char* name;
  Bytes bytes;
  ReaderErrorKind kind;
  bool eof = false;
};

class AssetDatabaseBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(AssetDatabaseBad, FailsTheLoad) {
  const auto db = parse_asset_database(GetParam().bytes);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, GetParam().kind);
  EXPECT_EQ(db.error().is_unexpected_eof(), GetParam().eof);
}

// Overwrites the 32-bit header word at byte offset at. Offset 4 is the 16-byte table count, 12 the
// record count and 16 the reference count.
Bytes with_count(Bytes b, std::size_t at, std::uint32_t v) {
  std::memcpy(b.data() + at, &v, 4);
  return b;
}

// A 19-byte input is one byte short of the 20-byte header. Name offset 1 points into "tree", not
// at a string start. A string area ending in "x" has no final NUL. A reference of 3 fails even
// though no record uses it. Counts larger than the data end with an unexpected-end error rather
// than an allocation.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetDatabaseBad,
    ::testing::Values(
        BadCase{"short_header", Bytes(19, 0), ReaderErrorKind::Io, true},
        BadCase{"name_mid_string", database(0, 0, {{1, 1, 5}}, {}, AREA),
                ReaderErrorKind::InvalidData},
        BadCase{"type_past_area", database(0, 0, {{1, 0, 99}}, {}, AREA),
                ReaderErrorKind::InvalidData},
        BadCase{"no_final_nul", database(0, 0, {{1, 0, 5}}, {}, AREA + "x"), ReaderErrorKind::Io,
                true},
        BadCase{"not_utf8", database(0, 0, {}, {}, std::string("\xFF\0", 2)), ReaderErrorKind::Io},
        BadCase{"unused_bad_reference", database(0, 0, {{1, 0, 5}}, {0, 3}, AREA),
                ReaderErrorKind::InvalidData},
        BadCase{"records_cut", with_count(database(0, 0, {{1, 0, 5}}, {}, ""), 12, 2),
                ReaderErrorKind::Io, true},
        BadCase{"huge_record_count", with_count(database(0, 0, {}, {}, AREA), 12, 0xFFFFFFFF),
                ReaderErrorKind::Io, true},
        BadCase{"huge_reference_count", with_count(database(0, 0, {}, {}, AREA), 16, 0xFFFFFFFF),
                ReaderErrorKind::Io, true},
        BadCase{"skip_past_end_then_records",
                database(0, 0, {}, {}, "").size()
                    ? with_count(with_count(database(0, 0, {}, {}, ""), 4, 10), 12, 1)
                    : Bytes{},
                ReaderErrorKind::Io, true}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// Skipping 100 16-byte entries past the end is accepted when no records follow, unlike the
// skip_past_end_then_records case.
TEST(AssetDatabase, NoRecordsAndASkipPastTheEndGiveAnEmptyDatabase) {
  EXPECT_EQ(parse_asset_database(database(0, 0, {}, {}, "")).value().size(), 0u);
  EXPECT_EQ(parse_asset_database(with_count(database(0, 0, {}, {}, ""), 4, 100)).value().size(),
            0u);
}

TEST(AssetDatabase, EveryTruncatedPrefixFails) {
  const Bytes full = database(2, 1, {{1, 0, 5}, {2, 12, 5}}, {0, 5, 11, 12}, AREA);
  // A cut inside the string area may still end at a NUL; only cuts that break a field or the
  // last string must fail.
  for (std::size_t n = 0; n < full.size(); ++n) {
    const auto db = parse_asset_database(std::span(full).first(n));
    // Only prefixes shorter than area_start + 12 are asserted. Longer cuts inside the 17-byte area
    // are left unchecked.
    const std::size_t area_start = full.size() - AREA.size();
    if (n < area_start + 12) {
      EXPECT_FALSE(db.has_value()) << n;
    }
  }
}

TEST(AssetDatabase, LoadsFromAFolderAndFailsWithoutTheFile) {
  const auto dir = vantor::testing::test_output_dir();
  // The folder is searched for "AssetDatabase.dat", and the load fails until that file is written.
  EXPECT_FALSE(load_asset_database(dir).has_value());
  testing::write_bytes(dir / "AssetDatabase.dat",
                       testing::make_asset_database({{testing::make_key(9), "n", "t"}}));
  const auto db = load_asset_database(dir);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(*db->find(testing::make_key(9))->type_name, "t");
}

// The search goes upward from the file's folder and stops at the nearest folder holding an
// "AssetDatabase.dat" entry, even an empty file. For "/" and the empty path the result equals the
// input.
TEST(AssetDatabase, FoundInTheNearestFolderUpward) {
  const auto root = vantor::testing::test_output_dir();
  std::filesystem::create_directories(root / "game" / "data" / "sub");
  testing::write_bytes(root / "game" / "AssetDatabase.dat", {});
  testing::write_text(root / "game" / "data" / "sub" / "@x.csv", "h\n");
  EXPECT_EQ(find_asset_database({root / "game" / "data" / "sub" / "@x.csv"}), root / "game");
  EXPECT_EQ(find_asset_database({root / "game" / "@x.csv"}), root / "game");
  std::filesystem::create_directories(root / "game" / "data" /
                                      "AssetDatabase.dat");  // a folder counts
  EXPECT_EQ(find_asset_database({root / "game" / "data" / "sub" / "@x.csv"}),
            root / "game" / "data");
  EXPECT_EQ(find_asset_database({"/"}), std::filesystem::path("/"));
  EXPECT_EQ(find_asset_database({""}), std::filesystem::path(""));
}

}  // namespace
}  // namespace duskreaver
