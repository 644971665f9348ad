/*
 * Tests the cast model writer end to end. Each test saves a model into the test output folder,
 * reads it back with a separate walker that checks every size field, count and the hash sequence,
 * and then inspects the node tree. The root holds a meta node and a model node. The model node
 * holds the skeleton, materials, meshes, blend shapes and hairs, which point at one another by the
 * hashes nodes receive in creation order. Index properties take the narrowest integer width, and
 * broken models or unwritable paths fail with an error kind.
 */
#include "vantor/model/model_file_type_cast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vantor/testing/cast_walker.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using testing::cast_id;
using testing::WalkedFile;
using testing::WalkedNode;

// These are the type codes as the walker reports them. Index properties use T_BYTE, T_SHORT or
// T_INT, and hash references use T_LONG.
constexpr std::uint16_t T_BYTE = 0x62, T_SHORT = 0x68, T_INT = 0x69, T_LONG = 0x6C, T_STRING = 0x73,
                        T_VEC3 = 0x7633, T_VEC4 = 0x7634;

// Writes `model` into this test's output folder and reads it back with the independent walker,
// which checks every size field, count and the hash sequence.
WalkedFile write_and_walk(const Model& model, const std::string& name = "model") {
  auto path = testing::test_output_dir() / name;
  auto r = save_model_cast(path, model);
  // The streamed messages are built only when a check fails, so error() and problems.front() are
  // read only when there is something to read.
  EXPECT_TRUE(r) << r.error().message();
  // The writer replaces the extension with .cast itself, so the walker is pointed at that name.
  auto walked = testing::walk_cast_file(path.replace_extension(".cast"));
  EXPECT_TRUE(walked.problems.empty()) << walked.problems.front();
  return walked;
}

// Child 0 of the root is the meta node, so the model node is child 1.
const WalkedNode& model_node(const WalkedFile& f) { return f.root.children.at(1); }

// Value i of an index property, whichever of "b", "h" and "i" it was written as.
std::uint32_t index_at(const testing::WalkedProperty& p, std::size_t i) {
  EXPECT_LT(i, p.count) << p.name;
  // Once the failure is recorded, the early return keeps a bad index from reading past the bytes.
  if (i >= p.count) return 0;
  // Anything that is not byte or short is read as 32 bits, which covers T_INT.
  return p.type == T_BYTE ? p.at<std::uint8_t>(i) : p.type == T_SHORT ? p.at<std::uint16_t>(i) : p.at<std::uint32_t>(i);
}

std::vector<float> floats(const testing::WalkedProperty* p) {
  EXPECT_NE(p, nullptr);
  if (p == nullptr) return {};
  // Floats are counted from the byte size, since count counts whole vectors: "vp" for three
  // vertices has count 3 but nine floats.
  const std::size_t n = p->bytes.size() / sizeof(float);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = p->at<float>(i);
  return out;
}

// Vertex i sits at (i, 2i, 3i) with every other attribute zero, and one face (0, 1, 2) is added
// when there are at least three vertices.
Mesh grid_mesh(std::size_t nverts, std::size_t uv = 0, std::size_t influences = 0, std::size_t colors = 0) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(nverts, uv, influences, colors);
  for (std::size_t i = 0; i < nverts; ++i) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position({float(i), float(i) * 2, float(i) * 3});
  }
  if (nverts >= 3) mesh.faces.push_back({0, 1, 2});
  return mesh;
}

TEST(CastModel, TreeLayoutAndCreationOrderHashes) {
  Model m;
  m.up_axis = Axis::Y;
  m.skeleton.bones.resize(2);
  m.skeleton.bones[0].name = "root";
  m.skeleton.bones[1].parent = 0;
  m.skeleton.ik_handles.push_back({.name = "leg", .start_bone = 0, .end_bone = 1, .target_bone = 1});
  m.skeleton.constraints.push_back({.constraint_bone = 1, .target_bone = 0, .offset = MaintainOffset{}});
  Material mat;
  mat.name = "skin";
  mat.insert_texture({"skin_c", TextureUsage::Albedo, "", 1});
  mat.insert_value({TextureUsage::Specular, SrgbColor{0.5f, 0.25f, 1.0f, 1.0f}});
  m.materials.push_back(mat);
  Mesh mesh = grid_mesh(3, 1, 2, 1);
  mesh.material = 0;
  mesh.blend_shapes.push_back({"smile", {{2, {1, 0, 0}}}, 0.5f});
  m.meshes.push_back(std::move(mesh));
  m.hairs.push_back({"fuzz", {1}, {{0, 0, 0}, {0, 1, 0}}, 0});

  WalkedFile f = write_and_walk(m);
  ASSERT_EQ(f.root.children.size(), 2u);
  const WalkedNode& meta = f.root.children[0];
  EXPECT_EQ(meta.id, cast_id("meta"));
  // The meta node carries the up axis, Y written as "y", and two fixed strings.
  EXPECT_EQ(meta.property("up")->strings(), std::vector<std::string>{"y"});
  EXPECT_EQ(meta.property("a")->strings(), std::vector<std::string>{"Marrowgate"});
  EXPECT_EQ(meta.property("s")->strings(), std::vector<std::string>{"Exported by VantorLib"});

  const WalkedNode& model = model_node(f);
  std::vector<std::uint32_t> ids;
  for (const auto& c : model.children) ids.push_back(c.id);
  // Blend shapes and hairs are children of the model node, not of the mesh, and they refer back by
  // hash.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{cast_id("skel"), cast_id("matl"), cast_id("mesh"), cast_id("blsh"),
                                             cast_id("hair")}));
  // Hashes in creation order: root, meta, model, skeleton, 2 bones, ik, constraint, material,
  // file, colour, mesh, blend shape, hair.
  const auto S = testing::CAST_HASH_START;
  // Counting from S for the root, the model is S+2 and the first bone S+4. The material is S+8, so
  // its texture file is S+9 and the colour S+10.
  const WalkedNode& skel = model.children[0];
  EXPECT_EQ(model.hash, S + 2);
  EXPECT_EQ(skel.hash, S + 3);
  EXPECT_EQ(skel.children[0].hash, S + 4);
  EXPECT_EQ(skel.children[2].id, cast_id("ikhd"));
  EXPECT_EQ(skel.children[3].id, cast_id("cnst"));
  const WalkedNode& matl = model.children[1];
  EXPECT_EQ(matl.hash, S + 8);
  EXPECT_EQ(matl.children[0].id, cast_id("file"));
  EXPECT_EQ(matl.children[0].hash, S + 9);
  EXPECT_EQ(matl.children[1].id, cast_id("colr"));
  EXPECT_EQ(matl.property_names(), (std::vector<std::string>{"n", "t", "albedo", "specular"}));
  // Material slots hold the hash of the node carrying the value: the albedo texture's file node
  // and the specular colour node.
  EXPECT_EQ(matl.property("albedo")->at<std::uint64_t>(0), S + 9);
  EXPECT_EQ(matl.property("specular")->at<std::uint64_t>(0), S + 10);
  EXPECT_EQ(matl.children[1].property("cs")->strings(), std::vector<std::string>{"srgb"});
  EXPECT_EQ(matl.children[1].property("rgba")->at<float>(1), 0.25f);
  const WalkedNode& meshn = model.children[2];
  EXPECT_EQ(meshn.hash, S + 11);
  // Cross references are hashes: the mesh and the hair name the material (S+8), and the blend
  // shape names its mesh (S+11).
  EXPECT_EQ(meshn.property("m")->at<std::uint64_t>(0), S + 8);
  const WalkedNode& shape = model.children[3];
  EXPECT_EQ(shape.property("b")->at<std::uint64_t>(0), S + 11);
  EXPECT_EQ(model.children[4].property("m")->at<std::uint64_t>(0), S + 8);

  // Bones, IK handle and constraint properties.
  const WalkedNode& b0 = skel.children[0];
  EXPECT_EQ(b0.property_names(), (std::vector<std::string>{"n", "p", "ssc", "lp", "lr", "wp", "wr", "s"}));
  // A bone without a parent is written with parent -1, and bone 1, left unnamed, gets the default
  // bone name.
  EXPECT_EQ(b0.property("p")->at<std::int32_t>(0), -1);
  EXPECT_EQ(skel.children[1].property("n")->strings(), std::vector<std::string>{"vantor_bone_1"});
  const WalkedNode& ik = skel.children[2];
  EXPECT_EQ(ik.property_names(), (std::vector<std::string>{"n", "sb", "eb", "tb", "tr"}));
  // IK bone references are hashes too: end bone 1 is the second bone, S+5.
  EXPECT_EQ(ik.property("eb")->at<std::uint64_t>(0), S + 5);
  const WalkedNode& cn = skel.children[3];
  EXPECT_EQ(cn.property_names(), (std::vector<std::string>{"ct", "cb", "tb", "mo", "wt", "sx", "sy", "sz"}));
  EXPECT_EQ(cn.property("ct")->strings(), std::vector<std::string>{"pt"});
  // A MaintainOffset offset sets "mo" to 1.
  EXPECT_EQ(cn.property("mo")->at<std::uint8_t>(0), 1);
}

TEST(CastModel, MeshPropertiesOrderAndValues) {
  Model m;
  m.skeleton.bones.resize(3);
  Mesh mesh;
  mesh.name = "body";
  mesh.skinning_method = SkinningMethod::Quaternion;
  mesh.vertices = VertexBuffer::with_capacity(3, 1, 2, 2);
  for (std::uint32_t i = 0; i < 3; ++i) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position({float(i), 0, 0});
    v.set_normal({0, 1, 0});
    v.set_uv(0, {0.5f * float(i), 1.0f});
    v.set_weight(0, {static_cast<std::uint16_t>(i), 0.75f});
    v.set_weight(1, {2, 0.25f});
    v.set_color(0, 0x11223344 + i);
    v.set_color(1, 0xFF000000);
  }
  mesh.faces.push_back({0, 1, 2});
  m.meshes.push_back(std::move(mesh));

  WalkedFile f = write_and_walk(m);
  const WalkedNode& meshn = model_node(f).children.at(1);  // after the skeleton
  // Property order is fixed: colour layers come before UV layers, and weights come before faces.
  EXPECT_EQ(meshn.property_names(), (std::vector<std::string>{"n", "ul", "mi", "cl", "sm", "vp", "vn", "c0", "c1",
                                                              "u0", "wb", "wv", "f"}));
  EXPECT_EQ(meshn.property("sm")->strings(), std::vector<std::string>{"quaternion"});
  EXPECT_EQ(meshn.property("cl")->at<std::uint8_t>(0), 2);
  EXPECT_EQ(meshn.property("vp")->count, 3u);
  EXPECT_EQ(meshn.property("vp")->at<float>(3), 1.0f);  // x of vertex 1
  EXPECT_EQ(meshn.property("c0")->type, T_INT);
  // Colours are written as 32-bit integers, so vertex 2's colour is 0x11223344 + 2.
  EXPECT_EQ(meshn.property("c0")->at<std::uint32_t>(2), 0x11223346u);
  // UVs are stored as (u, v) pairs, so float 2 is vertex 1's u, 0.5 × 1.
  EXPECT_EQ(meshn.property("u0")->at<float>(2), 0.5f);
  const auto* wb = meshn.property("wb");
  EXPECT_EQ(wb->type, T_BYTE);
  // Three vertices with two slots each give six bone indices. They are written as bytes because
  // the skeleton has three bones, and vertex i holds (i, 2).
  EXPECT_EQ(wb->count, 6u);
  EXPECT_EQ((std::vector<std::uint8_t>(wb->bytes.begin(), wb->bytes.end())),
            (std::vector<std::uint8_t>{0, 2, 1, 2, 2, 2}));
  EXPECT_EQ(meshn.property("wv")->at<float>(1), 0.25f);
  // Winding reversed: (0, 1, 2) is written 2, 1, 0.
  const auto* faces = meshn.property("f");
  EXPECT_EQ((std::vector<std::uint8_t>(faces->bytes.begin(), faces->bytes.end())), (std::vector<std::uint8_t>{2, 1, 0}));
}

TEST(CastModel, IndexWidthThresholds) {
  // The width follows the count, not the largest value. 256 vertices already take T_SHORT though
  // their top index 255 fits a byte, and 65536 bones take T_INT though a weight's bone index is 16
  // bits.
  struct Case {
    std::size_t vertices;
    std::size_t bones;
    std::uint16_t face_type;
    std::uint16_t bone_type;
  } cases[] = {
      {255, 1, T_BYTE, T_BYTE},    {256, 255, T_SHORT, T_BYTE},     {65535, 256, T_SHORT, T_SHORT},
      {65536, 300, T_INT, T_SHORT}, {3, 65535, T_BYTE, T_SHORT}, {3, 65536, T_BYTE, T_INT},
      {70000, 1, T_INT, T_BYTE},
  };
  for (const auto& c : cases) {
    Model m;
    m.skeleton.bones.resize(c.bones);
    Mesh mesh = grid_mesh(c.vertices, 0, 1, 0);
    // Weight bone indices are 16-bit, so with 65536 bones the last one that can be named is 65535.
    const auto last_bone = static_cast<std::uint16_t>(std::min<std::size_t>(c.bones - 1, 65535));
    mesh.vertices.vertex_mut(1).set_weight(0, {last_bone, 1.0f});
    // A second face with the highest index the width must hold.
    const auto last = static_cast<std::uint32_t>(c.vertices - 1);
    // For 255 vertices this face is (254, 127, 1), which reads back as 1, 127, 254.
    mesh.faces.push_back({last, last / 2, 1});
    m.meshes.push_back(std::move(mesh));
    WalkedFile f = write_and_walk(m, "v" + std::to_string(c.vertices) + "_b" + std::to_string(c.bones));
    const WalkedNode& meshn = model_node(f).children.at(1);
    EXPECT_EQ(meshn.property("f")->type, c.face_type) << c.vertices;
    EXPECT_EQ(meshn.property("wb")->type, c.bone_type) << c.bones;
    // Whatever the width, the values read back as written, each face reversed.
    EXPECT_EQ(index_at(*meshn.property("wb"), 1), last_bone);
    const auto* faces = meshn.property("f");
    ASSERT_EQ(faces->count, 6u);
    const std::uint32_t expected[] = {2, 1, 0, 1, last / 2, last};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(index_at(*faces, i), expected[i]) << c.vertices << " vertices, " << i;
  }
}

TEST(CastModel, BoneIkAndMaterialReferenceValues) {
  Model m;
  m.skeleton.bones.resize(3);
  Bone& bone = m.skeleton.bones[1];
  bone.parent = 0;
  bone.local_position = {1, 2, 3};
  bone.local_rotation = {0.1f, 0.2f, 0.3f, 0.9f};
  bone.local_scale = {7, 8, 9};
  bone.world_position = {4, 5, 6};
  bone.world_rotation = {0.4f, 0.5f, 0.6f, 0.7f};
  bone.world_scale = {10, 11, 12};  // not written
  m.skeleton.ik_handles.push_back(
      {.start_bone = 0, .end_bone = 1, .pole_vector_bone = 2, .pole_bone = 1, .target_offset = Vector3{1.5f, -2.5f, 3.5f}});
  m.materials = {Material{"first", {}, {}}, Material{"second", {}, {}}};
  Mesh mesh = grid_mesh(3);
  mesh.material = 1;
  m.meshes.push_back(std::move(mesh));
  m.hairs.push_back({{}, {1}, {{0, 0, 0}, {0, 1, 0}}, 1});

  WalkedFile f = write_and_walk(m);
  // Hashes: root, meta, model, skeleton, bones 0 to 2, IK handle, the two materials, mesh, hair.
  const auto S = testing::CAST_HASH_START;
  const WalkedNode& model = model_node(f);
  const WalkedNode& skel = model.children.at(0);
  const WalkedNode& b1 = skel.children.at(1);
  EXPECT_EQ(floats(b1.property("lp")), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(floats(b1.property("lr")), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
  EXPECT_EQ(floats(b1.property("wp")), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(floats(b1.property("wr")), (std::vector<float>{0.4f, 0.5f, 0.6f, 0.7f}));
  // "s" carries the local scale; world scale has no property.
  EXPECT_EQ(floats(b1.property("s")), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(b1.property("p")->at<std::int32_t>(0), 0);

  const WalkedNode& ik = skel.children.at(3);
  // Properties of unset members are left out: the handle has no name or target bone, so "n" and
  // "tb" are missing.
  EXPECT_EQ(ik.property_names(), (std::vector<std::string>{"sb", "eb", "to", "pv", "pb", "tr"}));
  EXPECT_EQ(ik.property("sb")->at<std::uint64_t>(0), S + 4);
  EXPECT_EQ(floats(ik.property("to")), (std::vector<float>{1.5f, -2.5f, 3.5f}));
  EXPECT_EQ(ik.property("pv")->at<std::uint64_t>(0), S + 6);
  EXPECT_EQ(ik.property("pb")->at<std::uint64_t>(0), S + 5);

  // Both materials are written even though only the second is used, so the model's children are
  // the skeleton, two materials, the mesh and the hair.
  ASSERT_EQ(model.children.at(2).property("n")->strings(), std::vector<std::string>{"second"});
  EXPECT_EQ(model.children.at(2).hash, S + 9);
  EXPECT_EQ(model.children.at(3).property("m")->at<std::uint64_t>(0), S + 9);  // mesh
  EXPECT_EQ(model.children.at(4).property("m")->at<std::uint64_t>(0), S + 9);  // hair
}

TEST(CastModel, BlendShapeAndHairWidths) {
  Model m;
  Mesh mesh = grid_mesh(300);
  mesh.blend_shapes.push_back({"empty", {}, 1.0f});
  mesh.blend_shapes.push_back({"wide", {{3, {1, 1, 1}}, {299, {0, 0, -1}}}, 2.0f});
  m.meshes.push_back(std::move(mesh));
  // A segment count of 300 needs T_SHORT. The second hair has no strands and a material index past
  // the material list.
  m.hairs.push_back({{}, {300, 2}, std::vector<Vector3>(304), {}});
  m.hairs.push_back({{}, {}, {}, 7});  // no strands; a material index naming nothing
  WalkedFile f = write_and_walk(m);
  const WalkedNode& model = model_node(f);
  const WalkedNode& empty = model.children.at(1);
  // A shape with no targets still writes empty "vi" and "vp", at the narrowest width.
  EXPECT_EQ(empty.property("vi")->type, T_BYTE);
  EXPECT_EQ(empty.property("vi")->count, 0u);
  EXPECT_EQ(empty.property("vp")->count, 0u);
  const WalkedNode& wide = model.children.at(2);
  EXPECT_EQ(wide.property("vi")->type, T_SHORT);
  EXPECT_EQ(wide.property("vi")->at<std::uint16_t>(1), 299u);
  // Absolute target positions: base (3, 6, 9) + offset (1, 1, 1).
  EXPECT_EQ(wide.property("vp")->at<float>(0), 4.0f);
  EXPECT_EQ(wide.property("vp")->at<float>(2), 10.0f);
  // Vertex 299's z is 3 × 299 plus the offset -1, which is 896.
  EXPECT_EQ(wide.property("vp")->at<float>(5), 299.0f * 3 - 1);
  EXPECT_EQ(wide.property("ts")->at<float>(0), 2.0f);
  const WalkedNode& hair = model.children.at(3);
  EXPECT_EQ(hair.property_names(), (std::vector<std::string>{"se", "pt"}));
  EXPECT_EQ(hair.property("se")->type, T_SHORT);
  EXPECT_EQ(hair.property("pt")->type, T_VEC3);
  EXPECT_EQ(hair.property("pt")->count, 304u);
  const WalkedNode& bare = model.children.at(4);
  EXPECT_EQ(bare.property("se")->type, T_BYTE);
  // A material index naming no material writes no "m" property, and neither does the unset one on
  // the first hair.
  EXPECT_EQ(bare.property("m"), nullptr);
}

TEST(CastModel, NoBonesMeansNoSkeletonWeightsOrIk) {
  Model m;
  m.skeleton.ik_handles.push_back({.start_bone = 4, .end_bone = 5});
  m.skeleton.constraints.push_back({.constraint_bone = 1});
  m.meshes.push_back(grid_mesh(3, 0, 2, 0));
  WalkedFile f = write_and_walk(m);
  const WalkedNode& model = model_node(f);
  // With no bones there is no skeleton node, so IK handles and constraints are dropped, and the
  // mesh's two weight slots are not written.
  ASSERT_EQ(model.children.size(), 1u);
  EXPECT_EQ(model.children[0].id, cast_id("mesh"));
  EXPECT_EQ(model.children[0].property("wb"), nullptr);
  EXPECT_EQ(model.children[0].property("wv"), nullptr);
  // The four nodes are the root, meta, model and mesh.
  EXPECT_EQ(f.node_count, 4u);
}

TEST(CastModel, MaterialSlotNames) {
  std::uint32_t extra = 0;
  std::set<std::string> used;
  // The first request for a usage gets its own name. Later ones, and Unknown and Count, draw
  // "extraN" from the shared counter.
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::Albedo), "albedo");
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::Albedo), "extra0");
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::Unknown), "extra1");
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::Count), "extra2");
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::AmbientOcclusion), "ao");
  EXPECT_EQ(cast_material_slot(extra, used, TextureUsage::EmissiveMask), "emask");

  // A text value takes a slot name, so a later colour of the same usage becomes "extra0".
  Model m;
  Material mat;
  mat.name = "m";
  mat.insert_value({TextureUsage::Albedo, std::string("label")});
  mat.insert_value({TextureUsage::Albedo, LinearColor{1, 0, 0, 1}});
  mat.insert_texture({"g", TextureUsage::Gloss, "", 0});
  m.materials.push_back(mat);
  WalkedFile f = write_and_walk(m);
  const WalkedNode& matl = model_node(f).children.at(0);
  // The text value writes no property here but still holds "albedo", so the colour falls to
  // "extra0". Slot properties are hash references, hence T_LONG.
  EXPECT_EQ(matl.property_names(), (std::vector<std::string>{"n", "t", "gloss", "extra0"}));
  EXPECT_EQ(matl.property("t")->strings(), std::vector<std::string>{"pbr"});
  EXPECT_EQ(matl.property("extra0")->type, T_LONG);
  ASSERT_EQ(matl.children.size(), 2u);
  EXPECT_EQ(matl.children[1].property("cs")->strings(), std::vector<std::string>{"linear"});
  EXPECT_EQ(matl.children[1].property("rgba")->type, T_VEC4);
  EXPECT_EQ(matl.children[0].property("p")->type, T_STRING);
}

TEST(CastModel, ConstraintOffsets) {
  Model m;
  m.skeleton.bones.resize(1);
  m.skeleton.constraints.push_back({.constraint_type = ConstraintType::Orient, .offset = {}});
  m.skeleton.constraints.push_back({.constraint_type = ConstraintType::Scale, .offset = Vector3{1, 2, 3}});
  m.skeleton.constraints.push_back({.name = "q", .offset = Quaternion{0, 0, 0, 1}, .weight = 0.5f});
  WalkedFile f = write_and_walk(m);
  // Child 0 is the bone, so the constraints are children 1 to 3.
  const WalkedNode& skel = model_node(f).children.at(0);
  EXPECT_EQ(skel.children[1].property("ct")->strings(), std::vector<std::string>{"or"});
  // An empty offset writes "mo" as 0.
  EXPECT_EQ(skel.children[1].property("mo")->at<std::uint8_t>(0), 0);
  EXPECT_EQ(skel.children[2].property("ct")->strings(), std::vector<std::string>{"sc"});
  // A Vector3 offset is written as a vec3 "co", and a Quaternion offset as a vec4.
  EXPECT_EQ(skel.children[2].property("co")->type, T_VEC3);
  EXPECT_EQ(skel.children[3].property("co")->type, T_VEC4);
  EXPECT_EQ(skel.children[3].property("wt")->at<float>(0), 0.5f);
}

TEST(CastModel, ExtensionIsSetOnThePath) {
  auto dir = testing::test_output_dir();
  Model m;
  // Any extension is replaced, so "a.b" becomes "a.cast", and a path without one gets ".cast"
  // appended.
  ASSERT_TRUE(save_model_cast(dir / "a.b", m));
  EXPECT_TRUE(std::filesystem::exists(dir / "a.cast"));
  ASSERT_TRUE(save_model_cast(dir / "plain", m));
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.cast"));
}

TEST(CastModel, BrokenModelsAreRefusedWithoutAFile) {
  auto dir = testing::test_output_dir();
  Model m;
  m.skeleton.bones.resize(1);
  // End bone 1 names no bone in a one-bone skeleton, and the check runs before any file is
  // created.
  m.skeleton.ik_handles.push_back({.start_bone = 0, .end_bone = 1});
  auto r = save_model_cast(dir / "broken", m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::InvalidFormat);
  EXPECT_FALSE(std::filesystem::exists(dir / "broken.cast"));
}

TEST(CastModel, WriteFailuresAreReported) {
  Model m;
  m.meshes.push_back(grid_mesh(5000, 2, 4, 1));  // more than one buffer's worth
  // The writer sets the extension itself, so reach the full device through a link.
  auto dir = testing::test_output_dir();
  // Opening the link succeeds, so the error has to come from writing to a device that refuses
  // data.
  std::filesystem::create_symlink("/dev/full", dir / "full.cast");
  auto full = save_model_cast(dir / "full", m);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, ErrorKind::Io);
  // A missing parent folder fails at open instead.
  auto missing = save_model_cast(dir / "missing" / "dir" / "x", m);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

}  // namespace
}  // namespace vantor::model
