/*
 * Tests for the cast writer. Hand-built node trees are saved, then compared byte for byte with a
 * layout built here, or read back with a walker. Record sizes and hashes are checked against
 * numbers worked out from that layout. Saves past the limits of the size fields must fail before
 * any file appears. Generated properties let the tests reach the 32-bit limits without memory for
 * the values.
 */
#include "vantor/cast/cast_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vantor/testing/cast_walker.h"
#include "vantor/testing/test_output.h"

namespace vantor::cast {
namespace {

using Bytes = std::vector<unsigned char>;

void append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Pushes the low byte first, matching the little-endian fields of the file.
void append_u16(Bytes& b, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void append_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Builds a root with one meta child holding three string properties, where only the value of "up"
// varies between callers.
CastNode root_with_meta(const char* up) {
  CastNode root = CastNode::root();
  CastNode& meta = root.add_child(CastId::Meta);
  meta.create_property(CastPropertyId::String, "a").push_string("Marrowgate");
  meta.create_property(CastPropertyId::String, "s").push_string("Exported by VantorLib");
  meta.create_property(CastPropertyId::String, "up").push_string(up);
  return root;
}

TEST(CastFile, RootAndMetaAreByteExact) {
  auto path = testing::test_output_dir() / "meta_only.cast";
  ASSERT_TRUE(save_cast_file(root_with_meta("y"), path));

  // Derived by hand from the layout: header, root record (24 bytes + meta), meta record with
  // three string properties: "a" (8 + 1 + 11), "s" (8 + 1 + 22), "up" (8 + 2 + 2).
  const std::uint32_t meta_size = 24 + (8 + 1 + 11) + (8 + 1 + 22) + (8 + 2 + 2);
  // 24 + 20 + 31 + 12: each string is its length plus a terminating zero, so "Marrowgate" takes
  // 11.
  ASSERT_EQ(meta_size, 87u);
  Bytes expected;
  // File header; the walker below also checks it.
  append(expected, "cast");
  append_u32(expected, 1);
  append_u32(expected, 1);
  append_u32(expected, 0);
  // Root record: id, size (24 + 87 = 111), 8-byte hash, 0 properties, 1 child, which is 4 + 4 + 8
  // + 4 + 4 = 24 bytes.
  append(expected, "root");
  append_u32(expected, 24 + meta_size);
  append(expected, "GLINTWAX");
  append_u32(expected, 0);
  append_u32(expected, 1);
  append(expected, "meta");
  append_u32(expected, meta_size);
  append(expected, "HLINTWAX");  // the counter's start + 1: the low byte 'G' + 1
  // The meta record has three properties and no children.
  append_u32(expected, 3);
  append_u32(expected, 0);
  const std::pair<const char*, const char*> props[] = {
      {"a", "Marrowgate"}, {"s", "Exported by VantorLib"}, {"up", "y"}};
  for (auto [name, value] : props) {
    // Property header: type 's' (0x0073, the String identifier), name length, and value count,
    // which is 8 bytes in all.
    append_u16(expected, 0x0073);
    append_u16(expected, static_cast<std::uint16_t>(std::strlen(name)));
    append_u32(expected, 1);
    append(expected, name);
    append(expected, value);
    expected.push_back(0);
  }
  EXPECT_EQ(testing::read_file(path), expected);
  auto walked = testing::walk_cast_file(path);
  EXPECT_TRUE(walked.problems.empty()) << walked.problems.front();
}

TEST(CastNode, RecordSizes) {
  CastNode root = CastNode::root();
  // The bare 24-byte record header.
  EXPECT_EQ(root.size().value(), 24u);  // no properties, no children

  CastNode& node = root.add_child(CastId::Mesh);
  node.create_property(CastPropertyId::String, "e").push_string("");  // one empty string
  node.create_property(CastPropertyId::Integer32, "none");            // no values
  CastProperty& v = node.create_property(CastPropertyId::Vector3, "vp");
  v.push_vec3(1, 2, 3);
  v.push_vec3(4, 5, 6);
  EXPECT_EQ(node.properties()[0].value_count(), 1u);
  EXPECT_EQ(node.properties()[0].value_byte_size(), 1u);
  EXPECT_EQ(node.properties()[1].value_count(), 0u);
  EXPECT_EQ(node.properties()[2].value_count(), 2u);
  EXPECT_EQ(node.properties()[2].value_byte_size(), 24u);
  // 24 + 10 for "e" (name 1, one zero byte), 12 for "none" (name 4, no values), and 34 for "vp"
  // (name 2, two 12-byte vectors), which gives 80.
  EXPECT_EQ(node.size().value(), 24u + (8 + 1 + 1) + (8 + 4) + (8 + 2 + 24));
  EXPECT_EQ(root.size().value(), 24u + node.size().value());

  auto path = testing::test_output_dir() / "sizes.cast";
  ASSERT_TRUE(save_cast_file(root, path));
  auto walked = testing::walk_cast_file(path);
  EXPECT_TRUE(walked.problems.empty()) << walked.problems.front();
  // The root and the mesh.
  EXPECT_EQ(walked.node_count, 2u);
}

TEST(CastNode, HashesFollowCreationOrderNotFileOrder) {
  CastNode root = CastNode::root();
  CastNode& a = root.add_child(CastId::Model);
  CastNode& b = root.add_child(CastId::Material);
  CastNode& a1 = a.add_child(CastId::Mesh);  // created after b, written before it
  // Hashes come from a counter that starts at CAST_HASH_START for the root and rises by one with
  // each add_child call.
  EXPECT_EQ(root.hash(), CAST_HASH_START);
  EXPECT_EQ(a.hash(), CAST_HASH_START + 1);
  EXPECT_EQ(b.hash(), CAST_HASH_START + 2);
  EXPECT_EQ(a1.hash(), CAST_HASH_START + 3);
  // Every file starts its own counter.
  EXPECT_EQ(CastNode::root().hash(), CAST_HASH_START);
}

TEST(CastProperty, NamesAreLowerCased) {
  CastNode root = CastNode::root();
  EXPECT_EQ(root.create_property(CastPropertyId::Byte, "MiXeD").name(), "mixed");
  EXPECT_EQ(root.create_property(CastPropertyId::Byte, "ÄÖÜ").name(), "äöü");
  EXPECT_EQ(root.create_property(CastPropertyId::Byte, "İ").name(), "i̇");  // full mapping: two code points
}

TEST(CastProperty, TypeIdentifiersAndWidths) {
  struct Case {
    CastPropertyId id;
    const char* letters;
    std::size_t width;
  } cases[] = {
      {CastPropertyId::Byte, "b", 1},     {CastPropertyId::Short, "h", 2},   {CastPropertyId::Integer32, "i", 4},
      {CastPropertyId::Integer64, "l", 8}, {CastPropertyId::Float, "f", 4},   {CastPropertyId::Double, "d", 8},
      {CastPropertyId::String, "s", 0},   {CastPropertyId::Vector2, "2v", 8}, {CastPropertyId::Vector3, "3v", 12},
      {CastPropertyId::Vector4, "4v", 16},
  };
  for (const auto& c : cases) {
    // The first letter is the low byte and an optional second letter the high byte, so "2v" gives
    // '2' | 'v' << 8.
    std::uint16_t expected = static_cast<unsigned char>(c.letters[0]);
    if (c.letters[1]) expected |= static_cast<std::uint16_t>(static_cast<unsigned char>(c.letters[1]) << 8);
    EXPECT_EQ(static_cast<std::uint16_t>(c.id), expected) << c.letters;
    // String has width 0 because its values vary in length.
    EXPECT_EQ(property_element_width(c.id), c.width) << c.letters;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(CastId::CurveModeOverride), testing::cast_id("CMOV"));
  EXPECT_EQ(static_cast<std::uint32_t>(CastId::NotificationTrack), testing::cast_id("ntif"));
}

TEST(CastFile, OversizeNameIsRefusedBeforeTheFileExists) {
  CastNode root = CastNode::root();
  // 65536 bytes are one more than the u16 name length field holds; the 65535-byte name below is
  // the longest that is saved.
  root.create_property(CastPropertyId::Byte, std::string(65536, 'n'));
  auto path = testing::test_output_dir() / "too_long.cast";
  auto r = save_cast_file(root, path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::TooLarge);
  EXPECT_EQ(r.error().value, 65536u);
  // The size check runs before the file is opened.
  EXPECT_FALSE(std::filesystem::exists(path));

  CastNode ok = CastNode::root();
  ok.create_property(CastPropertyId::Byte, std::string(65535, 'n'));
  EXPECT_TRUE(save_cast_file(ok, testing::test_output_dir() / "longest.cast"));
}

TEST(CastFile, RecordsPastTheirFieldsAreRefusedBeforeTheFileExists) {
  // Generated values take no memory, so the limits can be reached for real.
  auto never = [](std::uint64_t, std::uint64_t, std::uint8_t*) { FAIL() << "nothing may be written"; };
  auto dir = testing::test_output_dir();
  struct Case {
    const char* name;
    CastPropertyId type;
    std::uint64_t count;
    std::uint64_t offending;
  } cases[] = {
      // 2^32 values do not fit the u32 value count.
      {"count", CastPropertyId::Byte, 1ull << 32, 1ull << 32},
      // 2^30 three-float values fit the count but not the u32 record size of their node.
      {"size", CastPropertyId::Vector3, 1ull << 30, 24 + 8 + 1 + 12 * (1ull << 30)},
  };
  // The size case reports the mesh record alone: 24 + 8 + 1 + 12 * 2^30 = 12884901921, above the
  // u32 maximum.
  for (const auto& c : cases) {
    CastNode root = CastNode::root();
    root.add_child(CastId::Mesh).create_property(c.type, "x").set_generated(c.count, never);
    auto path = dir / (std::string(c.name) + ".cast");
    auto r = save_cast_file(root, path);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, ErrorKind::TooLarge) << c.name;
    EXPECT_EQ(r.error().value, c.offending) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
}

TEST(CastFile, GeneratedValuesAreWrittenInOrder) {
  // More values than one generation chunk, so the chunking shows.
  CastNode root = CastNode::root();
  const std::uint64_t n = 100000;
  root.create_property(CastPropertyId::Integer32, "seq")
      .set_generated(n, [](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
        // Fills values first through first + count - 1 with i * 7, four bytes each.
        for (std::uint64_t i = first; i < first + count; ++i, out += 4) {
          const auto v = static_cast<std::uint32_t>(i * 7);
          std::memcpy(out, &v, 4);
        }
      });
  auto path = testing::test_output_dir() / "generated.cast";
  ASSERT_TRUE(save_cast_file(root, path));
  auto walked = testing::walk_cast_file(path);
  ASSERT_TRUE(walked.problems.empty()) << walked.problems.front();
  // The only property, on the root record.
  const auto& p = walked.root.properties.at(0);
  ASSERT_EQ(p.count, n);
  // Every 997th value and the last, so values from across the whole range are checked.
  for (std::uint64_t i = 0; i < n; i += 997) ASSERT_EQ(p.at<std::uint32_t>(i), i * 7);
  EXPECT_EQ(p.at<std::uint32_t>(n - 1), (n - 1) * 7);
}

TEST(CastFile, FullDeviceReportsTheFailure) {
  // Writes to /dev/full fail with ENOSPC on Linux, so the save must report an Io error rather than
  // success.
  auto r = save_cast_file(root_with_meta("z"), "/dev/full");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
}

TEST(CastProperty, ReserveRefusesAnImpossibleCount) {
  CastProperty p(CastPropertyId::Vector4, "x");
  // With width 16, max/4 exceeds the max/16 bound of the overflow check; an allocation failure is
  // also accepted.
  auto r = p.reserve(std::numeric_limits<std::size_t>::max() / 4);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().kind == ErrorKind::TooLarge || r.error().kind == ErrorKind::OutOfMemory);
  // A refused reserve leaves the property usable.
  EXPECT_TRUE(p.reserve(10));
}

}  // namespace
}  // namespace vantor::cast
