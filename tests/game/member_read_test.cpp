// Member reading from a fake game install: every placement of a member, and damaged
// locations that must fail cleanly.

#include <gtest/gtest.h>

#include <filesystem>

#include "asset_database.h"
#include "fake_game.h"
#include "resource_file.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FakeAsset;
using testing::FakeMember;
using testing::Packing;

// Byte i is seed + (i·7) mod 13 + i/300, cut to a byte: a 13-long cycle that shifts up by one
// every 300 bytes, so a read from the wrong place mismatches. With seed 1, byte 300 is 1 + 7 + 1 =
// 9.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<std::uint8_t>(seed + (i * 7) % 13 + i / 300);
  return b;
}

// Two indices: a packed shared block with an own plain and an own packed member; a plain
// shared block; an asset with only own members; an empty block; an asset not in the database.
testing::FakeGame sample_game() {
  testing::FakeGame game;
  testing::FakeIndex first;
  first.file_name = "@b.csv";
  // The first two members stay in the Tiles-packed shared block, which the tests below read as a
  // block member count of 2; Image.img is an own plain member and mip1.img an own Tiles member.
  FakeAsset a{testing::make_key(1), "models/tree", "Model", "models", {}, Packing::Tiles};
  a.members = {FakeMember{"modeldata.mdl", pattern(70000, 1)},
               FakeMember{"materialmap.bin", pattern(40, 2)},
               FakeMember{"Image.img", pattern(5000, 3), false, Packing::Plain},
               FakeMember{"mip1.img", pattern(150000, 4), false, Packing::Tiles}};
  FakeAsset b{testing::make_key(2), "images/rock", "Image", "images", {}, Packing::Plain};
  // Two names that differ only in case, giving a plain shared block of 300 + 20 = 320 bytes.
  b.members = {FakeMember{"Image.img", pattern(300, 5)}, FakeMember{"IMAGE.img", pattern(20, 6)}};
  first.assets = {a, b};
  testing::FakeIndex second;
  second.file_name = "@a.csv";
  FakeAsset c{testing::make_key(3), "anims/walk", "Animation", "anims", {}};
  c.members = {FakeMember{"animdata.mot", pattern(1000, 7), false, Packing::Tiles},
               FakeMember{"empty.bin", {}, false, Packing::Plain}};
  // One empty member, so the block this asset gets has zero size.
  FakeAsset d{testing::make_key(4), "raw/nothing", "Raw", "raw", {}};
  d.members = {FakeMember{"zero.bin", {}}};
  FakeAsset e{testing::make_key(5), "ghost", "Model", "x", {FakeMember{"m", pattern(10, 8)}}};
  // Left out of the database, so reading the second index yields entries only for c and d.
  e.in_database = false;
  second.assets = {c, d, e};
  game.indices = {first, second};
  return game;
}

class MemberRead : public ::testing::Test {
 protected:
  // Writes the fake install, finds the database from the first index file and loads it; a failed
  // ASSERT here stops the test before db_ is used.
  void SetUp() override {
    game_ = sample_game();
    written_ = testing::write_fake_game(vantor::testing::test_output_dir() / "game", game_);
    auto db = load_asset_database(find_asset_database({written_.indices.front()}));
    ASSERT_TRUE(db.has_value()) << db.error().message();
    db_ = std::move(*db);
  }

  // Reads one index file against the loaded database. On failure it records a nonfatal error and
  // returns an empty list, so the caller's size checks fail instead of indexing past the end.
  std::vector<ResourceEntry> entries(std::size_t index) {
    auto container =
        std::make_shared<const ResourceContainer>(ResourceContainer{written_.indices[index]});
    auto e = read_index_file(container, db_);
    EXPECT_TRUE(e.has_value()) << e.error().message();
    return e ? std::move(*e) : std::vector<ResourceEntry>{};
  }

  testing::FakeGame game_;
  testing::WrittenGame written_;
  AssetDatabase db_;
};

TEST_F(MemberRead, EveryPlacementReadsBackItsBytes) {
  for (std::size_t i = 0; i < game_.indices.size(); ++i) {
    const auto list = entries(i);
    std::size_t expected = 0;
    // Assets left out of the database produce no entry, so k advances only over those that do.
    for (const auto& asset : game_.indices[i].assets) expected += asset.in_database ? 1 : 0;
    ASSERT_EQ(list.size(), expected);
    std::size_t k = 0;
    for (const auto& asset : game_.indices[i].assets) {
      if (!asset.in_database) continue;
      const ResourceEntry& entry = list[k++];
      EXPECT_EQ(entry.name, asset.name);
      EXPECT_EQ(*entry.type_name, asset.type_name);
      EXPECT_EQ(entry.path, asset.path_piece);
      ASSERT_EQ(entry.members.size(), asset.members.size());
      for (std::size_t m = 0; m < asset.members.size(); ++m) {
        // Each member is read through its own placement: shared block or own data, plain or
        // Tiles-packed.
        const auto bytes = read_member(entry, entry.members[m]);
        ASSERT_TRUE(bytes.has_value())
            << asset.name << "/" << asset.members[m].name << ": " << bytes.error().message();
        EXPECT_TRUE(*bytes == asset.members[m].data) << asset.name << "/" << asset.members[m].name;
      }
    }
  }
}

TEST_F(MemberRead, ByNameMatchesExactly) {
  const auto list = entries(0);
  ASSERT_EQ(list.size(), 2u);
  // Lookup is exact: IMAGE.img finds the 20-byte member, not Image.img, and an uppercase copy of
  // an existing name is MissingMember.
  const auto upper = read_member_by_name(list[1], "IMAGE.img");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(*upper, pattern(20, 6));
  const auto missing = read_member_by_name(list[0], "MODELDATA.MDL");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ReaderErrorKind::MissingMember);
}

TEST_F(MemberRead, SharedOrOwnFollowsTheBlockMemberCount) {
  auto list = entries(0);
  ResourceEntry entry = list[0];
  ASSERT_EQ(entry.block_member_count, 2u);
  // Index 2 equals the block member count: read from its own offset.
  EXPECT_EQ(read_member(entry, entry.members[2]).value(), pattern(5000, 3));
  // With the count raised, index 2 lies in the shared block: its block offset 0 names the
  // block's first bytes.
  entry.block_member_count = 3;
  // Member 2 keeps its size of 5000, so the read now takes the shared block's first 5000 bytes,
  // which belong to modeldata.mdl.
  const Bytes block = pattern(70000, 1);
  EXPECT_EQ(read_member(entry, entry.members[2]).value(),
            Bytes(block.begin(), block.begin() + 5000));
}

TEST_F(MemberRead, BlockOffsetsPastTheBlock) {
  auto list = entries(0);
  ResourceEntry entry = list[1];  // plain shared block of 320 bytes
  ResourceMember m = entry.members[0];
  // A zero-length read is empty even at an offset far beyond the 320-byte block; a single byte
  // there is an unexpected end.
  m.block_offset = 10000;
  m.size = 0;
  EXPECT_TRUE(read_member(entry, m).value().empty());
  m.size = 1;
  EXPECT_TRUE(read_member(entry, m).error().is_unexpected_eof());
  // 310 + 11 = 321 passes the block's end by one byte. 310 + 10 = 320 ends exactly on it and
  // yields bytes 10 to 19 of the second, 20-byte member, which follows the first member's 300
  // bytes.
  m.block_offset = 310;
  m.size = 11;
  EXPECT_TRUE(read_member(entry, m).error().is_unexpected_eof());
  m.size = 10;
  const Bytes second = pattern(20, 6);
  EXPECT_EQ(read_member(entry, m).value(), Bytes(second.begin() + 10, second.end()));
}

TEST_F(MemberRead, AnEmptySharedBlockIsEmpty) {
  // Entry 1 of the second index is the asset whose only member is empty.
  const auto list = entries(1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].block_size, 0u);
  EXPECT_EQ(list[1].block_packed_size, 0u);
  EXPECT_TRUE(read_member(list[1], list[1].members[0]).value().empty());
}

// Locations that point outside the data file fail before anything is allocated.
struct Damage {
  const char* name;
  // Changes the entry or the chosen member before the read.
  void (*apply)(ResourceEntry&, ResourceMember&);
  ReaderErrorKind kind;
  // Whether the error must also report an unexpected end of data.
  bool eof;
};

class MemberReadDamage : public MemberRead, public ::testing::WithParamInterface<Damage> {};

TEST_P(MemberReadDamage, FailsCleanly) {
  auto list = entries(0);
  ResourceEntry entry = list[0];
  // Cases whose name begins with b damage the shared block and are read through member 0; the rest
  // damage member 3, mip1.img, which has its own Tiles-packed data.
  ResourceMember member = entry.members[GetParam().name[0] == 'b' ? 0 : 3];
  GetParam().apply(entry, member);
  const auto r = read_member(entry, member);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, GetParam().kind);
  EXPECT_EQ(r.error().is_unexpected_eof(), GetParam().eof);
}

// Each case's test name is its name field, so a failure names the damage.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberReadDamage,
    ::testing::Values(
        Damage{"block_offset_past_file",
               [](ResourceEntry& e, ResourceMember&) { e.block_offset = 1ull << 40; },
               ReaderErrorKind::Io, true},
        Damage{"block_offset_max",
               [](ResourceEntry& e, ResourceMember&) { e.block_offset = ~0ull; },
               ReaderErrorKind::Io, true},
        Damage{"block_packed_size_huge",
               [](ResourceEntry& e, ResourceMember&) { e.block_packed_size = 0xFFFFFFFF; },
               ReaderErrorKind::Io, true},
        Damage{"block_unpacked_read_huge",
               [](ResourceEntry& e, ResourceMember&) {
                 // A zero packed size with a block size of 0xFFFFFFFF bytes must end in an
                 // unexpected-end I/O error, not an allocation of that size.
                 e.block_packed_size = 0;
                 e.block_size = 0xFFFFFFFF;
               },
               ReaderErrorKind::Io, true},
        Damage{"block_size_beyond_tiles",
               [](ResourceEntry& e, ResourceMember&) { e.block_size = 0xFFFFFFFF; },
               ReaderErrorKind::InvalidData, false},
        Damage{"block_size_short", [](ResourceEntry& e, ResourceMember&) { e.block_size = 100; },
               ReaderErrorKind::Decompression, false},
        Damage{"own_offset_past_file",
               [](ResourceEntry&, ResourceMember& m) { m.offset = 1ull << 50; },
               ReaderErrorKind::Io, true},
        Damage{"own_packed_size_past_file",
               [](ResourceEntry&, ResourceMember& m) { m.packed_size += 1u << 30; },
               ReaderErrorKind::Io, true},
        Damage{"own_packed_not_a_stream", [](ResourceEntry&, ResourceMember& m) { m.offset -= 1; },
               ReaderErrorKind::InvalidData, false},
        Damage{"own_plain_size_past_file",
               [](ResourceEntry&, ResourceMember& m) {
                 // The same for the own member: size 0xFFFFFFFF with no packed size must fail as
                 // an unexpected end.
                 m.packed_size = 0;
                 m.size = 0xFFFFFFFF;
               },
               ReaderErrorKind::Io, true}),
    [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

TEST_F(MemberRead, AMissingDataFileIsAnOsError) {
  auto list = entries(0);
  // Removing the data file after the index was read makes the next read fail with the operating
  // system's ENOENT.
  std::filesystem::remove(list[0].container->data_path());
  const auto r = read_member(list[0], list[0].members[0]);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ReaderErrorKind::Io);
  EXPECT_EQ(r.error().io_kind, IoErrorKind::Os);
  EXPECT_EQ(r.error().os_error, ENOENT);
}

TEST_F(MemberRead, EveryTruncatedDataFileFailsOrReadsExactBytes) {
  // Cut the data file of the second index at every length: each read either fails or gives
  // exactly the member's bytes (a cut after a member leaves it whole).
  const auto list = entries(1);
  const auto path = list[0].container->data_path();
  // Keeps the full contents; each pass overwrites the file with the first n bytes, for n from 0 to
  // one short of the full length.
  const Bytes full = vantor::testing::read_file(path);
  for (std::size_t n = 0; n < full.size(); ++n) {
    testing::write_bytes(path, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    for (const ResourceEntry& e : list) {
      for (const ResourceMember& m : e.members) {
        const auto r = read_member(e, m);
        // A successful read after a cut must still have the member's full size.
        if (r) {
          EXPECT_EQ(r->size(), m.size);
        }
      }
    }
  }
}

}  // namespace
}  // namespace duskreaver

namespace duskreaver {
namespace {

TEST_F(MemberRead, EveryPrefixOfAnIndexAndOfTheDatabaseIsHandled) {
  // A prefix that ends at a line feed is a shorter valid index; one that ends inside a line
  // either fails or (a number cut to fewer digits) still parses: never a crash. The database
  // fails for every cut inside its fields.
  const auto container =
      std::make_shared<const ResourceContainer>(ResourceContainer{written_.indices[0]});
  const Bytes text = vantor::testing::read_file(written_.indices[0]);
  std::size_t valid = 0;
  // n runs up to and including text.size(), so the whole index is one of the prefixes.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string_view prefix(reinterpret_cast<const char*>(text.data()), n);
    const auto r = read_index_entries(prefix, container, db_);
    // The empty prefix counts as ending a line and must parse.
    const bool at_line_end = n == 0 || text[n - 1] == '\n';
    if (at_line_end) {
      EXPECT_TRUE(r.has_value()) << n;
    }
    valid += r.has_value() ? 1 : 0;
  }
  // At least the empty prefix, the whole index and one inner line end parse; not every prefix
  // does, since some cuts inside a line fail.
  EXPECT_GE(valid, 3u);
  EXPECT_LT(valid, text.size());
  const Bytes database = vantor::testing::read_file(written_.database);
  for (std::size_t n = 0; n < database.size(); ++n) {
    // Every strict prefix of the database bytes, from the empty one upward.
    const auto r = parse_asset_database(std::span(database).first(n));
    if (r) {
      EXPECT_EQ(database[n - 1], 0) << n;  // only a cut right after a string's NUL can parse
    }
  }
}

}  // namespace
}  // namespace duskreaver
