/*
 * Tests the binary FBX writer by building documents and loose nodes, saving them into the test
 * output folder, and checking the bytes in two independent ways: against records spelled out by
 * hand with the small append helpers, and by reading them back through the standalone walker,
 * which must report no problems. `write_node` puts a node after filler bytes, so the stored end
 * offsets are checked as absolute file positions rather than as sizes. Further tests cover the
 * encoded size of each property code, arrays filled in place or from a callback, the argument
 * faults that stop a save before any file exists, the offset limit, repeatable output and I/O
 * failures. The last test corrupts a good file in several ways to show the walker notices each
 * one.
 */
#include "vantor/fbx/fbx_document.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fbx_document_save.h"
#include "vantor/testing/fbx_walker.h"
#include "vantor/testing/test_output.h"

namespace vantor::fbx {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::read_file;
using testing::test_output_dir;
using testing::walk_fbx;
using testing::walk_fbx_file;

// The golden header and footer, spelled out independently of the library's constants.
const Bytes GOLDEN_HEADER = {0x4B, 0x61, 0x79, 0x64, 0x61, 0x72, 0x61, 0x20, 0x46, 0x42, 0x58, 0x20, 0x42, 0x69,
                             0x6E, 0x61, 0x72, 0x79, 0x20, 0x20, 0x00, 0x1A, 0x00, 0xE8, 0x1C, 0x00, 0x00};

// The footer is 16 + 10 + 4 + 120 + 16 = 166 bytes, which the header-and-footer test asserts
// before comparing.
Bytes golden_footer() {
  Bytes f = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66, 0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
  f.insert(f.end(), 10, 0x00);
  f.insert(f.end(), {0xE8, 0x1C, 0x00, 0x00});
  f.insert(f.end(), 120, 0x00);
  f.insert(f.end(), {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E, 0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B});
  return f;
}

// Little-endian, lowest byte first: 136 becomes 0x88 0x00 0x00 0x00, the same order the expected
// records use for every 32-bit field.
void append_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void append_text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// Writes `node` alone into a file after `lead` filler bytes and returns the file's bytes.
Bytes write_node(const FbxNode& node, std::size_t lead = 0) {
  // Every call reuses the same file name, so each call overwrites the last; the returned bytes
  // include the filler.
  auto path = test_output_dir() / "node.bin";
  auto out = BufferedFileWriter::create(path);
  EXPECT_TRUE(out.has_value());
  const Bytes filler(lead, 0xEE);
  out->write(filler.data(), filler.size());
  auto written = node.write(*out);
  EXPECT_TRUE(written.has_value()) << written.error().message();
  EXPECT_TRUE(out->finish().has_value());
  return read_file(path);
}

// A node with its own id counter starting from 0, so it belongs to no document and can be written
// on its own.
FbxNode loose_node(std::string name) { return FbxNode(std::move(name), std::make_shared<FbxIdCounter>(0)); }

TEST(FbxDocument, HeaderAndFooterAreByteExact) {
  FbxDocument doc;
  auto path = test_output_dir() / "empty.fbx";
  ASSERT_TRUE(doc.save(path).has_value());
  Bytes bytes = read_file(path);
  // The file must be longer than the 27-byte header, a 13-byte null record and the 166-byte
  // footer, so both slices below stay inside it.
  ASSERT_GT(bytes.size(), 27u + 13 + 166);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 27), GOLDEN_HEADER);
  // The last 179 bytes are 13 + 166: the null record that closes the top-level list, then the
  // footer.
  Bytes tail(bytes.end() - 179, bytes.end());
  Bytes expected(13, 0x00);
  Bytes footer = golden_footer();
  ASSERT_EQ(footer.size(), 166u);
  expected.insert(expected.end(), footer.begin(), footer.end());
  EXPECT_EQ(tail, expected);
  auto walked = walk_fbx(bytes);
  EXPECT_TRUE(walked.problems.empty()) << testing::fbx_problems_text(walked);
  EXPECT_EQ(walked.version, 7400u);
}

TEST(FbxDocument, FixedNodesInOrder) {
  FbxDocument doc;
  auto path = test_output_dir() / "fixed.fbx";
  ASSERT_TRUE(doc.save(path).has_value());
  auto f = walk_fbx_file(path);
  ASSERT_TRUE(f.problems.empty()) << testing::fbx_problems_text(f);
  std::vector<std::string> names;
  for (const auto& n : f.nodes) names.push_back(n.name);
  // The twelve top-level records, in this order, are what even an empty document writes.
  EXPECT_EQ(names, (std::vector<std::string>{"FBXHeaderExtension", "CreationTimeStamp", "FileId", "CreationTime",
                                             "Creator", "GlobalSettings", "Documents", "References", "Definitions",
                                             "Objects", "Connections", "Takes"}));

  const auto* header = f.node("FBXHeaderExtension");
  ASSERT_EQ(header->children.size(), 3u);
  EXPECT_EQ(header->children[0].name, "FBXHeaderVersion");
  EXPECT_EQ(header->children[0].properties[0].code, 'I');
  EXPECT_EQ(header->children[0].properties[0].integer(), 1003);
  EXPECT_EQ(header->children[1].properties[0].integer(), 7400);
  EXPECT_EQ(header->children[2].properties[0].integer(), 0);

  const auto* stamp = f.node("CreationTimeStamp");
  std::vector<std::int64_t> stamp_values;
  for (const auto& c : stamp->children) stamp_values.push_back(c.properties.at(0).integer());
  EXPECT_EQ(stamp_values, (std::vector<std::int64_t>{1000, 2019, 4, 26, 10, 39, 36, 240}));

  const auto& file_id = f.node("FileId")->properties.at(0);
  EXPECT_EQ(file_id.code, 'R');
  EXPECT_EQ(file_id.bytes, (Bytes{0x28, 0xB3, 0x2A, 0xEB, 0xB6, 0x24, 0xCC, 0xC2, 0xBF, 0xC8, 0xB0, 0x2A, 0xA9,
                                  0x2B, 0xFC, 0xF1}));
  EXPECT_EQ(f.node("CreationTime")->properties.at(0).text(), "1970-01-01 10:00:00:000");
  EXPECT_EQ(f.node("Creator")->properties.at(0).text(), "Exported by VantorLib");

  const auto* props70 = f.node("GlobalSettings")->child("Properties70");
  ASSERT_NE(props70, nullptr);
  ASSERT_EQ(props70->children.size(), 2u);
  const auto& up = props70->children[0].properties;
  ASSERT_EQ(up.size(), 5u);
  EXPECT_EQ(up[0].text(), "UpAxis");
  EXPECT_EQ(up[1].text(), "int");
  EXPECT_EQ(up[2].text(), "Integer");
  EXPECT_EQ(up[3].text(), "");
  EXPECT_EQ(up[4].integer(), 1);
  EXPECT_EQ(props70->children[1].properties[0].text(), "FrontAxis");
  EXPECT_EQ(props70->children[1].properties[4].integer(), 2);

  const auto* document = f.node("Documents")->child("Document");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->properties.at(0).code, 'L');
  EXPECT_EQ(document->properties.at(0).integer(), 318825901);
  EXPECT_EQ(document->properties.at(1).text(), "Scene");
  EXPECT_EQ(document->properties.at(2).text(), "Scene");
  EXPECT_EQ(document->child("RootNode")->properties.at(0).integer(), 0);

  const auto* definitions = f.node("Definitions");
  // The count of 8 matches the eight ObjectType children listed below.
  EXPECT_EQ(definitions->child("Count")->properties.at(0).integer(), 8);
  std::vector<std::string> types, templates;
  for (const auto* t : definitions->children_named("ObjectType")) {
    types.push_back(t->properties.at(0).text());
    EXPECT_EQ(t->child("Count")->properties.at(0).integer(), 1);
    const auto* tpl = t->child("PropertyTemplate");
    // "-" marks a type without a PropertyTemplate, so `templates` lines up with `types` position
    // by position.
    templates.push_back(tpl ? tpl->properties.at(0).text() : "-");
  }
  EXPECT_EQ(types, (std::vector<std::string>{"GlobalSettings", "NodeAttribute", "Geometry", "Model", "Pose",
                                             "Deformer", "Material", "Texture"}));
  EXPECT_EQ(templates, (std::vector<std::string>{"-", "-", "FbxMesh", "FbxNode", "-", "-", "FbxSurfacePhong",
                                                 "FbxFileTexture"}));
  EXPECT_TRUE(f.node("Objects")->children.empty());
  // Objects has no children yet still ends with a null record, as the walker records in
  // `null_terminated`.
  EXPECT_TRUE(f.node("Objects")->null_terminated);
  EXPECT_EQ(f.node("Takes")->child("Current")->properties.at(0).text(), "");
}

TEST(FbxDocument, RootNodeTakesIdZeroAndIdsCountUp) {
  FbxDocument doc;
  // The root node holds id 0; objects added later take 1, 2, … from one counter per document,
  // whichever list the node is in.
  EXPECT_EQ(doc.root_node_id(), 0);
  EXPECT_EQ(doc.objects().create_child("Model").add_object_id(), 1);
  FbxNode& other = doc.connections().create_child("X");
  EXPECT_EQ(other.add_object_id(), 2);
  // The id is stored as the node's first property, holding a long value.
  EXPECT_EQ(doc.objects().children().front().properties().front().value(0), FbxPropertyValue::long_int(1));
  // Separate documents have separate counters.
  FbxDocument second;
  EXPECT_EQ(second.objects().create_child("Model").add_object_id(), 1);
}

TEST(FbxNode, ReferencesRecordIsThirtySixBytesWithItsNullRecord) {
  FbxNode node = loose_node("References");
  node.add_null_records();
  // 36 bytes = 13-byte record header (end offset, property count and list length of 4 bytes each,
  // plus a 1-byte name length) + 10 name bytes + the 13-byte null record that ends the empty child
  // list.
  EXPECT_EQ(node.size(), 36u);
  Bytes bytes = write_node(node, 100);
  Bytes expected(100, 0xEE);
  append_u32(expected, 136);  // end offset: start 100 + 36
  append_u32(expected, 0);
  append_u32(expected, 0);
  expected.push_back(10);
  append_text(expected, "References");
  expected.insert(expected.end(), 13, 0x00);
  EXPECT_EQ(bytes, expected);
}

TEST(FbxNode, VersionRecordGoldenBytes) {
  FbxNode node = loose_node("Version");
  node.create_property('I').push_i32(232);
  node.add_null_records();  // a node with properties and no children gets none
  // 25 = 13-byte header + 7 name bytes + 5 for the property (1 code byte and a 4-byte int).
  EXPECT_EQ(node.size(), 25u);
  Bytes expected;
  append_u32(expected, 25);
  append_u32(expected, 1);
  append_u32(expected, 5);
  expected.push_back(7);
  append_text(expected, "Version");
  expected.push_back('I');
  append_u32(expected, 232);
  EXPECT_EQ(write_node(node), expected);
}

TEST(FbxNode, ConnectionRecordGoldenBytes) {
  FbxNode connections = loose_node("Connections");
  connections.add_connection(FbxPropertyValue::long_int(5), FbxPropertyValue::long_int(-3));
  const FbxNode& c = connections.children().front();
  // 39 = 13 + 1 name byte + 25 bytes of properties: an S of 2 bytes (1 + 4 + 2 = 7) and two L
  // values of 9 bytes each.
  EXPECT_EQ(c.size(), 39u);
  Bytes expected;
  append_u32(expected, 39);
  append_u32(expected, 3);
  append_u32(expected, 25);
  expected.push_back(1);
  append_text(expected, "C");
  expected.push_back('S');
  append_u32(expected, 2);
  append_text(expected, "OO");
  expected.push_back('L');
  expected.insert(expected.end(), {5, 0, 0, 0, 0, 0, 0, 0});
  expected.push_back('L');
  // -3 as a 64-bit two's complement value, low byte first.
  expected.insert(expected.end(), {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(write_node(c), expected);
}

TEST(FbxNode, NestedRecordsAndArraysGoldenBytes) {
  // A node with an array and one child: the child list ends with a null record and the end
  // offsets count from the file position.
  FbxNode node = loose_node("G");
  node.create_property('d').append_f64(std::vector<double>{1.0, -2.5, 0.0});
  node.create_child("V").create_property('S').set_data("");
  node.add_null_records();
  // G: 13 + 1 + 37 + (V: 13 + 1 + 5) + 13 = 83
  EXPECT_EQ(node.size(), 83u);
  Bytes expected(7, 0xEE);
  // End offsets count from the start of the file, so the 7 filler bytes come before G's 83 bytes:
  // 90.
  append_u32(expected, 7 + 83);
  append_u32(expected, 1);
  // 37 = 1 code byte + 4 count + 4 encoding + 4 byte length + 3 × 8 bytes of doubles.
  append_u32(expected, 37);
  expected.push_back(1);
  append_text(expected, "G");
  expected.push_back('d');
  append_u32(expected, 3);
  // Encoding 0 is the uncompressed form, the only one the walker accepts.
  append_u32(expected, 0);
  append_u32(expected, 24);
  for (double d : {1.0, -2.5, 0.0}) {
    unsigned char raw[8];
    // Each double is copied as it sits in memory, the same representation the writer is expected
    // to produce.
    std::memcpy(raw, &d, 8);
    expected.insert(expected.end(), raw, raw + 8);
  }
  append_u32(expected, 7 + 51 + 19);  // V starts at 7 + 51 and is 19 bytes
  append_u32(expected, 1);
  append_u32(expected, 5);
  expected.push_back(1);
  append_text(expected, "V");
  expected.push_back('S');
  append_u32(expected, 0);
  // G's null record closes its child list; V, which has properties and no children, gets none of
  // its own.
  expected.insert(expected.end(), 13, 0x00);
  EXPECT_EQ(write_node(node, 7), expected);
}

struct EncodedSizeCase {
  char code;
  std::vector<FbxPropertyValue> values;
  std::uint64_t size;
};

TEST(FbxProperty, EncodedSizesFollowTheCode) {
  // Scalars take 1 code byte plus the value width (C 1, I 4, L 8); arrays take a 13-byte header
  // plus count × width, so two 'i' values give 13 + 8 = 21 and an empty 'd' gives 13.
  const std::vector<EncodedSizeCase> cases = {
      {'C', {FbxPropertyValue::boolean(true)}, 2},
      {'B', {FbxPropertyValue::byte(7)}, 2},
      {'Y', {FbxPropertyValue::short_int(-2)}, 3},
      {'I', {FbxPropertyValue::integer(1)}, 5},
      {'F', {FbxPropertyValue::float32(0.5f)}, 5},
      {'L', {FbxPropertyValue::long_int(1)}, 9},
      {'D', {FbxPropertyValue::float64(0.5)}, 9},
      {'b', {FbxPropertyValue::boolean(true), FbxPropertyValue::boolean(false)}, 15},
      {'c', {FbxPropertyValue::byte(1), FbxPropertyValue::byte(2), FbxPropertyValue::byte(3)}, 16},
      {'y', {FbxPropertyValue::short_int(1)}, 15},
      {'i', {FbxPropertyValue::integer(1), FbxPropertyValue::integer(2)}, 21},
      {'f', {FbxPropertyValue::float32(1)}, 17},
      {'l', {FbxPropertyValue::long_int(1), FbxPropertyValue::long_int(2)}, 29},
      {'d', {FbxPropertyValue::float64(1), FbxPropertyValue::float64(2), FbxPropertyValue::float64(3)}, 37},
      {'d', {}, 13},
  };
  for (const auto& c : cases) {
    FbxProperty p(c.code);
    for (const auto& v : c.values) p.push(v);
    EXPECT_TRUE(p.check().has_value()) << c.code;
    EXPECT_EQ(p.encoded_size(), c.size) << c.code;
    ASSERT_EQ(p.value_count(), c.values.size()) << c.code;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(p.value(i), c.values[i]) << c.code << i;
  }
  FbxProperty empty_text('S');
  empty_text.set_data("");
  // An empty S is its code byte and a 4-byte length of zero: 5; the 3-byte R below is 1 + 4 + 3 =
  // 8.
  EXPECT_EQ(empty_text.encoded_size(), 5u);
  FbxProperty raw('R');
  raw.set_data(std::string_view("\x00\x01\x02", 3));
  EXPECT_EQ(raw.encoded_size(), 8u);
}

TEST(FbxProperty, ExtendFillsArraysInPlace) {
  FbxProperty p('i');
  // `extend` makes room for 3 elements and returns where to write them; the count grows at once,
  // while the bytes are only filled afterwards by memcpy.
  std::byte* out = p.extend(3);
  const std::int32_t values[3] = {2, 1, -1};
  std::memcpy(out, values, sizeof values);
  EXPECT_EQ(p.value_count(), 3u);
  EXPECT_EQ(p.value(2), FbxPropertyValue::integer(-1));
  // 13-byte array header + 3 × 4 bytes.
  EXPECT_EQ(p.encoded_size(), 13u + 12);
}

TEST(FbxProperty, ArraySourceWritesTheSameBytesAsHeldValues) {
  // More values than one write piece, so the source is asked several times.
  constexpr std::size_t N = 70001;
  std::vector<double> values(N);
  for (std::size_t i = 0; i < N; ++i) values[i] = static_cast<double>(i) * 0.5 - 3.0;
  FbxNode held = loose_node("A");
  held.create_property('d').append_f64(values);
  FbxNode produced = loose_node("A");
  std::vector<std::pair<std::size_t, std::size_t>> asked;
  // The callback receives the first element index, the element count and the place to write count
  // × 8 bytes.
  produced.create_property('d').set_array_source(N, [&](std::size_t first, std::size_t count, std::byte* out) {
    asked.emplace_back(first, count);
    std::memcpy(out, values.data() + first, count * sizeof(double));
  });
  EXPECT_EQ(produced.size(), held.size());
  EXPECT_EQ(produced.properties().front().value_count(), N);
  EXPECT_EQ(produced.properties().front().value(12345), FbxPropertyValue::float64(values[12345]));
  // Whatever the size and value queries may have asked for is dropped, so only the requests made
  // while writing are checked.
  asked.clear();
  const Bytes a = write_node(held, 3);
  const Bytes b = write_node(produced, 3);
  EXPECT_EQ(a, b);
  ASSERT_GT(asked.size(), 1u);
  std::size_t next = 0;
  // Requests must follow each other with no gap or overlap, each starting where the previous one
  // ended.
  for (auto [first, count] : asked) {
    EXPECT_EQ(first, next);
    next = first + count;
  }
  // Together they cover exactly the N elements.
  EXPECT_EQ(next, N);
}

struct BrokenCase {
  const char* what;
  void (*build)(FbxNode& node);
  ErrorKind kind;
};

TEST(FbxDocument, BrokenPropertiesAndNamesAreRefusedBeforeTheFileExists) {
  const std::vector<BrokenCase> cases = {
      {"long in an I", [](FbxNode& n) { n.create_property('I').push_i64(1); }, ErrorKind::InvalidArgument},
      {"double in an f array", [](FbxNode& n) { n.create_property('f').push_f64(1); }, ErrorKind::InvalidArgument},
      {"ints appended to d", [](FbxNode& n) { n.create_property('d').append_i32(std::vector<std::int32_t>{1}); },
       ErrorKind::InvalidArgument},
      {"two values in a scalar",
       [](FbxNode& n) { n.create_property('I').push_i32(1).push_i32(2); }, ErrorKind::InvalidArgument},
      {"scalar without value", [](FbxNode& n) { n.create_property('D'); }, ErrorKind::InvalidArgument},
      {"S without data", [](FbxNode& n) { n.create_property('S'); }, ErrorKind::InvalidArgument},
      {"value in an S", [](FbxNode& n) { n.create_property('S').set_data("x").push_i32(1); },
       ErrorKind::InvalidArgument},
      {"data on an L", [](FbxNode& n) { n.create_property('L').push_i64(1).set_data("x"); },
       ErrorKind::InvalidArgument},
      {"unknown code", [](FbxNode& n) { n.create_property('Q'); }, ErrorKind::InvalidArgument},
      {"source on a scalar",
       [](FbxNode& n) { n.create_property('D').set_array_source(1, [](std::size_t, std::size_t, std::byte*) {}); },
       ErrorKind::InvalidArgument},
      {"source beside held values",
       [](FbxNode& n) {
         n.create_property('d').push_f64(1).set_array_source(1, [](std::size_t, std::size_t, std::byte*) {});
       },
       ErrorKind::InvalidArgument},
      {"name of 256 bytes", [](FbxNode& n) { n.create_child(std::string(256, 'n')); }, ErrorKind::InvalidArgument},
  };
  for (const auto& c : cases) {
    FbxDocument doc;
    c.build(doc.objects().create_child("Model"));
    auto path = test_output_dir() / "broken.fbx";
    // The file is removed first, so the existence check after the failed save cannot see one left
    // by an earlier case or run.
    std::filesystem::remove(path);
    auto saved = doc.save(path);
    // ASSERT stops the loop at the first case that saves, before the error is read.
    ASSERT_FALSE(saved.has_value()) << c.what;
    EXPECT_EQ(saved.error().kind, c.kind) << c.what << ": " << saved.error().message();
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
  // A name of exactly 255 bytes is fine.
  FbxDocument doc;
  // The name length is stored in one byte, so 255 is the longest name; 256 appears among the
  // refused cases.
  doc.objects().create_child(std::string(255, 'n'));
  auto path = test_output_dir() / "long_name.fbx";
  ASSERT_TRUE(doc.save(path).has_value());
  auto f = walk_fbx_file(path);
  EXPECT_TRUE(f.problems.empty()) << testing::fbx_problems_text(f);
  EXPECT_EQ(f.node("Objects")->children.at(0).name, std::string(255, 'n'));
}

TEST(FbxDocument, FileThatWouldPassTheOffsetLimitIsRefused) {
  FbxDocument doc;
  // 1000 doubles fill 8000 bytes, all zeroed.
  std::memset(doc.objects().create_child("Big").create_property('d').extend(1000), 0, 8000);
  auto path = test_output_dir() / "big.fbx";
  ASSERT_TRUE(doc.save(path).has_value());
  auto walked = walk_fbx_file(path);
  EXPECT_TRUE(walked.problems.empty()) << testing::fbx_problems_text(walked);
  EXPECT_EQ(walked.node("Objects")->child("Big")->properties.at(0).count, 1000u);
  const std::uint64_t size = std::filesystem::file_size(path);
  // The file ends with the 13-byte top-level null record and the 166-byte footer, so subtracting
  // them gives the last record's end offset.
  const std::uint64_t last_end = size - 13 - 166;  // end offset of the last top-level record

  // Exactly at the limit the file is written; one byte less and nothing is created.
  auto at_limit = test_output_dir() / "at_limit.fbx";
  // The third argument is the offset limit; with the limit set to last_end the file comes out byte
  // for byte as the normal save.
  ASSERT_TRUE(save_fbx_document(doc, at_limit, last_end).has_value());
  EXPECT_EQ(read_file(at_limit), read_file(path));
  auto over = test_output_dir() / "over.fbx";
  auto refused = save_fbx_document(doc, over, last_end - 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ErrorKind::TooLarge);
  // The error's value is the offset that broke the limit, here last_end.
  EXPECT_EQ(refused.error().value, last_end);
  EXPECT_FALSE(std::filesystem::exists(over));

}

// Saving twice must give identical bytes, so writing leaves nothing in the document that changes a
// later save.
TEST(FbxDocument, SavingTwiceWritesTheSameBytes) {
  FbxDocument doc;
  FbxNode& model = doc.objects().create_child("Model");
  model.add_object_id();
  model.create_child("Properties70");
  auto a = test_output_dir() / "a.fbx";
  auto b = test_output_dir() / "b.fbx";
  ASSERT_TRUE(doc.save(a).has_value());
  ASSERT_TRUE(doc.save(b).has_value());
  EXPECT_EQ(read_file(a), read_file(b));
  auto f = walk_fbx_file(b);
  EXPECT_TRUE(f.problems.empty()) << testing::fbx_problems_text(f);
}

TEST(FbxDocument, IoFailuresAreReported) {
  FbxDocument doc;
  // A folder that does not exist makes the file unopenable, reported as Io.
  auto missing = doc.save(test_output_dir() / "no_such_folder" / "x.fbx");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  // Writes to /dev/full fail because the device reports it has no space; the test only runs where
  // that device exists.
  if (std::filesystem::exists("/dev/full")) {
    FbxDocument big;
    // A 100000-element array, 800000 bytes, gives the save a large body to write.
    std::memset(big.objects().create_child("Big").create_property('d').extend(100000), 0, 800000);
    auto full = big.save("/dev/full");
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().kind, ErrorKind::Io);
  }
}

// The walker has teeth: every corruption a writer bug could cause is reported.
TEST(FbxWalker, FlagsWrongOffsetsLengthsAndTruncation) {
  FbxDocument doc;
  FbxNode& geometry = doc.objects().create_child("Geometry");
  geometry.add_object_id();
  geometry.create_child("Vertices").create_property('d').append_f64(std::vector<double>{1, 2, 3});
  auto path = test_output_dir() / "good.fbx";
  ASSERT_TRUE(doc.save(path).has_value());
  const Bytes good = read_file(path);
  auto ok = walk_fbx(good);
  ASSERT_TRUE(ok.problems.empty()) << testing::fbx_problems_text(ok);
  const auto& vertices = ok.node("Objects")->child("Geometry")->child("Vertices")->properties.at(0);
  EXPECT_EQ(vertices.reals(), (std::vector<double>{1, 2, 3}));

  const auto* geo = ok.node("Objects")->child("Geometry");
  const auto* vert = geo->child("Vertices");
  // A wrong end offset of a nested record.
  Bytes bad_end = good;
  // Flips the lowest bit of the first 4-byte field of the Geometry record, its end offset.
  bad_end[geo->offset] ^= 0x01;
  EXPECT_FALSE(walk_fbx(bad_end).problems.empty());
  // An array whose byte length disagrees with its count.
  Bytes bad_array = good;
  // Skips Vertices' 13-byte record header, its name and the 1-byte property code, landing on the
  // array's count; the byte length follows 8 bytes later, after the count and encoding fields.
  const std::size_t array_header = vert->offset + 13 + vert->name.size() + 1;
  // The stored byte length of 24 (3 × 8) becomes 23, no longer count × width.
  bad_array[array_header + 8] = 23;
  EXPECT_FALSE(walk_fbx(bad_array).problems.empty());
  // A wrong property list length.
  Bytes bad_list = good;
  // Offset 8 within a record is the low byte of its property list length, the third 4-byte field.
  bad_list[vert->offset + 8] += 1;
  EXPECT_FALSE(walk_fbx(bad_list).problems.empty());
  // A wrong footer byte.
  Bytes bad_footer = good;
  // Only the last footer byte is changed; everything before it stays valid.
  bad_footer[bad_footer.size() - 1] ^= 0xFF;
  EXPECT_FALSE(walk_fbx(bad_footer).problems.empty());
  // Every truncated prefix is reported, never read past its end.
  for (std::size_t n = 0; n < good.size(); ++n) {
    auto f = walk_fbx(std::span<const unsigned char>(good.data(), n));
    EXPECT_FALSE(f.problems.empty()) << "prefix of " << n << " bytes";
  }
}

}  // namespace
}  // namespace vantor::fbx
