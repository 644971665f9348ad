/*
 * Checks the operations that change or summarise a whole model. Scaling multiplies only positional
 * values and leaves directions, rotations, scales and other vertex attributes alone. World
 * transforms are computed bone by bone in order, each child placed through its parent's world
 * position, rotation and scale, and give the same point as the row-vector matrix product. Material
 * deduplication folds equal materials in first-use order and renumbers mesh and hair indices.
 * Merging orders textures and values by usage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vantor/model/model.h"

namespace vantor::model {
namespace {

// One vertex per position, each with the same normal, UVs, weight and colour, so a test can tell
// whether anything besides the position changed.
Mesh mesh_with_positions(std::vector<Vector3> positions, std::size_t uv_layers = 1) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(positions.size(), uv_layers, 1, 1);
  for (const Vector3& p : positions) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position(p);
    v.set_normal({0, 0, 1});
    // uv_layers may be 0, in which case no UV is set; VertexCount builds meshes with different
    // layer counts this way.
    for (std::size_t l = 0; l < uv_layers; ++l) v.set_uv(l, {0.25f, 0.5f});
    v.set_weight(0, {3, 0.75f});
    v.set_color(0, 0x11223344);
  }
  return mesh;
}

Model model_for_scaling() {
  Model model;
  Mesh mesh = mesh_with_positions({{1, 2, 3}, {-1, 0.5f, 4}});
  // The blend shape moves only vertex 1, by (0.5, 0, -1), with a weight scale that scaling must
  // not touch.
  mesh.blend_shapes.push_back(BlendShape{"smile", {{1, Vector3{0.5f, 0, -1}}}, 0.5f});
  model.meshes.push_back(std::move(mesh));
  // The two hair particles are positions, so they must scale.
  model.hairs.push_back(Hair{std::nullopt, {1}, {{1, 1, 1}, {2, 2, 2}}, std::nullopt});
  Bone bone;
  bone.local_position = {1, 2, 3};
  bone.world_position = {4, 5, 6};
  // This quaternion has length 1, since 0.36 + 0.64 = 1.
  bone.local_rotation = {0, 0, 0.6f, 0.8f};
  bone.local_scale = {2, 2, 2};
  bone.world_scale = {3, 3, 3};
  model.skeleton.bones = {bone};
  // One IK handle with a target offset and one without, and one constraint of each offset kind, so
  // scaling can be seen to touch only the Vector3 values.
  model.skeleton.ik_handles.push_back(IkHandle{.target_offset = Vector3{1, 0, 0}});
  model.skeleton.ik_handles.push_back(IkHandle{});
  model.skeleton.constraints.push_back(Constraint{.offset = Vector3{0, 1, 0}});
  model.skeleton.constraints.push_back(Constraint{.offset = Quaternion{0.5f, 0.5f, 0.5f, 0.5f}});
  model.skeleton.constraints.push_back(Constraint{.offset = MaintainOffset{}});
  return model;
}

TEST(ModelScale, ByOneChangesNothing) {
  Model model = model_for_scaling();
  const Model before = model_for_scaling();
  model.scale(1.0f);
  // Comparing the raw vertex data checks every attribute at once.
  EXPECT_EQ(model.meshes[0].vertices.data, before.meshes[0].vertices.data);
  EXPECT_EQ(model.meshes[0].blend_shapes[0].target_positions, before.meshes[0].blend_shapes[0].target_positions);
  EXPECT_EQ(model.hairs[0].particles, before.hairs[0].particles);
  EXPECT_EQ(model.skeleton.bones[0].local_position, before.skeleton.bones[0].local_position);
}

TEST(ModelScale, ByHundredScalesPositionsOnly) {
  Model model = model_for_scaling();
  model.scale(100.0f);
  const VertexBuffer& vb = model.meshes[0].vertices;
  EXPECT_EQ(vb.vertex(0).position(), (Vector3{100, 200, 300}));
  EXPECT_EQ(vb.vertex(1).position(), (Vector3{-100, 50, 400}));
  // The rest of each vertex is untouched.
  EXPECT_EQ(vb.vertex(1).normal(), (Vector3{0, 0, 1}));
  EXPECT_EQ(vb.vertex(1).uv(0), (Vector2{0.25f, 0.5f}));
  EXPECT_EQ(vb.vertex(1).weight(0), (VertexWeight{3, 0.75f}));
  EXPECT_EQ(vb.vertex(1).color(0), 0x11223344u);
  // Blend shape targets are positional offsets, so 0.5 and -1 become 50 and -100, while
  // target_weight_scale stays 0.5.
  EXPECT_EQ(model.meshes[0].blend_shapes[0].target_positions.at(1), (Vector3{50, 0, -100}));
  EXPECT_EQ(model.meshes[0].blend_shapes[0].target_weight_scale, 0.5f);
  EXPECT_EQ(model.hairs[0].particles[1], (Vector3{200, 200, 200}));
  const Bone& bone = model.skeleton.bones[0];
  // Local and world positions scale by 100; scales and rotations are not lengths and stay as set.
  EXPECT_EQ(bone.local_position, (Vector3{100, 200, 300}));
  EXPECT_EQ(bone.world_position, (Vector3{400, 500, 600}));
  EXPECT_EQ(bone.local_scale, (Vector3{2, 2, 2}));
  EXPECT_EQ(bone.world_scale, (Vector3{3, 3, 3}));
  EXPECT_EQ(bone.local_rotation, (Quaternion{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(model.skeleton.ik_handles[0].target_offset, (Vector3{100, 0, 0}));
  // An absent target offset stays absent rather than becoming a scaled zero.
  EXPECT_FALSE(model.skeleton.ik_handles[1].target_offset.has_value());
  // Only the Vector3 constraint offset scales; the Quaternion and MaintainOffset alternatives are
  // left alone.
  EXPECT_EQ(std::get<Vector3>(model.skeleton.constraints[0].offset), (Vector3{0, 100, 0}));
  EXPECT_EQ(std::get<Quaternion>(model.skeleton.constraints[1].offset), (Quaternion{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(std::holds_alternative<MaintainOffset>(model.skeleton.constraints[2].offset));
}

// A test bone with a parent index (-1 for a root) and a local transform; its world fields keep
// their defaults until compute_world_transforms fills them.
Bone bone(int parent, Vector3 position, Quaternion rotation = {}, Vector3 scale = {1, 1, 1}) {
  Bone b;
  b.parent = parent;
  b.local_position = position;
  b.local_rotation = rotation;
  b.local_scale = scale;
  return b;
}

TEST(WorldTransforms, RootTakesLocalAndChildAddsPosition) {
  Skeleton skeleton;
  // Bone 0 is a root with a rotation and a scale, bone 1 a plain root, and bone 2 a child of bone
  // 1.
  skeleton.bones = {bone(-1, {1, 2, 3}, {0, 0, 0.6f, 0.8f}, {2, 3, 4}), bone(-1, {1, 2, 3}),
                    bone(1, {1.5f, -2.5f, 0.5f})};
  ASSERT_TRUE(skeleton.compute_world_transforms());
  EXPECT_EQ(skeleton.bones[0].world_position, (Vector3{1, 2, 3}));
  EXPECT_EQ(skeleton.bones[0].world_rotation, (Quaternion{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(skeleton.bones[0].world_scale, (Vector3{2, 3, 4}));
  // Under an identity parent the positions add: (1, 2, 3) + (1.5, -2.5, 0.5) = (2.5, -0.5, 3.5).
  // The default rotation composes to (0, 0, 0, 1).
  EXPECT_EQ(skeleton.bones[2].world_position, (Vector3{2.5f, -0.5f, 3.5f}));
  EXPECT_EQ(skeleton.bones[2].world_rotation, (Quaternion{0, 0, 0, 1}));
}

TEST(WorldTransforms, ParentScaleAfterRotationAndZeroQuaternionAsIdentity) {
  Skeleton skeleton;
  // The all-zero rotation is treated as identity when placing children, yet it is passed on
  // unchanged as bone 1's world rotation.
  skeleton.bones = {bone(-1, {1, 2, 3}, {0, 0, 0, 0}, {2, 2, 2}), bone(0, {1.5f, -2.5f, 0.5f}),
                    bone(1, {1, 0, 0})};
  ASSERT_TRUE(skeleton.compute_world_transforms());
  // (1, 2, 3) + 2 × (1.5, -2.5, 0.5) = (4, -3, 4), and bone 1 inherits the world scale of 2.
  EXPECT_EQ(skeleton.bones[1].world_position, (Vector3{4, -3, 4}));
  EXPECT_EQ(skeleton.bones[1].world_rotation, (Quaternion{0, 0, 0, 0}));
  EXPECT_EQ(skeleton.bones[1].world_scale, (Vector3{2, 2, 2}));
  // (4, -3, 4) + 2 × (1, 0, 0) = (6, -3, 4): the root's scale reaches bone 2 through bone 1's
  // world scale.
  EXPECT_EQ(skeleton.bones[2].world_position, (Vector3{6, -3, 4}));
}

TEST(WorldTransforms, RotationThenNonUniformScale) {
  const float h = std::sqrt(0.5f);
  Skeleton skeleton;
  // 90 degrees about Z, then scale (1, 3, 1): local x goes to y, then is scaled by 3.
  skeleton.bones = {bone(-1, {10, 0, 0}, {0, 0, h, h}, {1, 3, 1}), bone(0, {1, 0, 0})};
  ASSERT_TRUE(skeleton.compute_world_transforms());
  // (1, 0, 0) turns to (0, 1, 0), becomes (0, 3, 0) after scaling, and lands at (10, 3, 0). NEAR
  // allows for the rounding of sqrt(0.5).
  EXPECT_NEAR(skeleton.bones[1].world_position.x, 10.0f, 1e-5f);
  EXPECT_NEAR(skeleton.bones[1].world_position.y, 3.0f, 1e-5f);
  // A mirrored parent flips the rotated offset along x.
  skeleton.bones = {bone(-1, {1, 1, 1}, {}, {-1, 2, 1}), bone(0, {1.5f, -2.5f, 0.5f})};
  ASSERT_TRUE(skeleton.compute_world_transforms());
  // (1.5, -2.5, 0.5) × (-1, 2, 1) = (-1.5, -5, 0.5), plus (1, 1, 1) gives (-0.5, -4, 1.5).
  EXPECT_EQ(skeleton.bones[1].world_position, (Vector3{-0.5f, -4, 1.5f}));
}

TEST(WorldTransforms, QuaternionLengthDoesNotScale) {
  Skeleton a, b;
  // a's quaternion is b's times 2, and the child positions must match exactly, so the quaternion's
  // length has no effect on the offset.
  a.bones = {bone(-1, {0, 0, 0}, {0.2f, 0.4f, 0.6f, 1.854f}), bone(0, {1, 2, 3})};
  b.bones = {bone(-1, {0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.927f}), bone(0, {1, 2, 3})};
  ASSERT_TRUE(a.compute_world_transforms());
  ASSERT_TRUE(b.compute_world_transforms());
  EXPECT_EQ(a.bones[1].world_position, b.bones[1].world_position);
}

TEST(WorldTransforms, ParentNotEarlierIsAnError) {
  // Parent 1 is the bone itself, 2 a later bone, and 7 no bone at all; all three are rejected,
  // since a parent must come earlier.
  for (int parent : {1, 2, 7}) {
    Skeleton skeleton;
    skeleton.bones = {bone(-1, {1, 0, 0}), bone(parent, {0, 1, 0}), bone(-1, {})};
    auto result = skeleton.compute_world_transforms();
    ASSERT_FALSE(result) << parent;
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidFormat);
    EXPECT_EQ(result.error().value, static_cast<std::uint64_t>(parent));
    // Bone 0 is computed before the error at bone 1, so its world position already equals its
    // local one; that result is not rolled back.
    EXPECT_EQ(skeleton.bones[0].world_position, (Vector3{1, 0, 0}));
  }
}

TEST(MatrixMultiply, RowAfterRow) {
  RowMajorMatrix4 a{}, b{};
  // a holds 1 to 16 and b holds 16 down to 1, row by row.
  for (std::size_t i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>(16 - i);
  }
  const RowMajorMatrix4 c = matrix_multiply(a, b);
  // Row 0 of a (1 2 3 4) times column 0 of b (16 12 8 4).
  EXPECT_EQ(c[0], 80.0f);
  // Row 1 (5 6 7 8) times column 3 (13 9 5 1).
  EXPECT_EQ(c[7], 65 + 54 + 35 + 8.0f);
  // The translation of a row-vector matrix lands in the fourth row.
  RowMajorMatrix4 t{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2.5f, 0.5f, 1};
  RowMajorMatrix4 m{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  // t translates by (1.5, -2.5, 0.5), and m scales by 2 and translates by (1, 2, 3). t × m applies
  // t first, giving 2 × (1.5, -2.5, 0.5) + (1, 2, 3) = (4, -3, 4), the same point as bone 1 in
  // ParentScaleAfterRotationAndZeroQuaternionAsIdentity.
  const RowMajorMatrix4 tm = matrix_multiply(t, m);
  EXPECT_EQ(tm[12], 4.0f);
  EXPECT_EQ(tm[13], -3.0f);
  EXPECT_EQ(tm[14], 4.0f);
}

// Builds a Material in field order: name, texture references, parameter values.
Material material(std::string name, std::vector<MaterialTextureRef> textures, std::vector<MaterialParameter> values = {}) {
  return Material{std::move(name), std::move(textures), std::move(values)};
}

TEST(DeduplicateMaterials, FoldsEqualCopiesInFirstUseOrder) {
  Model model;
  const MaterialTextureRef albedo{"skin_c", TextureUsage::Albedo, "", 42};
  // Index 0 is never used, and 1 and 2 are equal copies; the meshes below refer to 3, 2 and 1 in
  // turn.
  model.materials = {
      material("unused", {}),
      material("skin", {albedo}, {{TextureUsage::Unknown, LinearColor{1, 0, 0, 1}}}),
      material("skin", {albedo}, {{TextureUsage::Unknown, LinearColor{1, 0, 0, 1}}}),
      material("cloth", {{"c_n", TextureUsage::Normal, "", 1}, {"c_s", TextureUsage::Specular, "", 2}}),
  };
  model.meshes.resize(4);
  model.meshes[0].material = 3;
  model.meshes[1].material = 2;
  model.meshes[2].material = 1;
  // meshes[3] has no material.
  model.hairs.push_back(Hair{});
  model.hairs[0].material = 1;
  // One preview pointer per kept material, in the same order; the pointers aim into
  // model.materials, so they stay valid only while that vector is not reallocated.
  auto previews = model.deduplicate_materials();
  ASSERT_TRUE(previews);
  // First use decides the order: mesh 0 brings cloth as 0, mesh 1 brings skin copy 2 as 1, and
  // mesh 2's skin copy 1 equals it and also maps to 1. The unused material is dropped.
  ASSERT_EQ(model.materials.size(), 2u);
  EXPECT_EQ(model.materials[0].name, "cloth");
  EXPECT_EQ(model.materials[1].name, "skin");
  EXPECT_EQ(model.meshes[0].material, 0u);
  EXPECT_EQ(model.meshes[1].material, 1u);
  EXPECT_EQ(model.meshes[2].material, 1u);
  EXPECT_FALSE(model.meshes[3].material.has_value());
  EXPECT_EQ(model.hairs[0].material, 1u);  // renumbered with the meshes' map
  ASSERT_EQ(previews->size(), 2u);
  EXPECT_EQ((*previews)[0], nullptr);  // only Normal and Specular
  ASSERT_NE((*previews)[1], nullptr);
  EXPECT_EQ((*previews)[1], &model.materials[1].textures[0]);  // points into the model
}

TEST(DeduplicateMaterials, AlbedoBeforeDiffuseAndHairOnlyMaterial) {
  Model model;
  model.materials = {
      material("a", {{"d1", TextureUsage::Diffuse, "", 1}, {"d2", TextureUsage::Diffuse, "", 2},
                     {"n", TextureUsage::Normal, "", 3}}),
      material("b", {{"d1", TextureUsage::Diffuse, "", 1}, {"d2", TextureUsage::Diffuse, "", 2}}),
  };
  // Albedo is inserted after the two diffuses, yet the preview still picks it.
  model.materials[0].insert_texture({"alb", TextureUsage::Albedo, "", 9});
  model.meshes.resize(1);
  model.meshes[0].material = 0;
  model.hairs.resize(1);
  model.hairs[0].material = 1;
  auto previews = model.deduplicate_materials();
  ASSERT_TRUE(previews);
  ASSERT_EQ(previews->size(), 2u);
  EXPECT_EQ((*previews)[0]->file_name, "alb");
  // b has only diffuses, so its first one, d1, is the preview.
  EXPECT_EQ((*previews)[1]->file_name, "d1");
  // b is used only by the hair, and is still kept and numbered.
  EXPECT_EQ(model.hairs[0].material, 1u);
}

TEST(DeduplicateMaterials, NanColourNeverEquals) {
  Model model;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One material with a NaN colour channel, used by two meshes.
  model.materials = {material("m", {}, {{TextureUsage::Unknown, SrgbColor{nan, 0, 0, 1}}})};
  model.meshes.resize(2);
  model.meshes[0].material = 0;
  model.meshes[1].material = 0;
  ASSERT_TRUE(model.deduplicate_materials());
  // A NaN never equals itself, so the second use matches no kept copy and becomes a second
  // material.
  EXPECT_EQ(model.materials.size(), 2u);
  EXPECT_EQ(model.meshes[0].material, 0u);
  EXPECT_EQ(model.meshes[1].material, 1u);
}

TEST(DeduplicateMaterials, IndexOutOfRangeIsAnErrorAndChangesNothing) {
  Model model;
  model.materials = {material("a", {}), material("a", {})};
  model.meshes.resize(2);
  model.meshes[0].material = 1;
  // Index 2 is past the two materials.
  model.meshes[1].material = 2;
  auto result = model.deduplicate_materials();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::InvalidFormat);
  EXPECT_EQ(result.error().value, 2u);
  // The check runs before anything changes: the equal materials are not folded and mesh 0 keeps
  // index 1.
  EXPECT_EQ(model.materials.size(), 2u);
  EXPECT_EQ(model.meshes[0].material, 1u);
  model.meshes[1].material.reset();
  model.hairs.resize(1);
  // Hair indices are checked too: 5 fails once the mesh index is cleared.
  model.hairs[0].material = 5;
  ASSERT_FALSE(model.deduplicate_materials());
}

TEST(MaterialMerge, ParentAfterOwnForEqualUsage) {
  Material own = material("own", {});
  // own has Normal and Roughness textures; parent brings an Albedo and a second Normal.
  own.insert_texture({"own3", TextureUsage::Normal, "", 1});
  own.insert_texture({"own8", TextureUsage::Roughness, "", 2});
  own.insert_value({TextureUsage::Specular, std::string("own")});
  Material parent = material("parent", {});
  parent.insert_texture({"p0", TextureUsage::Albedo, "", 3});
  parent.insert_texture({"p3", TextureUsage::Normal, "", 4});
  parent.insert_value({TextureUsage::Albedo, LinearColor{1, 1, 1, 1}});
  parent.insert_value({TextureUsage::Specular, std::string("parent")});
  own.merge(std::move(parent));
  EXPECT_EQ(own.name, "own");
  std::vector<std::string> names;
  for (const auto& t : own.textures) names.push_back(t.file_name);
  // Textures end up ordered by usage, and for the shared Normal usage the own texture comes before
  // the parent's.
  EXPECT_EQ(names, (std::vector<std::string>{"p0", "own3", "p3", "own8"}));
  ASSERT_EQ(own.values.size(), 3u);
  EXPECT_EQ(own.values[0].usage, TextureUsage::Albedo);
  // Values follow the same rule: the parent's Albedo first, then own's Specular before the
  // parent's.
  EXPECT_EQ(std::get<std::string>(own.values[1].value), "own");
  EXPECT_EQ(std::get<std::string>(own.values[2].value), "parent");
}

TEST(UniqueTextures, AllFourFieldsCount) {
  const std::vector<MaterialTextureRef> list = {
      {"a", TextureUsage::Albedo, "", 1}, {"a", TextureUsage::Albedo, "", 1},
      {"a", TextureUsage::Normal, "", 1},  // same image, other usage: counts twice
      {"a", TextureUsage::Albedo, "x", 1}, {"a", TextureUsage::Albedo, "", 2},
  };
  // Two references are equal only when file name, usage, third field and number all match, so only
  // the duplicate at index 1 folds, giving 4.
  const auto set = unique_textures(list);
  EXPECT_EQ(set.size(), 4u);
  for (const auto& t : list) EXPECT_TRUE(set.contains(t));
  EXPECT_TRUE(unique_textures({}).empty());
}

TEST(VertexCount, SumsBuffers) {
  EXPECT_EQ(vertex_count({}), 0u);
  std::vector<Mesh> meshes;
  meshes.push_back(mesh_with_positions({{0, 0, 0}, {1, 1, 1}}, 0));
  meshes.push_back(mesh_with_positions({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 3));
  meshes.emplace_back();
  // 2 + 3 + 0: a default mesh has no vertices, and the UV layer count does not change the count.
  EXPECT_EQ(vertex_count(meshes), 5u);
}

}  // namespace
}  // namespace vantor::model
