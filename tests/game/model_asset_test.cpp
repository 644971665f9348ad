// The model reader's geometry: bones, every vertex element type, palettes, parts and the
// material list, the format's edge cases, the checks that keep a damaged model from reaching
// the writers, and every truncated prefix of a fixture.

#include "model_asset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include <vantor/core/hash.h>

#include "fake_members.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace model = vantor::model;
using testing::Bytes;
using testing::ByteBuilder;
using testing::FakeBone;
using testing::FakeElement;
using testing::FakeModel;
using testing::FakePart;

constexpr float PI = std::numbers::pi_v<float>;

// One vertex as written into the two streams and as expected back from the reader.
struct SampleVertex {
  float position[3];
  float normal[3];   // exact in half precision
  float uv[2][2];    // exact in half precision
  // Each byte reads back as byte / 255, so 128 gives 128/255 ≈ 0.502.
  std::uint8_t weights[4];
  std::uint8_t bone_slots[4];  // indices into the vertex's palette
  std::uint32_t color;
};

// Mesh 0: four vertices; mesh 1: three. Stream 0: position, normal, a skipped element, two UV
// layers (36 bytes). Stream 1: weights, bone indices, colour, a skipped position (16 bytes).
const std::vector<SampleVertex>& sample_vertices() {
  // Four vertices for mesh 0, then three for mesh 1. 65504 is the largest finite half,
  // 0.0009765625 = 2⁻¹⁰, and 5.9604645e-8 ≈ 2⁻²⁴ is the smallest positive half, so the UV decode
  // is checked at both ends of its range.
  static const std::vector<SampleVertex> v = {
      {{1, 2, 3}, {0, 0, 1}, {{0.5f, 0.25f}, {1, 0}}, {255, 0, 0, 0}, {1, 0, 0, 0}, 0x11223344},
      {{-1, 0.5f, 7}, {0, 1, 0}, {{0, 1}, {0.125f, 2}}, {128, 127, 0, 0}, {0, 0, 0, 0}, 0xFF00FF00},
      {{4, 5, 6}, {-1, 0, 0}, {{65504, -2}, {0.0009765625f, 3}}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {{1, 1}, {1, 1}}, {10, 20, 30, 40}, {0, 0, 0, 0}, 1},
      {{9, 9, 9}, {1, 0, 0}, {{2, 2}, {2, 2}}, {255, 0, 0, 0}, {0, 0, 0, 0}, 2},
      {{8, 8, 8}, {0, 0, -1}, {{3, 3}, {3, 3}}, {255, 0, 0, 0}, {0, 0, 0, 0}, 3},
      {{7, 7, 7}, {0, -1, 0}, {{5.9604645e-8f, 4}, {4, 4}}, {255, 0, 0, 0}, {0, 0, 0, 0}, 4},
  };
  return v;
}

FakeModel sample_model() {
  FakeModel m;
  // Bone 0 names itself as parent, which the reader turns into a root; bone 1 is turned π/2 about
  // X and scaled by 2.
  m.bones = {FakeBone{"root", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
             FakeBone{"arm", 0, {1, 2, 3}, {PI / 2, 0, 0}, {2, 2, 2}}};
  m.material_names = {"skin", "cloth"};
  // The first field is the stream; the tests read the second as the type and the third as the
  // layer index, so TEXCOORD0 and TEXCOORD1 share type 3 with layers 0 and 1.
  m.elements = {FakeElement{0, 0, 0, "POSITION"}, FakeElement{0, 1, 0, "NORMAL"},
                FakeElement{0, 2, 0, "TANGENT"},  FakeElement{0, 3, 0, "TEXCOORD0"},
                FakeElement{0, 3, 1, "TEXCOORD1"}, FakeElement{1, 4, 0, "WEIGHTS"},
                FakeElement{1, 5, 0, "BONES"},     FakeElement{1, 6, 0, "COLOR"},
                FakeElement{1, 0, 7, "PACKED"}};
  // Stream 0 per vertex holds 12 position bytes and a 4-byte filler, three halves and a 2-byte
  // filler, 4 tangent bytes and four UV halves: 16 + 8 + 4 + 8 = 36. Stream 1 holds 4 weight
  // bytes, 4 slot bytes, the colour and 4 more bytes: 16.
  m.stream_strides = {36, 16};
  ByteBuilder s0, s1;
  for (const SampleVertex& v : sample_vertices()) {
    s0.f32(v.position[0]).f32(v.position[1]).f32(v.position[2]).u32(0xBADF00D);
    s0.half(v.normal[0]).half(v.normal[1]).half(v.normal[2]).u16(0xABCD);
    s0.u32(0xDEADBEEF);
    s0.half(v.uv[0][0]).half(v.uv[0][1]).half(v.uv[1][0]).half(v.uv[1][1]);
    for (std::uint8_t w : v.weights) s1.u8(w);
    for (std::uint8_t b : v.bone_slots) s1.u8(b);
    // 0x3F800000 is the float 1.0, the value behind the skipped PACKED element.
    s1.u32(v.color).u32(0x3F800000);
  }
  m.streams = {s0.bytes, s1.bytes};
  m.mesh_vertex_counts = {4, 3};
  // Nine indices make three faces: two in mesh 0 and {2, 1, 0} in mesh 1, with indices counted
  // within each mesh.
  m.indices = {0, 1, 2, 1, 2, 3, 2, 1, 0};
  // One face per part: faces 0 and 1 of mesh 0, then mesh 1's face. The tests below read part 1 as
  // material cloth starting at face 1, and part 2 as lying on mesh 1.
  m.parts = {FakePart{0, 0, 0, 0, 1}, FakePart{1, 1, 0, 3, 1}, FakePart{0, 1, 1, 6, 1}};
  // Palette 0 maps slot 0 to bone 1 and slot 1 to bone 0; palette 1 maps slot 0 to bone 0.
  m.palettes = {{1, 0}, {0}};
  return m;
}

// Copies the bytes into BulkBytes; a missing map stays nullopt, which the tests treat differently
// from an empty one.
ReaderResult<ModelGeometry> parse(const Bytes& data, const std::optional<Bytes>& map = std::nullopt) {
  std::optional<vantor::BulkBytes> m;
  if (map) m = vantor::BulkBytes(map->begin(), map->end());
  return parse_model_geometry(vantor::BulkBytes(data.begin(), data.end()), std::move(m));
}

TEST(ModelAsset, ReadsBonesWithRootsRotationsAndWorldTransforms) {
  const auto g = parse(testing::model_data(sample_model()));
  ASSERT_TRUE(g.has_value()) << g.error().message();
  const auto& bones = g->model.skeleton.bones;
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones[0].name, "root");
  EXPECT_EQ(bones[0].parent, -1);  // parent 0 on bone 0
  EXPECT_EQ(bones[0].local_rotation, (model::Quaternion{0, 0, 0, 1}));
  EXPECT_EQ(bones[1].parent, 0);
  // π/2 about X is stored with half angles: x = sin(π/4) and w = cos(π/4), both ≈ 0.7071.
  EXPECT_FLOAT_EQ(bones[1].local_rotation.x, std::sin(PI / 4));
  EXPECT_EQ(bones[1].local_rotation.y, 0.0f);
  EXPECT_EQ(bones[1].local_rotation.z, 0.0f);
  EXPECT_FLOAT_EQ(bones[1].local_rotation.w, std::cos(PI / 4));
  EXPECT_EQ(bones[1].local_scale, (model::Vector3{2, 2, 2}));
  // The root sits at the origin unrotated and unscaled, so bone 1's world position equals its
  // local (1, 2, 3).
  EXPECT_EQ(bones[1].world_position, (model::Vector3{1, 2, 3}));
  EXPECT_TRUE(bones[1].segment_scale_compensate);
  EXPECT_EQ(g->model.up_axis, model::Axis::Y);
}

TEST(ModelAsset, DecodesEveryElementTypeExactly) {
  const auto g = parse(testing::model_data(sample_model()));
  ASSERT_TRUE(g.has_value()) << g.error().message();
  ASSERT_EQ(g->model.meshes.size(), 2u);
  const auto& samples = sample_vertices();
  // next walks the sample list across both meshes, since mesh 1's vertices follow mesh 0's in the
  // streams.
  std::size_t next = 0;
  for (const model::Mesh& mesh : g->model.meshes) {
    EXPECT_FALSE(mesh.material.has_value());
    EXPECT_EQ(mesh.skinning_method, model::SkinningMethod::Linear);
    EXPECT_EQ(mesh.vertices.uv_layers, 2u);
    EXPECT_EQ(mesh.vertices.colors, 1u);
    // Four weight bytes give four influences per vertex.
    EXPECT_EQ(mesh.vertices.maximum_influence, 4u);
    for (std::size_t i = 0; i < mesh.vertices.len(); ++i, ++next) {
      const SampleVertex& s = samples[next];
      const model::Vertex v = mesh.vertices.vertex(i);
      EXPECT_EQ(v.position(), (model::Vector3{s.position[0], s.position[1], s.position[2]})) << next;
      EXPECT_EQ(v.normal(), (model::Vector3{s.normal[0], s.normal[1], s.normal[2]})) << next;
      EXPECT_EQ(v.uv(0), (model::Vector2{s.uv[0][0], s.uv[0][1]})) << next;
      EXPECT_EQ(v.uv(1), (model::Vector2{s.uv[1][0], s.uv[1][1]})) << next;
      EXPECT_EQ(v.color(0), s.color) << next;
      for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(v.weight(j).value, static_cast<float>(s.weights[j]) / 255.0f) << next << "/" << j;
      }
    }
  }
  // Weight bytes 255, 128 and 0; bone slots through the palettes: vertex 0 uses palette 0
  // ([1, 0]) so slot byte 1 names bone 0 and byte 0 bone 1; the later part gives vertices 1 and
  // 2 palette 1.
  const model::Vertex v0 = g->model.meshes[0].vertices.vertex(0);
  EXPECT_EQ(v0.weight(0), (model::VertexWeight{0, 1.0f}));
  EXPECT_EQ(v0.weight(1).bone, 1u);
  // Vertex 1's slot byte 0 goes through palette 1 to bone 0, with weight byte 128.
  EXPECT_EQ(g->model.meshes[0].vertices.vertex(1).weight(0), (model::VertexWeight{0, 128.0f / 255.0f}));
  // Faces taken as stored; parts in record order with the face counts before them.
  EXPECT_EQ(g->model.meshes[0].faces, (model::FaceBuffer{{0, 1, 2}, {1, 2, 3}}));
  EXPECT_EQ(g->model.meshes[1].faces, (model::FaceBuffer{{2, 1, 0}}));
  ASSERT_EQ(g->parts.size(), 3u);
  EXPECT_EQ(g->parts[1].material_name, "cloth");
  // Part 1 starts at index 3, which is the second face.
  EXPECT_EQ(g->parts[1].first_face, 1u);
  EXPECT_EQ(g->parts[2].mesh_index, 1u);
}

TEST(ModelAsset, MaterialsComeFromTheMapOrFromTheNames) {
  const Bytes data = testing::model_data(sample_model());
  const auto named = parse(data);
  ASSERT_TRUE(named.has_value());
  EXPECT_FALSE(named->material_map.has_value());
  // Without a map, materials come from the model's name list, in its order.
  const auto plain = unbuilt_materials(*named);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].name, "skin");
  EXPECT_EQ(plain[1].name, "cloth");

  const auto k1 = testing::make_key(11), k2 = testing::make_key(12);
  const auto mapped = parse(data, testing::material_map({{"cloth", k1}, {"skin", k2}, {"hair", k1}}));
  ASSERT_TRUE(mapped.has_value()) << mapped.error().message();
  ASSERT_TRUE(mapped->material_map.has_value());
  // Entries keep the map's order, including hair, which no part uses; each key is hashed as its 16
  // bytes.
  EXPECT_EQ(*mapped->material_map,
            (std::vector<ModelMaterialReference>{{"cloth", vantor::xxh3_64(k1.data(), 16)},
                                                 {"skin", vantor::xxh3_64(k2.data(), 16)},
                                                 {"hair", vantor::xxh3_64(k1.data(), 16)}}));
  // The merged model: one mesh per material name, each finding its material by name.
  auto built = assemble_model(*mapped, unbuilt_materials(*mapped));
  ASSERT_TRUE(built.has_value()) << built.error().message();
  // There are three materials from the map but only two meshes, because hair has no faces.
  ASSERT_EQ(built->materials.size(), 3u);
  ASSERT_EQ(built->meshes.size(), 2u);
  EXPECT_EQ(built->meshes[0].material, 1u);  // skin
  EXPECT_EQ(built->meshes[0].faces.size(), 2u);
  // Skin merges part 0's face of mesh 0 and part 2's face of mesh 1, three vertices each: 2 faces
  // and 6 vertices. Cloth gets part 1's single face and its 3 vertices.
  EXPECT_EQ(built->meshes[0].vertices.len(), 6u);
  EXPECT_EQ(built->meshes[1].material, 0u);  // cloth
  EXPECT_EQ(built->meshes[1].vertices.len(), 3u);

  // A map shorter than 28 bytes fails the whole model.
  const auto short_map = parse(data, Bytes(27, 0));
  ASSERT_FALSE(short_map.has_value());
  EXPECT_TRUE(short_map.error().is_unexpected_eof());
}

TEST(ModelAsset, EdgeCasesOfTheFormat) {
  // No meshes; parts and elements naming what does not exist are never used.
  FakeModel empty = sample_model();
  // With no meshes, the part on mesh 99 and the elements on stream 9 are never consulted.
  empty.mesh_vertex_counts.clear();
  empty.parts.push_back(FakePart{99, 0, 5, 0, 1000});
  empty.elements.push_back(FakeElement{9, 99, 0});
  empty.elements.push_back(FakeElement{9, 3, 2});
  const auto none = parse(testing::model_data(empty));
  ASSERT_TRUE(none.has_value()) << none.error().message();
  EXPECT_TRUE(none->model.meshes.empty());

  // Elements on a stream that does not exist still count toward the layers.
  FakeModel extra = sample_model();
  extra.elements.push_back(FakeElement{7, 3, 2});
  extra.elements.push_back(FakeElement{7, 6, 1});
  const auto layers = parse(testing::model_data(extra));
  ASSERT_TRUE(layers.has_value()) << layers.error().message();
  // Layer index 2 makes three UV layers, and colour index 1 makes two colour sets.
  EXPECT_EQ(layers->model.meshes[0].vertices.uv_layers, 3u);
  EXPECT_EQ(layers->model.meshes[0].vertices.colors, 2u);

  // A mesh of no vertices reads no stream data; without faces it is valid.
  FakeModel zero = sample_model();
  zero.mesh_vertex_counts = {4, 0, 3};
  // The last face moves to mesh 2, so mesh 1 has neither vertices nor faces.
  zero.parts[2].mesh = 2;
  zero.streams.clear();  // stream offsets then point at the index data: mesh 1 reads none
  zero.streams = sample_model().streams;
  const auto z = parse(testing::model_data(zero));
  ASSERT_TRUE(z.has_value()) << z.error().message();
  ASSERT_EQ(z->model.meshes.size(), 3u);
  EXPECT_EQ(z->model.meshes[1].vertices.len(), 0u);
  // Mesh 1 took no stream bytes, so mesh 2 starts at the fifth sample vertex, (9, 9, 9).
  EXPECT_EQ(z->model.meshes[2].vertices.vertex(0).position(), (model::Vector3{9, 9, 9}));

  // A vertex no face of its own mesh names takes the palette an earlier mesh gave its index.
  FakeModel shared = sample_model();
  // Mesh 1's face names only its vertex 1, which leaves vertices 0 and 2 to the palettes that mesh
  // 0's faces gave indices 0 and 2.
  shared.indices = {0, 1, 2, 1, 2, 3, 1, 1, 1};
  const auto sh = parse(testing::model_data(shared));
  ASSERT_TRUE(sh.has_value()) << sh.error().message();

  // Bone-less models keep their influences as stored.
  FakeModel boneless = sample_model();
  boneless.bones.clear();
  // Slot values pass through the palette unchecked against bones: vertex 0's slot 1 in palette 0
  // gives 901.
  boneless.palettes = {{900, 901}, {902}};
  const auto bl = parse(testing::model_data(boneless));
  ASSERT_TRUE(bl.has_value()) << bl.error().message();
  EXPECT_EQ(bl->model.meshes[0].vertices.vertex(0).weight(0).bone, 901u);
}

// io_kind is compared only when kind is Io; it defaults to Os for the cases that leave it out.
struct DamageCase {
  const char* name;
  std::function<void(FakeModel&)> damage;
  ReaderErrorKind kind;
  IoErrorKind io_kind = IoErrorKind::Os;
};

TEST(ModelAsset, DamagedModelsFailWithTheirCause) {
  // Each case changes one thing in the sample: a parent not before its bone or beyond the bones; a
  // part material or palette beyond its table; a face index past its mesh; faces on an emptied
  // mesh; counts 5 and 2, still 7 vertices, leaving one unnamed; palettes too short for slot 1 or
  // naming bone 2 of 2; unknown type 7; layer or slot indices beyond the declared counts; a
  // 40-byte stride over 36-byte data (280 bytes needed, 252 present); a face count past the index
  // data; a bone name that is not UTF-8.
  const std::vector<DamageCase> cases = {
      {"parent_after_the_bone", [](FakeModel& m) { m.bones[0].parent = 1; }, ReaderErrorKind::InvalidData},
      {"parent_beyond_the_bones", [](FakeModel& m) { m.bones[1].parent = 7; }, ReaderErrorKind::InvalidData},
      {"part_material_beyond_names", [](FakeModel& m) { m.parts[0].material = 2; }, ReaderErrorKind::InvalidData},
      {"face_index_beyond_vertices", [](FakeModel& m) { m.indices[2] = 4; }, ReaderErrorKind::InvalidData},
      {"faces_of_an_empty_mesh", [](FakeModel& m) { m.mesh_vertex_counts[1] = 0; }, ReaderErrorKind::InvalidData},
      {"vertex_named_by_no_face", [](FakeModel& m) { m.mesh_vertex_counts[0] = 5; m.mesh_vertex_counts[1] = 2; },
       ReaderErrorKind::InvalidData},
      {"palette_index_beyond_palettes", [](FakeModel& m) { m.parts[1].palette = 2; }, ReaderErrorKind::InvalidData},
      {"bone_slot_beyond_the_palette", [](FakeModel& m) { m.palettes[0] = {1}; }, ReaderErrorKind::InvalidData},
      {"influence_beyond_the_bones", [](FakeModel& m) { m.palettes[1] = {2}; }, ReaderErrorKind::InvalidData},
      {"element_type_7", [](FakeModel& m) { m.elements[2].type = 7; }, ReaderErrorKind::InvalidData},
      {"position_index_3", [](FakeModel& m) { m.elements[0].index = 3; }, ReaderErrorKind::InvalidData},
      {"uv_layer_beyond_count", [](FakeModel& m) { m.elements[4].index = 2; }, ReaderErrorKind::InvalidData},
      {"colour_layer_beyond_count", [](FakeModel& m) { m.elements[7].index = 1; }, ReaderErrorKind::InvalidData},
      {"weight_slots_beyond_count", [](FakeModel& m) { m.elements[5].index = 1; }, ReaderErrorKind::InvalidData},
      {"short_stream", [](FakeModel& m) { m.streams[1].pop_back(); m.indices.clear(); m.parts.clear(); m.stream_strides = {40, 16}; },
       ReaderErrorKind::InvalidData},
      {"short_faces", [](FakeModel& m) { m.parts[2].face_count = 100000; }, ReaderErrorKind::Io, IoErrorKind::UnexpectedEof},
      {"bone_name_not_utf8", [](FakeModel& m) { m.bones[1].name = "\xC0\xAF"; }, ReaderErrorKind::Io, IoErrorKind::InvalidData},
  };
  for (const DamageCase& c : cases) {
    FakeModel m = sample_model();
    c.damage(m);
    const auto r = parse(testing::model_data(m));
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().message();
    if (c.kind == ReaderErrorKind::Io) {
      EXPECT_EQ(r.error().io_kind, c.io_kind) << c.name;
    }
  }
}

TEST(ModelAsset, HugeCountsFailBeforeAnythingIsAllocated) {
  testing::FakeLayout layout;
  const Bytes good = testing::model_data(sample_model(), &layout);
  // Copies the valid model and overwrites one u32 at the given byte offset.
  const auto patched = [&](std::size_t at, std::uint32_t v) {
    ByteBuilder b{good};
    b.put_u32_at(at, v);
    return b.bytes;
  };
  // A mesh of 4 billion vertices with streams: its vertices cannot all have a palette.
  const auto many = parse(patched(layout.at("mesh_vertex_counts_offset"), 0xFFFFFFFFu));
  ASSERT_FALSE(many.has_value());
  EXPECT_EQ(many.error().kind, ReaderErrorKind::InvalidData);
  // Without streams nothing backs the vertices: the decode budget refuses them.
  FakeModel streamless = sample_model();
  streamless.stream_strides.clear();
  streamless.streams.clear();
  testing::FakeLayout l2;
  Bytes s = testing::model_data(streamless, &l2);
  ByteBuilder sb{s};
  sb.put_u32_at(l2.at("mesh_vertex_counts_offset"), 0xFFFFFFFFu);
  sb.put_u32_at(l2.at("mesh_vertex_counts_offset") + 4, 0);
  const auto streamless_many = parse(sb.bytes);
  ASSERT_FALSE(streamless_many.has_value());
  EXPECT_EQ(streamless_many.error().kind, ReaderErrorKind::InvalidData);
  // Counts larger than their tables are unexpected ends.
  for (std::size_t field : {16u, 52u, 68u, 76u, 88u, 96u, 116u}) {
    const auto r = parse(patched(field, 0x7FFFFFFFu));
    ASSERT_FALSE(r.has_value()) << field;
  }
  // One name for a million bones would decode far beyond the member.
  FakeModel named = sample_model();
  named.bones.clear();
  named.mesh_vertex_counts.clear();
  Bytes n = testing::model_data(named);
  ByteBuilder nb{n};
  const std::uint32_t bones = 200000;
  const std::uint32_t table = nb.size();
  // 200000 offsets all point to one 2000-byte name placed right after the table, so decoding every
  // bone name would produce 200000 × 2000 = 400,000,000 bytes from a member under a megabyte.
  for (std::uint32_t i = 0; i < bones; ++i) nb.u32(table + 4 * bones);
  nb.cstring(std::string(2000, 'b'));
  // Writes the bone count at byte 16 and the table's offset at byte 28 of the header.
  nb.put_u32_at(16, bones);
  nb.put_u32_at(28, table);
  const auto r = parse(nb.bytes);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ReaderErrorKind::InvalidData) << r.error().message();
}

TEST(ModelAsset, EveryTruncatedPrefixFailsCleanly) {
  const Bytes data = testing::model_data(sample_model());
  // Every strict prefix must fail, because the model's data cannot end early and still parse.
  for (std::size_t n = 0; n < data.size(); ++n) {
    EXPECT_FALSE(parse(Bytes(data.begin(), data.begin() + n)).has_value()) << n;
  }
  const Bytes map = testing::material_map({{"skin", testing::make_key(1)}, {"cloth", testing::make_key(2)}});
  // Map prefixes include the empty one at n = 0, which fails like any present map under 28 bytes.
  for (std::size_t n = 0; n < map.size(); ++n) {
    EXPECT_FALSE(parse(data, Bytes(map.begin(), map.begin() + n)).has_value()) << n;
  }
  // The full map with the full model parses, so the failures above come from the cuts.
  EXPECT_TRUE(parse(data, map).has_value());
}

TEST(ModelAsset, ReadsAnInstalledAssetWithOrWithoutItsMaterialMap) {
  const Bytes data = testing::model_data(sample_model());
  // Three installs: model data with a map member, Tiles-packed model data alone, and an asset with
  // neither member.
  const auto entries = testing::install_assets(
      vantor::testing::test_output_dir() / "game",
      {testing::fake_asset(1, "chars/hero/body.mdl", "Model",
                           {testing::FakeMember{"modeldata.mdl", data},
                            testing::FakeMember{"materialmap.bin",
                                                testing::material_map({{"skin", testing::make_key(3)}})}}),
       testing::fake_asset(2, "chars/hero/bare.mdl", "Model",
                           {testing::FakeMember{"modeldata.mdl", data, false, testing::Packing::Tiles}}),
       testing::fake_asset(3, "chars/hero/none.mdl", "Model", {testing::FakeMember{"x", {1}}})});
  const auto with_map = read_model_geometry(entries[0]);
  ASSERT_TRUE(with_map.has_value()) << with_map.error().message();
  ASSERT_TRUE(with_map->material_map.has_value());
  EXPECT_EQ(with_map->material_map->size(), 1u);
  const auto bare = read_model_geometry(entries[1]);
  ASSERT_TRUE(bare.has_value()) << bare.error().message();
  EXPECT_FALSE(bare->material_map.has_value());
  EXPECT_EQ(bare->model.meshes.size(), 2u);
  // Without modeldata.mdl the read fails with MissingMember.
  EXPECT_EQ(read_model_geometry(entries[2]).error().kind, ReaderErrorKind::MissingMember);
}

}  // namespace
}  // namespace duskreaver

namespace duskreaver {
namespace {

// Seeds of the model fuzz target: [material map length u16][materialmap.bin][modeldata.mdl].
TEST(ModelAsset, DISABLED_WriteFuzzSeeds) {
  const auto seed = [](const Bytes& map, const Bytes& data) {
    ByteBuilder out;
    // A zero length prefix followed by no map bytes is the no-map seed.
    out.u16(static_cast<std::uint16_t>(map.size())).raw(map).raw(data);
    return out.bytes;
  };
  const Bytes data = testing::model_data(sample_model());
  testing::write_fuzz_seed("fuzz_model_asset", "two_materials_no_map", seed({}, data));
  testing::write_fuzz_seed(
      "fuzz_model_asset", "two_materials_with_map",
      seed(testing::material_map({{"skin", testing::make_key(1)}, {"cloth", testing::make_key(2)}}), data));
}

}  // namespace
}  // namespace duskreaver
