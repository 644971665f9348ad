/*
 * Unit tests for the model library's vertex buffer layout and accessors, bone-weight folding,
 * material texture and value ordering, parameter equality, usage display names, hair particle
 * counts and model validation. The vertex tests read raw bytes back with memcpy to pin down where
 * each field lives. The validation test builds one valid model, breaks it one way per case, and
 * checks the error kind and the value reported.
 */
#include "vantor/model/model.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantor::model {
namespace {

TEST(VertexBuffer, StridesAndOffsets) {
  struct Case {
    std::size_t uv, influence, colors, stride;
  } cases[] = {{0, 0, 0, 24}, {1, 0, 0, 32}, {0, 1, 0, 30}, {0, 0, 1, 28}, {2, 4, 1, 68}, {3, 8, 2, 104}};
  for (const auto& c : cases) {
    auto vb = VertexBuffer::with_capacity(10, c.uv, c.influence, c.colors);
    EXPECT_EQ(vb.stride(), c.stride);
    EXPECT_EQ(vb.len(), 0u);
    EXPECT_EQ(vb.data.capacity(), 10 * c.stride);
  }
  // With 2 UV layers, influences start at 24 + 16 = 40. An influence's weight follows its 2-byte
  // bone id at 42, and colours start after 4 six-byte influences at 40 + 24 = 64.
  VertexLayout l{2, 4, 1};
  EXPECT_EQ(l.influence_offset(0), 40u);
  EXPECT_EQ(l.influence_offset(0) + 2, 42u);
  EXPECT_EQ(l.color_offset(0), 64u);
}

TEST(VertexBuffer, FieldsLandAtTheirOffsetsUnaligned) {
  auto vb = VertexBuffer::with_capacity(0, 2, 4, 1);
  for (int i = 0; i < 3; ++i) vb.create_vertex();
  VertexMut v = vb.create_vertex();
  // A fresh vertex reads zero everywhere.
  Vertex fresh = v.view();
  EXPECT_EQ(fresh.position(), Vector3{});
  EXPECT_EQ(fresh.weight(3), (VertexWeight{0, 0.0f}));
  EXPECT_EQ(fresh.color(0), 0u);
  v.set_position({1, 2, 3});
  v.set_normal({0, 0, 1});
  v.set_uv(1, {0.25f, 0.75f});
  v.set_weight(0, {7, 0.5f});   // weight at byte 42: not 4-byte aligned
  v.set_weight(3, {65535, 1.5f});
  v.set_color(0, 0xAABBCCDD);
  EXPECT_EQ(vb.len(), 4u);
  // The fourth vertex starts at 3 * 68 = 204. The offsets below are relative to that start.
  const std::uint8_t* base = vb.data.data() + 3 * 68;
  std::uint16_t bone;
  float w;
  std::memcpy(&bone, base + 40, 2);
  std::memcpy(&w, base + 42, 4);
  EXPECT_EQ(bone, 7u);
  EXPECT_EQ(w, 0.5f);
  std::uint32_t color;
  std::memcpy(&color, base + 64, 4);
  EXPECT_EQ(color, 0xAABBCCDDu);
  Vertex r = vb.vertex(3);
  EXPECT_EQ(r.uv(1), (Vector2{0.25f, 0.75f}));
  EXPECT_EQ(r.weight(3), (VertexWeight{65535, 1.5f}));
  EXPECT_EQ(vb.vertex(2).position(), Vector3{});
}

TEST(Vertex, WeightsByBoneFoldsEveryInfluence) {
  auto vb = VertexBuffer::with_capacity(1, 0, 4, 0);
  VertexMut v = vb.create_vertex();
  v.set_weight(0, {5, 0.25f});
  v.set_weight(1, {2, 0.5f});
  v.set_weight(2, {5, 0.25f});
  v.set_weight(3, {0, 0.0f});
  // Influences are grouped by bone id in ascending order, and duplicate bones are summed (bone 5
  // gets 0.25 + 0.25). A zero-weight influence on bone 0 still appears.
  auto folded = vb.vertex(0).weights_by_bone();
  std::vector<std::pair<std::uint16_t, float>> got(folded.begin(), folded.end());
  std::vector<std::pair<std::uint16_t, float>> expected{{0, 0.0f}, {2, 0.5f}, {5, 0.5f}};
  EXPECT_EQ(got, expected);
}

// Textures are kept sorted by usage, with Albedo before Diffuse before Normal before Unknown.
// Equal usages keep the order they were inserted in. Values also go first by usage here, so Albedo
// moves ahead of Specular.
TEST(Material, InsertTextureKeepsUsageOrderAndInsertionOrder) {
  Material m;
  m.insert_texture({"n1", TextureUsage::Normal, "", 1});
  m.insert_texture({"a", TextureUsage::Albedo, "", 2});
  m.insert_texture({"n2", TextureUsage::Normal, "", 3});
  m.insert_texture({"d", TextureUsage::Diffuse, "", 4});
  std::vector<std::string> names;
  for (const auto& t : m.textures) names.push_back(t.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "d", "n1", "n2"}));
  m.insert_texture({"u", TextureUsage::Unknown, "", 5});  // greater than all: last
  EXPECT_EQ(m.textures.back().file_name, "u");
  Material empty;
  empty.insert_texture({"x", TextureUsage::Metalness, "", 0});
  EXPECT_EQ(empty.textures.size(), 1u);
  m.insert_value({TextureUsage::Specular, LinearColor{1, 0, 0, 1}});
  m.insert_value({TextureUsage::Albedo, std::string("text")});
  EXPECT_EQ(m.values.front().usage, TextureUsage::Albedo);
}

// A NaN channel makes even self-comparison false. Linear and sRGB colours with the same channels
// are also unequal.
TEST(Material, ColoursWithNaNNeverCompareEqual) {
  MaterialParameter a{TextureUsage::Albedo, LinearColor{NAN, 0, 0, 1}};
  EXPECT_FALSE(a == a);
  EXPECT_FALSE((MaterialParameter{TextureUsage::Albedo, LinearColor{1, 1, 1, 1}} ==
                 MaterialParameter{TextureUsage::Albedo, SrgbColor{1, 1, 1, 1}}));
}

TEST(TextureUsage, DisplayText) {
  EXPECT_EQ(texture_usage_name(TextureUsage::Count), "Count");
  EXPECT_EQ(texture_usage_name(TextureUsage::AmbientOcclusion), "Ambient Occlusion");
  EXPECT_EQ(fmt::format("{}", TextureUsage::EmissiveMask), "Emissive Mask");
}

// The expected count is each strand's segments plus one, so 3 + 1 + 2 = 6.
TEST(Hair, ParticleCount) {
  Hair h;
  h.segments = {2, 0, 1};
  EXPECT_EQ(h.expected_particle_count(), 6u);
}

// Each case reports the offending value: the bad index or bone, the ragged byte count 3 * 30 + 1 =
// 91, or 1 for hair.
TEST(ValidateModel, ReportsTheFirstBrokenInvariant) {
  auto base = [] {
    Model m;
    m.skeleton.bones.resize(2);
    m.skeleton.bones[1].parent = 0;
    Mesh mesh;
    mesh.vertices = VertexBuffer::with_capacity(3, 0, 1, 0);
    for (int i = 0; i < 3; ++i) mesh.vertices.create_vertex();
    mesh.faces.push_back({0, 1, 2});
    m.meshes.push_back(std::move(mesh));
    return m;
  };
  EXPECT_TRUE(validate_model(base()));
  struct Case {
    const char* what;
    void (*broken)(Model&);
    std::uint64_t value;
  } cases[] = {
      {"parent after child", [](Model& m) { m.skeleton.bones[0].parent = 1; }, 1},
      {"face index", [](Model& m) { m.meshes[0].faces[0][1] = 3; }, 3},
      {"influence bone", [](Model& m) { m.meshes[0].vertices.vertex_mut(1).set_weight(0, {2, 1.0f}); }, 2},
      {"IK bone", [](Model& m) { m.skeleton.ik_handles.push_back({.end_bone = 9}); }, 9},
      {"constraint", [](Model& m) { m.skeleton.constraints.push_back({.target_bone = 5}); }, 5},
      {"blend shape key", [](Model& m) { m.meshes[0].blend_shapes.push_back({"s", {{3, {}}}, 1.0f}); }, 3},
      {"ragged vertex bytes", [](Model& m) { m.meshes[0].vertices.data.push_back(0); }, 3 * 30 + 1},
      {"hair particles", [](Model& m) { m.hairs.push_back({{}, {1}, {{}}, {}}); }, 1},
  };
  // A fresh base model per case means only the one broken invariant can be reported.
  for (const auto& c : cases) {
    Model m = base();
    c.broken(m);
    auto r = validate_model(m);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidFormat) << c.what;
    EXPECT_EQ(r.error().value, c.value) << c.what;
  }
}

}  // namespace
}  // namespace vantor::model
