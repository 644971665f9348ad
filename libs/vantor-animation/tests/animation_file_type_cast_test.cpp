/*
 * Checks the Cast animation writer, the scaling of translations and the parallel first-failure
 * loop. Most tests save an animation into the test's output folder, read it back with the Cast
 * walker, and check node ids, property names, types, counts and values. One test instead rebuilds
 * the whole expected file with the local Bytes encoder and compares it byte for byte. The
 * write_animation_files tests check extensions, duplicate types, empty lists and refused names on
 * disk, and the FirstFailure tests drive detail::for_each_until_failure directly, once with a
 * single-thread arena and once with the default pool.
 */
#include "vantor/animation/animation_file_type_cast.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "first_failure.h"
#include "vantor/testing/cast_walker.h"
#include "vantor/testing/test_output.h"

namespace vantor::animation {
namespace {

using testing::cast_id;
using testing::WalkedFile;
using testing::WalkedNode;
using testing::WalkedProperty;

constexpr std::uint16_t TYPE_B = 0x0062, TYPE_H = 0x0068, TYPE_I = 0x0069, TYPE_F = 0x0066, TYPE_S = 0x0073,
                        TYPE_4V = 0x7634;

// Writes `animation` into the test's folder and reads it back, checking the container.
WalkedFile write_and_walk(const Animation& animation, const std::string& name = "anim") {
  // The path has no extension; save_animation_cast appends .cast, which is why the walk reads the
  // path plus ".cast".
  const auto path = testing::test_output_dir() / name;
  auto written = save_animation_cast(path, animation);
  // EXPECT rather than ASSERT, so a failed save still walks the file and reports its problems; the
  // message is empty unless the save failed.
  EXPECT_TRUE(written) << (written ? "" : written.error().message());
  WalkedFile walked = testing::walk_cast_file(path.string() + ".cast");
  EXPECT_TRUE(walked.problems.empty()) << (walked.problems.empty() ? "" : walked.problems.front());
  return walked;
}

// The animation node is the root's second child, after meta.
const WalkedNode& animation_node(const WalkedFile& file) {
  EXPECT_EQ(file.root.children.size(), 2u);
  return file.root.children.at(1);
}

// Adds one key per frame from first to last inclusive, with value (f, f + 0.5, -f); 0 to 300 gives
// 301 keys, the last being (300, 300.5, -300).
AnimationCurve translation_curve(std::string name, std::uint32_t first, std::uint32_t last) {
  TranslationKeys keys;
  for (std::uint32_t f = first; f <= last; ++f) {
    const float v = static_cast<float>(f);
    keys.keys.push_back({f, {v, v + 0.5f, -v}});
  }
  return {std::move(name), std::move(keys), CurveMode::Absolute};
}

// --- Golden bytes -----------------------------------------------------------------------------

// An independent little encoder of the container, for the golden file below.
struct Bytes {
  std::vector<unsigned char> data;
  template <class T>
  Bytes& put(T v) {
    // Copies the value's in-memory bytes, so the expected file follows the host's byte order.
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof v);
    data.insert(data.end(), raw, raw + sizeof raw);
    return *this;
  }
  Bytes& text(std::string_view s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
};

// A property is a u16 type, a u16 name length, a u32 value count, the name's bytes, then the value
// bytes as given.
Bytes property(std::uint16_t type, std::string_view name, std::uint32_t count, const Bytes& values) {
  Bytes b;
  b.put(type).put(static_cast<std::uint16_t>(name.size())).put(count).text(name);
  b.data.insert(b.data.end(), values.data.begin(), values.data.end());
  return b;
}

// A string property holds its text plus a terminating zero byte and counts as one value.
Bytes string_property(std::string_view name, std::string_view value) {
  Bytes v;
  v.text(value).put<std::uint8_t>(0);
  return property(TYPE_S, name, 1, v);
}

// A node is its id, a u32 size, a u64 hash, a u32 property count and a u32 child count, followed
// by its properties, then its children. The size is 24 header bytes (4 + 4 + 8 + 4 + 4) plus the
// body, so a node with a 10-byte body records 34.
Bytes node(const char (&id)[5], std::uint64_t hash, const std::vector<Bytes>& properties,
           const std::vector<Bytes>& children) {
  Bytes body;
  for (const auto& p : properties) body.data.insert(body.data.end(), p.data.begin(), p.data.end());
  for (const auto& c : children) body.data.insert(body.data.end(), c.data.begin(), c.data.end());
  Bytes b;
  b.put(cast_id(id)).put(static_cast<std::uint32_t>(24 + body.data.size())).put(hash);
  b.put(static_cast<std::uint32_t>(properties.size())).put(static_cast<std::uint32_t>(children.size()));
  b.data.insert(b.data.end(), body.data.begin(), body.data.end());
  return b;
}

// One notification curve, one visibility curve and one override, few enough to spell out every
// byte of the file.
TEST(CastAnimation, GoldenBytes) {
  Animation animation;
  animation.framerate = 30.0f;
  animation.looping = true;
  animation.up_axis = Axis::Y;
  // 70000 exceeds 65535, but track frames are Integer32 whatever their size, so both frames take
  // four bytes.
  animation.curves.push_back({"evt", NotificationKeys{{{7}, {70000}}}, CurveMode::Absolute});
  // The single frame 3 fits a byte, so kb is Byte, and the value true becomes the byte 1.
  animation.curves.push_back({"vis", VisibilityKeys{{{3, true}}}, CurveMode::Relative});
  animation.overrides.push_back({"root", CurveMode::Additive, true, false, true});
  const auto path = testing::test_output_dir() / "golden";
  ASSERT_TRUE(save_animation_cast(path, animation));

  // Hashes rise by one per node in creation order: root, meta, anim, the vis curve, the evt track,
  // the override. The track gets h + 4 even though evt is the first curve.
  const std::uint64_t h = testing::CAST_HASH_START;
  Bytes one_byte_3, one_byte_1, frames;
  one_byte_3.put<std::uint8_t>(3);
  one_byte_1.put<std::uint8_t>(1);
  frames.put<std::uint32_t>(7).put<std::uint32_t>(70000);
  Bytes fr, lo, ot, or_, os;
  fr.put(30.0f);
  lo.put<std::uint8_t>(1);
  ot.put<std::uint8_t>(1);
  or_.put<std::uint8_t>(0);
  os.put<std::uint8_t>(1);
  // Meta's three strings in the order the writer's meta helper adds them; up is y because the up
  // axis is Axis::Y.
  const Bytes meta = node("meta", h + 1, {string_property("a", "Marrowgate"), string_property("s", "Exported by VantorLib"),
                                          string_property("up", "y")}, {});
  const Bytes curve = node("curv", h + 3,
                           {string_property("nn", "vis"), string_property("m", "relative"), string_property("kp", "vb"),
                            property(TYPE_B, "kb", 1, one_byte_3), property(TYPE_B, "kv", 1, one_byte_1)},
                           {});
  const Bytes track = node("ntif", h + 4, {string_property("n", "evt"), property(TYPE_I, "kb", 2, frames)}, {});
  const Bytes mode = node("CMOV", h + 5,
                          {string_property("nn", "root"), string_property("m", "additive"), property(TYPE_B, "ot", 1, ot),
                           property(TYPE_B, "or", 1, or_), property(TYPE_B, "os", 1, os)},
                          {});
  // fr and lo come before the children, which appear in the order curve, track, override.
  const Bytes anim = node("anim", h + 2, {property(TYPE_F, "fr", 1, fr), property(TYPE_B, "lo", 1, lo)}, {curve, track, mode});
  Bytes expected;
  // The file header bytes that come before the root node.
  expected.text("cast").put<std::uint32_t>(1).put<std::uint32_t>(1).put<std::uint32_t>(0);
  // The root has no properties and two children, meta and anim.
  const Bytes root = node("root", h, {}, {meta, anim});
  expected.data.insert(expected.data.end(), root.data.begin(), root.data.end());
  // Compares the whole file, so any change of order, width or hash shows up here.
  EXPECT_EQ(testing::read_file(path.string() + ".cast"), expected.data);
}

// --- Tree layout --------------------------------------------------------------------------------

TEST(CastAnimation, EmptyAnimationHasAnAnimationNodeWithoutChildren) {
  // A default animation yields root, meta and anim, with no curve nodes.
  const WalkedFile file = write_and_walk(Animation{});
  EXPECT_EQ(file.node_count, 3u);
  ASSERT_EQ(file.root.children.size(), 2u);
  EXPECT_EQ(file.root.children[0].id, cast_id("meta"));
  // The default up axis Z is written as the letter z.
  EXPECT_EQ(file.root.children[0].property("up")->strings(), std::vector<std::string>{"z"});
  const WalkedNode& anim = animation_node(file);
  EXPECT_EQ(anim.id, cast_id("anim"));
  EXPECT_EQ(anim.property_names(), (std::vector<std::string>{"fr", "lo"}));
  // The defaults are 30 frames per second and looping off, which is written as the byte 0.
  EXPECT_EQ(anim.property("fr")->at<float>(0), 30.0f);
  EXPECT_EQ(anim.property("lo")->at<std::uint8_t>(0), 0u);
  EXPECT_TRUE(anim.children.empty());
}

TEST(CastAnimation, CurveNodesInCurveOrderThenTracksThenOverrides) {
  Animation animation;
  // The notification curve comes first in curves, yet its track must follow every curve node.
  animation.curves.push_back({"event", NotificationKeys{{{2}, {9}}}, CurveMode::Absolute});
  // Frames up to 300 force Short frames on all three translation nodes.
  animation.curves.push_back(translation_curve("hip", 0, 300));
  animation.curves.push_back({"hip", RotationKeys{{{0, {0.1f, 0.2f, 0.3f, 0.9f}}, {4, {0, 0, 0, 1}}}}, CurveMode::Additive});
  animation.curves.push_back({"hip", ScaleKeys{{{1, {1, 2, 3}}}}, CurveMode::Absolute});
  animation.curves.push_back({"smile", BlendShapeKeys{{{5, 0.25f}, {6, 0.75f}}}, CurveMode::Absolute});
  // A notification curve without keys still produces a track, with an empty kb.
  animation.curves.push_back({"later", NotificationKeys{}, CurveMode::Absolute});
  animation.overrides.push_back({"hip", CurveMode::Relative, false, true, false});
  const WalkedFile file = write_and_walk(animation);
  const WalkedNode& anim = animation_node(file);

  struct Expected {
    std::uint32_t id;
    std::string name;  // "nn" of a curve, "n" of a track
    std::string key_property;
  } expected[] = {
      {cast_id("curv"), "hip", "tx"}, {cast_id("curv"), "hip", "ty"}, {cast_id("curv"), "hip", "tz"},
      {cast_id("curv"), "hip", "rq"}, {cast_id("curv"), "hip", "sx"}, {cast_id("curv"), "hip", "sy"},
      {cast_id("curv"), "hip", "sz"}, {cast_id("curv"), "smile", "bs"}, {cast_id("ntif"), "event", ""},
      {cast_id("ntif"), "later", ""}, {cast_id("CMOV"), "hip", ""},
  };
  // Eleven children: three translation, one rotation, three scale, one blend shape, two tracks and
  // one override.
  ASSERT_EQ(anim.children.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const WalkedNode& child = anim.children[i];
    EXPECT_EQ(child.id, expected[i].id);
    // Hashes follow creation order: root, meta, anim, then the children.
    EXPECT_EQ(child.hash, testing::CAST_HASH_START + 3 + i);
    if (child.id == cast_id("curv")) {
      EXPECT_EQ(child.property_names(), (std::vector<std::string>{"nn", "m", "kp", "kb", "kv"}));
      EXPECT_EQ(child.property("nn")->strings()[0], expected[i].name);
      EXPECT_EQ(child.property("kp")->strings()[0], expected[i].key_property);
    } else if (child.id == cast_id("ntif")) {
      EXPECT_EQ(child.property_names(), (std::vector<std::string>{"n", "kb"}));
      EXPECT_EQ(child.property("n")->strings()[0], expected[i].name);
      EXPECT_EQ(child.property("kb")->type, TYPE_I);
    } else {
      EXPECT_EQ(child.property_names(), (std::vector<std::string>{"nn", "m", "ot", "or", "os"}));
      // The override keeps its mode and flags as given: relative, with only rotation set.
      EXPECT_EQ(child.property("m")->strings()[0], "relative");
      EXPECT_EQ(child.property("or")->at<std::uint8_t>(0), 1u);
      EXPECT_EQ(child.property("ot")->at<std::uint8_t>(0), 0u);
    }
  }
  // Translation: 301 keys with u16 frames in all three component nodes, values per axis.
  for (int axis = 0; axis < 3; ++axis) {
    const WalkedNode& tnode = anim.children[static_cast<std::size_t>(axis)];
    const WalkedProperty& kb = *tnode.property("kb");
    const WalkedProperty& kv = *tnode.property("kv");
    // 300 exceeds 255, so the frames are Short.
    EXPECT_EQ(kb.type, TYPE_H);
    EXPECT_EQ(kb.count, 301u);
    EXPECT_EQ(kv.type, TYPE_F);
    EXPECT_EQ(kv.count, 301u);
    // Index 300 is the last key, frame 300.
    EXPECT_EQ(kb.at<std::uint16_t>(300), 300u);
    const float expected_value = axis == 0 ? 300.0f : axis == 1 ? 300.5f : -300.0f;
    EXPECT_EQ(kv.at<float>(300), expected_value);
    EXPECT_EQ(tnode.property("m")->strings()[0], "absolute");
  }
  const WalkedNode& rotation = anim.children[3];
  EXPECT_EQ(rotation.property("m")->strings()[0], "additive");
  // A rotation key is one Vector4 value, so two keys count as 2, not 8.
  EXPECT_EQ(rotation.property("kv")->type, TYPE_4V);
  EXPECT_EQ(rotation.property("kv")->count, 2u);
  // Float 3 of kv is the w of the first key.
  EXPECT_EQ(rotation.property("kv")->at<float>(3), 0.9f);
  // Frames 0 and 4 fit a byte, so index 1 is read as u8.
  EXPECT_EQ(rotation.property("kb")->at<std::uint8_t>(1), 4u);
  // Index 6 is the third scale node, and its only key's value (1, 2, 3) gives 3.
  EXPECT_EQ(anim.children[6].property("kv")->at<float>(0), 3.0f);  // sz
  EXPECT_EQ(anim.children[7].property("kv")->at<float>(1), 0.75f);  // bs
  const WalkedProperty& event_frames = *anim.children[8].property("kb");
  EXPECT_EQ(event_frames.count, 2u);
  // The event track holds frames 2 and 9 as u32.
  EXPECT_EQ(event_frames.at<std::uint32_t>(1), 9u);
  // The later track exists but has no frames.
  EXPECT_EQ(anim.children[9].property("kb")->count, 0u);
}

// Each boundary of the width choice: 255 and 65535 are the last values of Byte and Short, and 256
// and 65536 are the first of the next width.
TEST(CastAnimation, FrameWidthFollowsTheLargestFrame) {
  struct Case {
    std::uint32_t largest;
    std::uint16_t type;
    std::size_t width;
  } cases[] = {{0, TYPE_B, 1},     {255, TYPE_B, 1},     {256, TYPE_H, 2},         {65535, TYPE_H, 2},
               {65536, TYPE_I, 4}, {4000000000u, TYPE_I, 4}, {UINT32_MAX, TYPE_I, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.largest);
    Animation animation;
    // The largest frame first: the width is chosen over all keys, not the last.
    animation.curves.push_back({"b", BlendShapeKeys{{{c.largest, 1.0f}, {0, 0.5f}}}, CurveMode::Absolute});
    // Each case writes its own file, named after its largest frame.
    const WalkedFile file = write_and_walk(animation, "w" + std::to_string(c.largest));
    const WalkedProperty& kb = *animation_node(file).children.at(0).property("kb");
    EXPECT_EQ(kb.type, c.type);
    ASSERT_EQ(kb.count, 2u);
    // Two frames at the chosen width and nothing wider.
    ASSERT_EQ(kb.bytes.size(), 2 * c.width);
    std::uint32_t first = 0;
    // Reads the first stored frame, which is the largest, through its width into a zeroed u32.
    std::memcpy(&first, kb.bytes.data(), c.width);
    EXPECT_EQ(first, c.largest);
  }
}

// A keyless scale curve still gives three component nodes, each with Byte frames because the
// largest frame defaults to 0, Float values and zero counts.
TEST(CastAnimation, KeylessCurveWritesEmptyBuffers) {
  Animation animation;
  animation.curves.push_back({"bone", ScaleKeys{}, CurveMode::Absolute});
  const WalkedFile file = write_and_walk(animation);
  const WalkedNode& anim = animation_node(file);
  ASSERT_EQ(anim.children.size(), 3u);
  for (const WalkedNode& child : anim.children) {
    EXPECT_EQ(child.property("kb")->type, TYPE_B);
    EXPECT_EQ(child.property("kb")->count, 0u);
    EXPECT_EQ(child.property("kv")->type, TYPE_F);
    EXPECT_EQ(child.property("kv")->count, 0u);
  }
}

// Scaling by 2 changes only the translation curve's values; the frame 5 and every other kind of
// curve stay as they were.
TEST(Animation, ScaleTranslationsTouchesOnlyTranslationValues) {
  Animation animation;
  animation.curves.push_back({"t", TranslationKeys{{{5, {1, 2, 3}}}}, CurveMode::Absolute});
  animation.curves.push_back({"r", RotationKeys{{{5, {0, 0, 0.6f, 0.8f}}}}, CurveMode::Absolute});
  animation.curves.push_back({"s", ScaleKeys{{{5, {1, 2, 3}}}}, CurveMode::Absolute});
  animation.curves.push_back({"v", VisibilityKeys{{{5, true}}}, CurveMode::Absolute});
  animation.curves.push_back({"n", NotificationKeys{{{5}}}, CurveMode::Absolute});
  animation.curves.push_back({"b", BlendShapeKeys{{{5, 0.5f}}}, CurveMode::Absolute});
  animation.scale_translations(2.0f);
  const auto& t = std::get<TranslationKeys>(animation.curves[0].property).keys;
  // Keyframe's defaulted equality compares frame and value together.
  EXPECT_EQ(t[0], (Keyframe<Vector3>{5, {2, 4, 6}}));
  EXPECT_EQ(std::get<RotationKeys>(animation.curves[1].property).keys[0].value, (Quaternion{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(std::get<ScaleKeys>(animation.curves[2].property).keys[0].value, (Vector3{1, 2, 3}));
  EXPECT_TRUE(std::get<VisibilityKeys>(animation.curves[3].property).keys[0].value);
  EXPECT_EQ(std::get<NotificationKeys>(animation.curves[4].property).keys[0].frame, 5u);
  EXPECT_EQ(std::get<BlendShapeKeys>(animation.curves[5].property).keys[0].value, 0.5f);
  // The kind comes from the variant index: alternative 4 is Notification and 5 is BlendShape.
  EXPECT_EQ(curve_property_kind(animation.curves[4].property), CurvePropertyKind::Notification);
  EXPECT_EQ(curve_property_kind(animation.curves[5].property), CurvePropertyKind::BlendShape);
}

// --- The formats loop ---------------------------------------------------------------------------

TEST(WriteAnimationFiles, WritesEachChosenTypeWithItsExtension) {
  const auto dir = testing::test_output_dir();
  Animation animation;
  animation.curves.push_back(translation_curve("hip", 0, 3));
  // The type is listed twice to check that it is written only once.
  const AnimationFileType types[] = {AnimationFileType::Cast, AnimationFileType::Cast};
  // walk.old has its extension replaced, so only walk.cast appears.
  ASSERT_TRUE(write_animation_files(animation, dir, "walk.old", types));
  EXPECT_TRUE(std::filesystem::exists(dir / "walk.cast"));
  EXPECT_FALSE(std::filesystem::exists(dir / "walk.old"));
  const WalkedFile file = testing::walk_cast_file(dir / "walk.cast");
  EXPECT_TRUE(file.problems.empty());
  // Three children: the tx, ty and tz nodes of the one translation curve.
  EXPECT_EQ(animation_node(file).children.size(), 3u);
}

TEST(WriteAnimationFiles, EmptyListWritesNothing) {
  const auto dir = testing::test_output_dir();
  // An empty span returns before the name check and before any write, so the folder stays empty.
  ASSERT_TRUE(write_animation_files(Animation{}, dir, "walk", {}));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(WriteAnimationFiles, MissingFolderIsAnIoError) {
  const auto dir = testing::test_output_dir() / "missing";
  const AnimationFileType types[] = {AnimationFileType::Cast};
  // The folder is not created, and the save fails with an Io error.
  auto result = write_animation_files(Animation{}, dir, "walk", types);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Io);
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(WriteAnimationFiles, NamesThatLeaveTheFolderAreRefused) {
  const auto dir = testing::test_output_dir();
  const AnimationFileType types[] = {AnimationFileType::Cast};
  for (const char* name : {"", ".", "..", "../walk", "a/b", "a\\b", "/tmp/walk"}) {
    auto result = write_animation_files(Animation{}, dir / "inner", name, types);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidArgument) << name;
  }
  // Every name was refused before writing, so neither inner nor any file was created.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(FirstFailure, NothingStartsAfterAFailure) {
  // One worker thread: elements run one after another, so "after" is well defined.
  tbb::task_arena arena(1);
  const std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7};
  // Fails at the first, a middle and the last element; item 7 always fails as well.
  for (int failing : {0, 3, 7}) {
    std::vector<int> started;
    const Result<void> result = arena.execute([&] {
      // started records the run order without a lock, which works because the single worker runs
      // the items one at a time.
      return detail::for_each_until_failure(std::span<const int>(items), [&](int item) -> Result<void> {
        started.push_back(item);
        if (item == failing || item == 7) return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(item));
        return {};
      });
    });
    ASSERT_FALSE(result);
    ASSERT_FALSE(started.empty());
    // The first failing element to run is the result, and it is the last element that ran.
    const int first_failing = started.back();
    EXPECT_TRUE(first_failing == failing || first_failing == 7);
    EXPECT_EQ(result.error().value, static_cast<std::uint64_t>(first_failing));
    // Every element that ran before the failure is a non-failing one, so nothing started after it.
    for (std::size_t i = 0; i + 1 < started.size(); ++i) EXPECT_TRUE(started[i] != failing && started[i] != 7);
  }
}

// Items 1, 4, 7 and every third one after fail; with many workers, which failure is recorded first
// depends on scheduling.
TEST(FirstFailure, ParallelFailuresGiveTheFirstRecorded) {
  std::vector<int> items(64);
  for (int i = 0; i < 64; ++i) items[static_cast<std::size_t>(i)] = i;
  std::mutex mutex;
  std::vector<int> failed;
  std::atomic<int> succeeded{0};
  const Result<void> result = detail::for_each_until_failure(std::span<const int>(items), [&](int item) -> Result<void> {
    if (item % 3 == 1) {
      std::lock_guard lock(mutex);
      failed.push_back(item);
      return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(item));
    }
    succeeded.fetch_add(1);
    return {};
  });
  ASSERT_FALSE(result);
  ASSERT_FALSE(failed.empty());
  // The result must be one of the items that actually failed, not any particular one.
  EXPECT_NE(std::find(failed.begin(), failed.end(), static_cast<int>(result.error().value)), failed.end());
  // Without failures everything runs and the loop succeeds.
  std::atomic<int> ran{0};
  EXPECT_TRUE(detail::for_each_until_failure(std::span<const int>(items), [&](int) -> Result<void> {
    ran.fetch_add(1);
    return {};
  }));
  // All 64 items ran, because no failure stopped the loop.
  EXPECT_EQ(ran.load(), 64);
}

}  // namespace
}  // namespace vantor::animation
