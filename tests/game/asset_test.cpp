// Asset records: the header numbers classification reads, the compact record and the entry it
// gives back, ids, the table order, and the asset map.

#include "asset.h"

#include <gtest/gtest.h>
#include <vantor/app/search.h>
#include <vantor/core/hash.h>
#include <vantor/core/unicode.h>

#include <functional>
#include <limits>

#include "asset_list.h"
#include "asset_map.h"
#include "fake_game.h"
#include "fake_members.h"

namespace duskreaver {
namespace {

using testing::Bytes;

// `member` cut to `size` bytes (0 keeps it whole).
Bytes cut(Bytes member, std::size_t size) {
  // A size larger than the member makes resize pad with zero bytes, which the longer_than_needed
  // image case relies on.
  if (size != 0) member.resize(size);
  return member;
}

// "Image.img" with `mips` mip table entries, then a descriptor with height and width.
Bytes image_header(std::uint32_t mips, std::uint32_t width, std::uint32_t height,
                   std::size_t size = 0) {
  return cut(testing::image_header({.width = width, .height = height, .mip_count = mips}), size);
}

// "modeldata.mdl" with `meshes` material names (the header field the table shows as meshes)
// and `bones` bones.
Bytes model_header(std::uint32_t meshes, std::uint32_t bones, std::size_t size = 128) {
  testing::FakeModel model;
  model.bones.resize(bones);
  model.material_names.assign(meshes, "material");
  // The default of 128 bytes is exactly what read_model_info needs: ModelNeedsItsWholeHeader shows
  // 127 bytes failing and 128 succeeding.
  return cut(testing::model_data(model), size);
}

// The default of 40 bytes is exactly the animation header: AnimationFrameCountsRoundUpAndSaturate
// shows a 39-byte cut failing.
Bytes animation_header(float rate, float duration, std::uint32_t curves, std::size_t size = 40) {
  return cut(testing::animation_data({.framerate = rate,
                                      .duration = duration,
                                      .curves = std::vector<testing::FakeCurve>(curves)}),
             size);
}

// The layout the cases pin down is an 8-byte head with the mip count at byte 4, then 8 bytes for
// each mip entry, then a 20-byte descriptor with height at +12 and width at +16. For example, 2
// mips put the descriptor at 8 + 16 = 24, so height sits at 36..40 and width at 40..44.
TEST(AssetHeaders, ImageDescriptorFollowsTheMipTable) {
  struct Case {
    const char* name;
    Bytes member;
    bool ok;
    ImageInfo info;
  };
  // A mip count whose table size wraps at 32 bits: the descriptor sits right after the count.
  const Bytes wrapped =
      testing::ByteBuilder{}.u32(0).u32(0x20000000).zeros(12).u32(64).u32(32).pad_to(40).bytes;
  // In the wrapped member, 0x20000000 entries × 8 bytes is 2^32, which wraps to 0. The descriptor
  // therefore starts at 8, height 64 lands at offset 20 and width 32 at offset 24, giving {32,
  // 64}.
  const Case cases[] = {
      {"no_mips", image_header(0, 256, 128), true, {256, 128}},
      {"three_mips", image_header(3, 1024, 512), true, {1024, 512}},
      {"table_size_wraps", wrapped, true, {32, 64}},
      {"exactly_long_enough", image_header(2, 7, 9, 8 + 16 + 20), true, {7, 9}},
      {"width_cut_short", image_header(2, 7, 9, 8 + 16 + 19), false, {}},
      {"height_cut_short", image_header(2, 7, 9, 8 + 16 + 15), false, {}},
      {"no_mip_count", Bytes(7, 0), false, {}},
      {"empty", Bytes{}, false, {}},
      {"longer_than_needed", image_header(0, 1, 1, 64), true, {1, 1}},
  };
  for (const auto& c : cases) {
    const auto info = read_image_info(c.member);
    ASSERT_EQ(info.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(info->width, c.info.width) << c.name;
      EXPECT_EQ(info->height, c.info.height) << c.name;
    } else {
      // Every failure here is an unexpected end of data, and its message ends with the member name
      // in brackets.
      EXPECT_TRUE(info.error().is_unexpected_eof()) << c.name;
      EXPECT_EQ(info.error().message(), "failed to fill whole buffer [Image.img]") << c.name;
    }
  }
  // A mip table that claims more than the member holds.
  testing::ByteBuilder big{image_header(0, 1, 1)};
  // Byte 4 is the mip count. 1000 entries would need 8000 table bytes, but the member holds only
  // 28.
  big.put_u32_at(4, 1000);
  EXPECT_TRUE(read_image_info(big.bytes).error().is_unexpected_eof());
}

// Each reader gets every prefix of its member, from empty up to the whole member. It must fail on
// each prefix shorter than `needed` and succeed on all longer ones, so no shorter member can be
// accepted by mistake. Image: 8 + 3 × 8 + 20 = 52. Model: 128 of 200 bytes. Animation: 40 of 64.
TEST(AssetHeaders, EveryPrefixShorterThanTheFieldsFails) {
  struct Case {
    const char* name;
    Bytes member;
    std::size_t needed;  // bytes the reader needs
    std::function<bool(std::span<const std::uint8_t>)> reads;
  };
  const Case cases[] = {
      {"image", image_header(3, 640, 480), 8 + 24 + 20,
       [](std::span<const std::uint8_t> b) { return read_image_info(b).has_value(); }},
      {"model", model_header(5, 6, 200), 128,
       [](std::span<const std::uint8_t> b) { return read_model_info(b).has_value(); }},
      {"animation", animation_header(30.0f, 1.0f, 2, 64), 40,
       [](std::span<const std::uint8_t> b) { return read_animation_info(b).has_value(); }},
  };
  for (const auto& c : cases) {
    // `n` runs up to and including the full size. The members are built longer than `needed`, so
    // the prefixes past the header must succeed as well.
    for (std::size_t n = 0; n <= c.member.size(); ++n) {
      EXPECT_EQ(c.reads(std::span<const std::uint8_t>(c.member.data(), n)), n >= c.needed)
          << c.name << " " << n;
    }
  }
}

TEST(AssetHeaders, ModelNeedsItsWholeHeader) {
  // The mesh count comes from the material name list that model_header fills, and 12 names with 40
  // bones make the header itself long. Cuts at 100 and 127 bytes both stop inside the fixed
  // 128-byte header.
  EXPECT_TRUE(read_model_info(model_header(12, 40, 100)).error().is_unexpected_eof());
  EXPECT_TRUE(read_model_info(model_header(12, 40, 127)).error().is_unexpected_eof());
  const auto info = read_model_info(model_header(12, 40, 128));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->mesh_count, 12u);
  EXPECT_EQ(info->bone_count, 40u);
}

// The cases fit the frame count as rate × duration rounded up. NaN and non-positive products give
// 0, and products from 2^32 up give 4294967295. Examples: 29.97 × 2 = 59.94 → 60; 30 × 1.0001 =
// 30.003 → 31; inf × 0 is NaN → 0. 4294967040 is the largest float below 2^32, so it is kept
// exactly.
TEST(AssetHeaders, AnimationFrameCountsRoundUpAndSaturate) {
  struct Case {
    const char* name;
    float rate;
    float duration;
    std::uint32_t frames;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"whole", 30.0f, 3.0f, 90},
      {"zero_duration", 30.0f, 0.0f, 0},
      {"rounds_up", 29.97f, 2.0f, 60},
      {"just_above_whole", 30.0f, 1.0001f, 31},
      {"negative", 30.0f, -2.0f, 0},
      {"small_negative", 30.0f, -0.01f, 0},
      {"nan_rate", nan, 2.0f, 0},
      {"nan_duration", 30.0f, nan, 0},
      {"infinite", inf, 1.0f, 4294967295u},
      {"minus_infinite", -inf, 1.0f, 0},
      {"largest_below_2_32", 4294967040.0f, 1.0f, 4294967040u},
      {"2_32", 4294967296.0f, 1.0f, 4294967295u},
      {"huge", 1e30f, 1e3f, 4294967295u},
      {"infinity_times_zero", inf, 0.0f, 0},
  };
  for (const auto& c : cases) {
    // Every header carries 5 curves, so the curve count is checked to be read independently of the
    // frame count.
    const auto info = read_animation_info(animation_header(c.rate, c.duration, 5));
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->frame_count, c.frames) << c.name;
    EXPECT_EQ(info->curve_count, 5u) << c.name;
  }
  EXPECT_TRUE(read_animation_info(animation_header(30, 3, 5, 39)).error().is_unexpected_eof());
}

// One entry whose members cover the edge cases the record must carry unchanged: mip names in and
// out of canonical form, an empty name with every numeric field at its maximum, and a UTF-8 name.
ResourceEntry sample_entry() {
  ResourceEntry e;
  e.name = "chars/hero/body";
  e.container = std::make_shared<const ResourceContainer>(ResourceContainer{"/games/d4/@0.csv"});
  e.key = testing::make_key(7);
  e.block_offset = 1000;
  e.block_member_count = 2;
  e.size = 1536;
  e.block_size = 300;
  e.block_packed_size = 120;
  e.type_name = std::make_shared<const std::string>("SkeletalMesh");
  e.path = "chars";
  const auto member = [](std::string name, std::uint64_t offset, std::uint32_t block_offset,
                         std::uint32_t size, std::uint32_t packed) {
    return ResourceMember{std::move(name), 0, offset, block_offset, size, packed};
  };
  e.members = {member("modeldata.mdl", 0, 0, 200, 0),
               member("materialmap.bin", 0, 200, 100, 0),
               member("Image.img", 1120, 0, 4000, 900),  // right after the packed block
               member("mip0.img", 2020, 0, 65536, 0),    // right after the previous one
               member("mip31.img", 77, 0, 1, 1),
               member("mip32.img", 90000, 1, 2, 3),  // beyond the coded names
               member("mip01.img", 0, 0, 0, 0),      // not the canonical spelling
               member("mip9.img", 0, 0, 0, 0),
               member("mip.img", 0, 0, 0, 0),
               member("mip1a.img", 0, 0, 0, 0),
               member("mip100.img", 0, 0, 0, 0),
               member("", 18446744073709551615u, 4294967295u, 4294967295u, 4294967295u),
               member("caf\xC3\xA9/x.bin", 5, 6, 7, 0)};
  for (std::size_t i = 0; i < e.members.size(); ++i) e.members[i].index = i;
  return e;
}

// Compares every entry field. The container is compared with shared_ptr ==, so it must be the same
// object, while the type name is compared by text. The path is expected only when `with_path` is
// set and must be empty otherwise.
void expect_same_entry(const ResourceEntry& got, const ResourceEntry& want, bool with_path) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.container, want.container);
  EXPECT_EQ(got.key, want.key);
  EXPECT_EQ(got.block_offset, want.block_offset);
  EXPECT_EQ(got.block_member_count, want.block_member_count);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.block_size, want.block_size);
  EXPECT_EQ(got.block_packed_size, want.block_packed_size);
  // entry() must give back a type name even for kinds whose type_name() accessor is empty.
  ASSERT_TRUE(got.type_name);
  EXPECT_EQ(*got.type_name, *want.type_name);
  EXPECT_EQ(got.path, with_path ? want.path : std::string());
  ASSERT_EQ(got.members.size(), want.members.size());
  for (std::size_t i = 0; i < want.members.size(); ++i) {
    const ResourceMember& g = got.members[i];
    const ResourceMember& w = want.members[i];
    EXPECT_EQ(g.name, w.name) << i;
    EXPECT_EQ(g.index, i);
    EXPECT_EQ(g.offset, w.offset) << i;
    EXPECT_EQ(g.block_offset, w.block_offset) << i;
    EXPECT_EQ(g.size, w.size) << i;
    EXPECT_EQ(g.packed_size, w.packed_size) << i;
  }
}

TEST(AssetRecord, GivesBackTheEntryItWasMadeFrom) {
  const ResourceEntry entry = sample_entry();
  const Asset model = Asset::model(entry, AssetStatus::Loaded, 12, 40);
  EXPECT_EQ(model.kind(), AssetKind::Model);
  EXPECT_EQ(model.name(), "chars/hero/body");
  EXPECT_EQ(model.size(), 1536u);
  EXPECT_EQ(model.mesh_count(), 12u);
  EXPECT_EQ(model.bone_count(), 40u);
  // A field that belongs to another kind reads as 0.
  EXPECT_EQ(model.width(), 0u);
  EXPECT_TRUE(model.type_name().empty());  // only raw files keep their type and path
  EXPECT_TRUE(model.path().empty());
  // A model gives back the entry with every field except its path.
  expect_same_entry(model.entry(), entry, false);

  ResourceEntry odd = entry;
  odd.type_name = std::make_shared<const std::string>(
      "Vertex\xC3\xA9"
      "Buffer");
  odd.path = "raw/\xC3\xA9";
  const Asset raw = Asset::raw_file(odd);
  EXPECT_EQ(raw.type_name(),
            "Vertex\xC3\xA9"
            "Buffer");
  EXPECT_EQ(raw.path(), "raw/\xC3\xA9");
  expect_same_entry(raw.entry(), odd, true);

  // Moving keeps everything, the status word included.
  Asset moved = Asset::animation(entry, AssetStatus::Placeholder, 29.97f, 60);
  moved.set_status(AssetStatus::Exporting);
  const Asset target = std::move(moved);
  // The test expects Exporting to read as status word 4, and EmptyEntry expects Placeholder to
  // read as 3.
  EXPECT_EQ(target.status_word(), 4u);
  EXPECT_EQ(target.frame_rate(), 29.97f);
  EXPECT_EQ(target.frame_count(), 60u);
  expect_same_entry(target.entry(), entry, false);
}

TEST(AssetRecord, EmptyEntry) {
  ResourceEntry e;
  // The type name is the only field set, because expect_same_entry dereferences it.
  e.type_name = std::make_shared<const std::string>("Texture");
  const Asset image = Asset::image(e, AssetStatus::Placeholder, 0, 0);
  EXPECT_EQ(image.name(), "");
  EXPECT_EQ(image.status_word(), 3u);
  expect_same_entry(image.entry(), e, false);
}

TEST(AssetRecord, IdsHashTheKeyOrTheRawFileText) {
  ResourceEntry e = sample_entry();
  const Asset image = Asset::image(e, AssetStatus::Loaded, 1, 1);
  // A non-raw asset's id is xxh3_64 over the 16 key bytes.
  EXPECT_EQ(image.id(), vantor::xxh3_64(e.key.data(), 16));
  EXPECT_EQ(asset_id(image), image.id());
  EXPECT_EQ(asset_name(image), "chars/hero/body");
  e.type_name = std::make_shared<const std::string>("Motion");
  const Asset raw = Asset::raw_file(e);
  // A raw file's id hashes the text type/path/name. Here that is "Motion" + "/" + "chars" + "/" +
  // "chars/hero/body".
  EXPECT_EQ(raw.id(), vantor::xxh3_64("Motion/chars/chars/hero/body"));
  // Same type, path and name: the same id, whatever the key.
  ResourceEntry other = e;
  other.key = testing::make_key(99);
  EXPECT_EQ(Asset::raw_file(other).id(), raw.id());
}

// Assets order first by kind_order and then by a byte-wise name comparison. "B" (0x42) precedes
// "a" (0x61), a byte 0xC3 follows "z" (0x7A), and equal names are not "before" each other.
TEST(AssetRecord, TableOrderIsKindNameThenName) {
  struct Case {
    AssetKind a_kind;
    const char* a_name;
    AssetKind b_kind;
    const char* b_name;
    bool a_first;
  };
  using K = AssetKind;
  const Case cases[] = {
      {K::Image, "z", K::Model, "b", true},  // kind first
      {K::Model, "b", K::Image, "z", false},
      {K::Animation, "z", K::Image, "a", true},
      {K::Material, "z", K::Model, "a", true},  // "Material" < "Model"
      {K::Model, "z", K::RawFile, "a", true},   // raw files last
      {K::Image, "a", K::Image, "b", true},
      {K::Image, "B", K::Image, "a", true},          // bytes: upper case first
      {K::Image, "ab", K::Image, "a", false},        // a prefix comes first
      {K::Image, "\xC3\xA9", K::Image, "z", false},  // bytes above 0x7F after ASCII
      {K::Image, "same", K::Image, "same", false},
  };
  // The kinds' places follow their names.
  const AssetKind kinds[] = {K::Image, K::Model, K::Material, K::Animation, K::RawFile};
  // Checks kind_order against kind_name for every pair of kinds. Raw files come last only because
  // their kind name sorts after the others.
  for (const AssetKind a : kinds) {
    for (const AssetKind b : kinds) {
      EXPECT_EQ(kind_order(a) < kind_order(b), kind_name(a) < kind_name(b));
    }
  }
  for (const auto& c : cases) {
    EXPECT_EQ(asset_before(c.a_kind, c.a_name, c.b_kind, c.b_name), c.a_first)
        << kind_name(c.a_kind) << " " << c.a_name << " / " << kind_name(c.b_kind) << " "
        << c.b_name;
  }
}

// `seed` fixes the key, and so the id and name. `width` lets the map test tell two versions of one
// id apart.
Asset numbered_image(std::uint32_t seed, std::uint32_t width) {
  ResourceEntry e;
  e.name = "image" + std::to_string(seed);
  e.key = testing::make_key(seed);
  e.type_name = std::make_shared<const std::string>("Texture");
  return Asset::image(std::move(e), AssetStatus::Loaded, width, 1);
}

// insert stores a batch. An id already present is overwritten where it stands, and a repeat inside
// one batch overwrites the copy stored moments before. Here 5000 + 1 new id = 5001.
TEST(AssetMap, StoresFindsAndReplacesInPlace) {
  AssetMap map;
  // find on an empty map returns null for any id.
  EXPECT_EQ(map.find(123), nullptr);
  std::vector<Asset> first;
  for (std::uint32_t i = 0; i < 5000; ++i) first.push_back(numbered_image(i, i));
  map.insert(std::move(first));
  ASSERT_EQ(map.size(), 5000u);
  std::vector<Asset> second;
  second.push_back(numbered_image(10, 777));  // replaces
  second.push_back(numbered_image(6000, 1));  // new
  second.push_back(numbered_image(6000, 2));  // replaces the one just stored
  map.insert(std::move(second));
  ASSERT_EQ(map.size(), 5001u);
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const Asset* a = map.find(vantor::xxh3_64(testing::make_key(i).data(), 16));
    ASSERT_NE(a, nullptr) << i;
    EXPECT_EQ(a->width(), i == 10 ? 777u : i);
  }
  // Replacing does not move an asset: id 10 keeps index 10, and the id first stored by the second
  // batch stays last.
  EXPECT_EQ(map.assets()[10].width(), 777u);  // kept its place
  EXPECT_EQ(map.assets().back().width(), 2u);
  map.clear();
  EXPECT_TRUE(map.empty());
  // After clear, lookups return null.
  EXPECT_EQ(map.find(map.empty() ? 0 : 1), nullptr);
}

// Many assets (several runs of the parallel search) with names that share prefixes, differ in
// letter case and hold letters beyond ASCII: the list is in table order, and every search finds
// exactly what testing each asset by itself finds.
TEST(AssetList, OrderAndSearchAgreeWithOneByOneChecks) {
  const char* words[] = {"Tree", "tree", "rock", "\xC3\x89t\xC3\xA9", "lod0", "LOD1", "bush", "x"};
  std::vector<Asset> assets;
  for (std::uint32_t i = 0; i < 9000; ++i) {
    ResourceEntry e;
    // Names repeat every 2368 assets, the least common multiple of 64 and 37. Raw files get ids
    // from type, path and name, so raw files such as i and i + 4736 collapse into one map entry.
    // That is why the list size is compared with the map size, not 9000.
    e.name = std::string(words[i % 8]) + "/" + words[(i / 8) % 8] + "_" + std::to_string(i % 37);
    e.key = testing::make_key(i);
    // Kinds 3 and 4 are both raw files, so raw files make up two fifths of the assets.
    const std::uint32_t kind = i % 5;
    e.type_name = std::make_shared<const std::string>(kind == 0 ? "Texture" : "Sound");
    if (kind == 0) {
      assets.push_back(Asset::image(std::move(e), AssetStatus::Loaded, i % 3000, 64));
    } else if (kind == 1) {
      assets.push_back(Asset::model(std::move(e), AssetStatus::Loaded, i % 7, i % 4));
    } else if (kind == 2) {
      assets.push_back(Asset::animation(std::move(e), AssetStatus::Loaded, 30.0f, i % 100));
    } else {
      assets.push_back(Asset::raw_file(std::move(e)));
    }
  }
  AssetMap map;
  map.insert(std::move(assets));
  const AssetList list = AssetList::build(map, 0x3F);
  ASSERT_EQ(list.size(), map.size());

  // The expected list order is the map's order, stable-sorted by compare_assets. Assets that
  // compare equal keep their insertion order.
  std::vector<const Asset*> expected;
  for (const Asset& a : map.assets()) expected.push_back(&a);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Asset* a, const Asset* b) { return compare_assets(*a, *b); });
  for (std::size_t p = 0; p < list.size(); ++p) {
    ASSERT_EQ(list[p], expected[p]->id()) << p;
    // lower_name(p) must be the lowercased name of the asset at the same position.
    ASSERT_EQ(list.lower_name(p), vantor::to_lower_case(expected[p]->name())) << p;
  }

  // The queries mix letter case, non-ASCII text, comma-joined parts, "!" prefixes, numeric fields,
  // one query that matches nothing and the empty query.
  for (const char* query : {"tree", "TREE,!lod", "\xC3\xA9t\xC3\xA9", "lod,bush_1", "!tree,!rock",
                            "width:>=1000,e", "x/x_3", "_3", "zzz", "meshcount:3,o", ""}) {
    const auto term = vantor::app::parse_search_query(query);
    std::vector<std::uint64_t> brute;
    // A position passes when both the number test and the name test pass. filter_assets must
    // return exactly these positions, in the same order.
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (vantor::app::matches_numbers(term, list.numbers(p)) &&
          vantor::app::matches_name(term, list.lower_name(p))) {
        brute.push_back(p);
      }
    }
    EXPECT_EQ(filter_assets(list, term), brute) << query;
  }
}

}  // namespace
}  // namespace duskreaver
