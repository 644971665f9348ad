// The animation reader: track grouping (the appended "root" track and 0xFFFF records), axis
// merging, skipped and invalid key types, rotations, and damaged members.

#include "animation_asset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "fake_members.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace anim = vantor::animation;
using testing::Bytes;
using testing::FakeAnimation;
using testing::FakeCurve;
using vantor::model::Quaternion;
using vantor::model::Vector3;

// Serializes the fake description into member bytes with testing::animation_data and runs the real
// reader on them, so each case goes through the same byte layout a game member would have.
ReaderResult<anim::Animation> parse(const FakeAnimation& a) {
  const Bytes b = testing::animation_data(a);
  return parse_animation(vantor::BulkBytes(b.begin(), b.end()));
}

// One line per curve: "name kind key0;key1;..." with vectors as x,y,z (quaternions x,y,z,w).
std::vector<std::string> describe(const anim::Animation& a) {
  // Every curve adds one line in curve order, so the comparison checks the number of curves, their
  // order, names, kinds and keys all at once.
  std::vector<std::string> out;
  for (const auto& c : a.curves) {
    std::string line = c.name + " ";
    // The visitor picks a format from the variant alternative at compile time; any other
    // alternative prints "?", so an unexpected property type fails the comparison visibly instead
    // of being skipped.
    std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, anim::TranslationKeys> || std::is_same_v<P, anim::ScaleKeys>) {
            line += std::is_same_v<P, anim::TranslationKeys> ? "T" : "S";
            for (const auto& k : p.keys)
              line += fmt::format(" {}:{},{},{}", k.frame, k.value.x, k.value.y, k.value.z);
          } else if constexpr (std::is_same_v<P, anim::RotationKeys>) {
            line += "R";
            // Rotations print four decimals so quaternions built from float angles compare as text
            // despite rounding, while translation and scale keys print exact default float text.
            for (const auto& k : p.keys)
              line += fmt::format(" {}:{:.4f},{:.4f},{:.4f},{:.4f}", k.frame, k.value.x, k.value.y,
                                  k.value.z, k.value.w);
          } else {
            line += "?";
          }
        },
        c.property);
    // Each curve is checked for Absolute mode here, so every track case also covers the mode
    // without its own assertion.
    EXPECT_EQ(c.mode, anim::CurveMode::Absolute);
    out.push_back(line);
  }
  return out;
}

// The output has as many keys as the longest axis. In the first case x has three keys, y's single
// 10 is repeated on every key and the empty z takes the fallback 0. With all axes empty nothing is
// produced despite the fallback. When only z has keys, x and y come from the fallback.
TEST(AnimationAsset, MergeAxisKeysRepeatsShortAxesAndFillsEmptyOnes) {
  struct Case {
    std::vector<float> x, y, z;
    Vector3 fallback;
    std::vector<Vector3> want;
  };
  for (const Case& c : {
           Case{{1, 2, 3}, {10}, {}, {0, 0, 0}, {{1, 10, 0}, {2, 10, 0}, {3, 10, 0}}},
           Case{{}, {}, {}, {1, 1, 1}, {}},
           Case{{}, {}, {5, 6}, {1, 2, 3}, {{1, 2, 5}, {1, 2, 6}}},
           Case{{7}, {8}, {9}, {0, 0, 0}, {{7, 8, 9}}},
       }) {
    EXPECT_EQ(merge_axis_keys(c.x, c.y, c.z, c.fallback), c.want);
  }
}

// Holds the gtest parameter name, the animation to read and the describe lines expected from it in
// order.
struct TrackCase {
  const char* name;
  FakeAnimation animation;
  std::vector<std::string> curves;
};

class AnimationTracks : public ::testing::TestWithParam<TrackCase> {};

// In FakeCurve the fields read, by these cases, as track index, root flag, key type and values.
// Types 0 to 2 fill translation x, y and z, 3 to 5 rotation angles, and 6 to 8 scale. Types 9 and
// 10 yield no curve, and 11 fails.
TEST_P(AnimationTracks, GiveTheirCurvesInTrackOrder) {
  const auto a = parse(GetParam().animation);
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_EQ(describe(*a), GetParam().curves);
}

// Scale axes fall back to 1 and translation axes to 0. A root-flagged record goes to a "root"
// track appended after the named ones, and with a track already named root it shows up in both. An
// index equal to the name count selects the appended root, while index 5 lands nowhere and its 3
// is lost. A second record of the same type replaces the first record's keys rather than merging
// with them. Curves come out per track, in the order T, R, S.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationTracks,
    ::testing::Values(
        TrackCase{"scale_x_only", {30, 1, {"hip"}, {FakeCurve{0, false, 6, {2, 3}}}},
                  {"hip S 0:2,1,1 1:3,1,1"}},
        TrackCase{"translation_short_axes",
                  {30, 1, {"hip"}, {FakeCurve{0, false, 0, {1, 2, 3}}, FakeCurve{0, false, 1, {10}}}},
                  {"hip T 0:1,10,0 1:2,10,0 2:3,10,0"}},
        TrackCase{"zero_angles_identity", {30, 1, {"hip"}, {FakeCurve{0, false, 3, {0}}}},
                  {"hip R 0:0.0000,0.0000,0.0000,1.0000"}},
        TrackCase{"rotation_x_then_z",
                  {30, 1, {"a"}, {FakeCurve{0, false, 3, {std::numbers::pi_v<float> / 2}},
                                  FakeCurve{0, false, 5, {std::numbers::pi_v<float> / 2}}}},
                  {"a R 0:0.5000,0.5000,0.5000,0.5000"}},
        TrackCase{"root_marked_go_to_the_appended_root",
                  {30, 1, {"hip"}, {FakeCurve{0, true, 0, {5}}, FakeCurve{0, false, 8, {4}}}},
                  {"hip S 0:1,1,4", "root T 0:5,0,0"}},
        TrackCase{"a_named_root_also_takes_them",
                  {30, 1, {"root", "hip"}, {FakeCurve{7, true, 2, {9}}}},
                  {"root T 0:0,0,9", "root T 0:0,0,9"}},
        TrackCase{"index_equal_to_name_count_is_the_root",
                  {30, 1, {"hip"}, {FakeCurve{1, false, 7, {2}}, FakeCurve{5, false, 7, {3}}}},
                  {"root S 0:1,2,1"}},
        TrackCase{"a_later_record_replaces_the_slot",
                  {30, 1, {"hip"}, {FakeCurve{0, false, 0, {1, 1}}, FakeCurve{0, false, 0, {7}}}},
                  {"hip T 0:7,0,0"}},
        TrackCase{"types_9_and_10_are_skipped",
                  {30, 1, {"hip"}, {FakeCurve{0, false, 9, {1}}, FakeCurve{0, false, 10, {2}}}}, {}},
        TrackCase{"all_three_curves_in_order",
                  {24, 2, {"a", "b"},
                   {FakeCurve{1, false, 6, {2}}, FakeCurve{1, false, 4, {0}}, FakeCurve{1, false, 1, {3}},
                    FakeCurve{0, false, 2, {1, 2}}}},
                  {"a T 0:0,0,1 1:0,0,2", "b T 0:0,3,0", "b R 0:0.0000,0.0000,0.0000,1.0000",
                   "b S 0:2,1,1"}}),
    [](const ::testing::TestParamInfo<TrackCase>& p) { return std::string(p.param.name); });

// The framerate comes back exactly as written. Looping, up axis and overrides keep the values
// checked here, since the header carries no field for them.
TEST(AnimationAsset, HeaderValuesAndRotationOrder) {
  const float rx = 0.3f, ry = -0.7f, rz = 1.1f;
  FakeAnimation a{59.94f, 3, {"bone"},
                  {FakeCurve{0, false, 3, {rx}}, FakeCurve{0, false, 4, {ry}}, FakeCurve{0, false, 5, {rz}}}};
  const auto r = parse(a);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->framerate, 59.94f);
  EXPECT_FALSE(r->looping);
  EXPECT_EQ(r->up_axis, vantor::model::Axis::Z);
  EXPECT_TRUE(r->overrides.empty());
  // qZ * qY * qX: rotating a vector applies X first. Compare with the rotation matrix Rz*Ry*Rx.
  const auto& q = std::get<anim::RotationKeys>(r->curves.at(0).property).keys.at(0).value;
  // The half angles are computed in double, so the 1e-6 tolerance measures only the reader's own
  // float error.
  const double cx = std::cos(rx / 2.0), sx = std::sin(rx / 2.0), cy = std::cos(ry / 2.0),
               sy = std::sin(ry / 2.0), cz = std::cos(rz / 2.0), sz = std::sin(rz / 2.0);
  // The four lines are the expansion of qZ*qY*qX into half-angle sines and cosines, one line per
  // component.
  EXPECT_NEAR(q.w, cz * cy * cx + sz * sy * sx, 1e-6);
  EXPECT_NEAR(q.x, cz * cy * sx - sz * sy * cx, 1e-6);
  EXPECT_NEAR(q.y, cz * sy * cx + sz * cy * sx, 1e-6);
  EXPECT_NEAR(q.z, sz * cy * cx - cz * sy * sx, 1e-6);
}

TEST(AnimationAsset, DamagedMembersFailWithTheirCause) {
  // This valid member is the base for the byte-level damage and truncation checks further down.
  FakeAnimation ok{30, 1, {"hip"}, {FakeCurve{0, false, 0, {1, 2}}}};
  // Key type 11 fails only for a record that belongs to a track.
  FakeAnimation bad_type{30, 1, {"hip"}, {FakeCurve{0, false, 11, {1}}}};
  const auto r = parse(bad_type);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ReaderErrorKind::InvalidData);
  // The error carries the offending key type as its value.
  EXPECT_EQ(r.error().value, 11u);
  // Index 9 belongs to no track (there is one name), so its type 11 is never checked and the read
  // succeeds.
  FakeAnimation stray{30, 1, {"hip"}, {FakeCurve{9, false, 11, {1}}}};
  EXPECT_TRUE(parse(stray).has_value());

  testing::FakeLayout layout;
  Bytes b = testing::animation_data(ok, &layout);
  Bytes bad_name = b;
  bad_name[b.size() - 8 - 16 - 4] = 0xFF;  // inside "hip": not UTF-8
  const auto names = parse_animation(vantor::BulkBytes(bad_name.begin(), bad_name.end()));
  ASSERT_FALSE(names.has_value());
  // A bad name string is reported through io_kind, unlike the bad key type, which uses kind.
  EXPECT_EQ(names.error().io_kind, IoErrorKind::InvalidData);

  // Every truncated prefix fails; the whole member reads.
  for (std::size_t n = 0; n < b.size(); ++n) {
    EXPECT_FALSE(parse_animation(vantor::BulkBytes(b.begin(), b.begin() + n)).has_value()) << n;
  }
  EXPECT_TRUE(parse_animation(vantor::BulkBytes(b.begin(), b.end())).has_value());
}

TEST(AnimationAsset, RecordsSharingOneRunOfValuesHitTheBudget) {
  // 20000 records all pointing at the same 65535 values: 5 GB of keys from a 600 KB member.
  testing::ByteBuilder m;
  const std::uint32_t records = 20000;
  // The header runs 40 bytes: 12 zero bytes, the framerate, the second float, the record count,
  // the table offset 40 and three zero words. The zero name count leaves no named tracks.
  m.zeros(12).f32(30).f32(1).u32(records).u32(40).u32(0).u32(0).u32(0);
  // This is the offset of the shared value run, which sits just after the 16-byte records.
  const std::uint32_t values = 40 + 16 * records;
  for (std::uint32_t r = 0; r < records; ++r) {
    // The fourth u16 cycles the key type through 0, 1 and 2. With no names, track index 0 equals
    // the name count and so selects the appended root.
    m.u16(0).u16(1).u16(0).u16(static_cast<std::uint16_t>(r % 3)).u16(0xFFFF).u16(0);
    // The stored offset counts from the record's own start, which is 40 + 16*r. For r = 0 that is
    // 320000, and each later record gets 16 less, so every record lands on the same bytes.
    m.u32(values - (40 + 16 * r));
  }
  // These zero bytes are the 65535 float values all records share.
  m.zeros(4 * 65535);
  // Every record belongs to the appended root track: its values are read again and again.
  const auto a = parse_animation(vantor::BulkBytes(m.bytes.begin(), m.bytes.end()));
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind, ReaderErrorKind::InvalidData);

  // A track per record (every name pointing at one name): the curves grow per record.
  testing::ByteBuilder t;
  // The table offset at byte 24 starts at 0 and is patched once its position is known. The name
  // count at byte 32 equals the record count, and the name offset list sits at 40.
  t.zeros(12).f32(30).f32(1).u32(records).u32(0).u32(0).u32(records).u32(40);
  // Every entry of the 4-byte name offset list points just past the list, at the single string
  // "x".
  const std::uint32_t name_at = 40 + 4 * records;
  for (std::uint32_t r = 0; r < records; ++r) t.u32(name_at);
  t.cstring("x");
  const std::uint32_t table = t.size();
  // The table follows the string directly, and its offset goes into the header word at byte 24.
  t.put_u32_at(24, table);
  const std::uint32_t data = table + 16 * records;
  for (std::uint32_t r = 0; r < records; ++r) {
    // The first u16 is the track index r, so each record opens its own track instead of sharing
    // the root.
    t.u16(static_cast<std::uint16_t>(r)).u16(1).u16(0).u16(0).u16(0xFFFF).u16(0);
    t.u32(data - (table + 16 * r));
  }
  t.zeros(4 * 65535);
  const auto big = parse_animation(vantor::BulkBytes(t.bytes.begin(), t.bytes.end()));
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().kind, ReaderErrorKind::InvalidData);
}

TEST(AnimationAsset, ReadsAnInstalledAsset) {
  FakeAnimation a{30, 1, {"hip"}, {FakeCurve{0, false, 0, {1, 2, 3}}}};
  // Asset 1 carries the animation member packed as tiles. Asset 2 has only an unrelated member and
  // so tests the missing case.
  const auto entries = testing::install_assets(
      vantor::testing::test_output_dir() / "game",
      {testing::fake_asset(1, "anims/walk.mot", "Motion",
                           {testing::FakeMember{"animdata.mot", testing::animation_data(a), false,
                                                testing::Packing::Tiles}}),
       testing::fake_asset(2, "anims/none.mot", "Motion", {testing::FakeMember{"other", {1}}})});
  const auto r = load_animation_asset(entries[0]);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(describe(*r), std::vector<std::string>{"hip T 0:1,0,0 1:2,0,0 2:3,0,0"});
  // An asset without the animation member fails with MissingMember rather than an I/O error.
  EXPECT_EQ(load_animation_asset(entries[1]).error().kind, ReaderErrorKind::MissingMember);
}

}  // namespace
}  // namespace duskreaver

namespace duskreaver {
namespace {

// The DISABLED_ prefix keeps gtest from running this unless disabled tests are requested. When
// run, it writes two member files as seed inputs for the animation fuzz target.
TEST(AnimationAsset, DISABLED_WriteFuzzSeeds) {
  testing::write_fuzz_seed("fuzz_animation_asset", "three_tracks",
                           testing::animation_data({30, 2, {"root", "hip"},
                                                    {FakeCurve{0, false, 0, {1, 2}}, FakeCurve{1, false, 4, {0.5f}},
                                                     FakeCurve{1, true, 7, {2, 3, 4}}, FakeCurve{2, false, 9, {1}}}}));
  testing::write_fuzz_seed("fuzz_animation_asset", "one_curve",
                           testing::animation_data({24, 1, {"a"}, {FakeCurve{0, false, 3, {0.1f, 0.2f}}}}));
}

}  // namespace
}  // namespace duskreaver
