/*
 * Tests Model::merge_meshes_by_material, which rebuilds the mesh list from parts that each name a
 * material, a source mesh, a first face and a face count. Parts sharing a material and a vertex
 * layout become one mesh. Its vertices are copied whole from the sources on first use, and its
 * faces are renumbered to the copies. Meshes are built numbered, so a copy's position x names the
 * source vertex it came from. A bad part makes the call fail with InvalidFormat and leaves the
 * model unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vantor/model/model.h"

namespace vantor::model {
namespace {

// A mesh of `vertex_count` vertices whose position x is the vertex index (to recognise copies)
// and faces (3f, 3f+1, 3f+2) modulo the vertex count.
Mesh numbered_mesh(std::size_t vertex_count, std::size_t face_count, std::size_t uv_layers = 1,
                   std::size_t influences = 2, std::size_t colors = 1) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(vertex_count, uv_layers, influences, colors);
  for (std::size_t i = 0; i < vertex_count; ++i) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position({static_cast<float>(i), 0, 0});
    v.set_normal({0, 1, 0});
    for (std::size_t l = 0; l < uv_layers; ++l) v.set_uv(l, {static_cast<float>(i) / 8, 0.5f});
    for (std::size_t j = 0; j < influences; ++j) {
      // Slot 0 gets bone i with weight 0.25 and the other slots share 0.75, so every vertex sums
      // to 1. With a single slot the division is never evaluated.
      v.set_weight(j, {static_cast<std::uint16_t>(i + j), j == 0 ? 0.25f : 0.75f / static_cast<float>(influences - 1)});
    }
    for (std::size_t k = 0; k < colors; ++k) v.set_color(k, 0xFF000000u | static_cast<std::uint32_t>(i << (8 * k)));
  }
  for (std::size_t f = 0; f < face_count; ++f) {
    // With 30 vertices and 10 faces, face 9 is (27, 28, 29), so every vertex is used once.
    mesh.faces.push_back({static_cast<std::uint32_t>((3 * f) % vertex_count),
                          static_cast<std::uint32_t>((3 * f + 1) % vertex_count),
                          static_cast<std::uint32_t>((3 * f + 2) % vertex_count)});
  }
  return mesh;
}

std::vector<float> source_ids(const Mesh& mesh) {
  std::vector<float> out;
  // Position x was set to the source index, so this list shows which source vertices were copied
  // and in what order.
  for (std::size_t i = 0; i < mesh.vertices.len(); ++i) out.push_back(mesh.vertices.vertex(i).position().x);
  return out;
}

TEST(MergeMeshes, OneMeshTwoMaterials) {
  Model model;
  model.materials = {Material{"A", {}, {}}, Material{"B", {}, {}}};
  model.meshes.push_back(numbered_mesh(30, 10));
  // The mesh is copied before the call, which replaces model.meshes, so its bytes can be compared
  // afterwards.
  const Mesh source = model.meshes[0];
  // B takes faces 0 to 4 (vertices 0 to 14) and A takes faces 5 to 9 (vertices 15 to 29). Each
  // copy is renumbered from 0, so A's last face (27, 28, 29) becomes (12, 13, 14). B, named first,
  // comes out first though its material index is 1.
  ASSERT_TRUE(model.merge_meshes_by_material({{"B", 0, 0, 5}, {"A", 0, 5, 5}}));
  ASSERT_EQ(model.meshes.size(), 2u);
  const Mesh& b = model.meshes[0];
  const Mesh& a = model.meshes[1];
  EXPECT_EQ(b.material, 1u);
  EXPECT_EQ(a.material, 0u);
  ASSERT_EQ(b.faces.size(), 5u);
  ASSERT_EQ(a.faces.size(), 5u);
  EXPECT_EQ(b.faces[0], (Face{0, 1, 2}));
  EXPECT_EQ(a.faces[0], (Face{0, 1, 2}));
  EXPECT_EQ(a.faces[4], (Face{12, 13, 14}));
  EXPECT_EQ(b.vertices.len(), 15u);
  EXPECT_EQ(source_ids(a).front(), 15.0f);
  EXPECT_EQ(source_ids(a).back(), 29.0f);
  // Whole vertices are copied byte for byte.
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(std::memcmp(a.vertices.vertex(i).bytes(), source.vertices.vertex(15 + i).bytes(), a.vertices.stride()), 0);
  }
}

TEST(MergeMeshes, FirstUseNumberingAndSharedVertices) {
  Model model;
  model.materials = {Material{"M", {}, {}}};
  Mesh mesh = numbered_mesh(8, 0);
  mesh.faces = {{5, 2, 5}, {7, 7, 7}, {2, 5, 6}};
  model.meshes.push_back(std::move(mesh));
  // Two runs of the same material and mesh: a vertex used by both is copied once.
  ASSERT_TRUE(model.merge_meshes_by_material({{"M", 0, 0, 1}, {"M", 0, 2, 1}}));
  ASSERT_EQ(model.meshes.size(), 1u);
  // Vertices are numbered on first use: face (5, 2, 5) gives 5 → 0 and 2 → 1, then (2, 5, 6) adds
  // 6 → 2. Face 1 is in no run, so vertex 7 is never copied.
  EXPECT_EQ(model.meshes[0].faces, (FaceBuffer{{0, 1, 0}, {1, 0, 2}}));
  EXPECT_EQ(source_ids(model.meshes[0]), (std::vector<float>{5, 2, 6}));
}

TEST(MergeMeshes, SourcesInAscendingOrderWithFirstNameAndSkinning) {
  Model model;
  model.materials = {Material{"M", {}, {}}};
  model.meshes.push_back(numbered_mesh(3, 1));
  model.meshes.push_back(numbered_mesh(6, 2));
  model.meshes[0].name = "zero";
  model.meshes[0].skinning_method = SkinningMethod::Quaternion;
  model.meshes[1].name = "one";
  // Sources are taken in ascending mesh order whatever the part order, so mesh 0's face and
  // vertices come first. The merged mesh takes mesh 0's name and skinning method.
  ASSERT_TRUE(model.merge_meshes_by_material({{"M", 1, 0, 2}, {"M", 0, 0, 1}}));
  ASSERT_EQ(model.meshes.size(), 1u);
  const Mesh& m = model.meshes[0];
  EXPECT_EQ(m.name, "zero");
  EXPECT_EQ(m.skinning_method, SkinningMethod::Quaternion);
  EXPECT_EQ(m.faces, (FaceBuffer{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
  EXPECT_EQ(source_ids(m), (std::vector<float>{0, 1, 2, 0, 1, 2, 3, 4, 5}));
}

TEST(MergeMeshes, LayoutsSplitMissingMaterialAndDroppedMeshes) {
  Model model;
  model.materials = {Material{"M", {}, {}}};
  model.meshes.push_back(numbered_mesh(3, 1, 1));
  model.meshes.push_back(numbered_mesh(3, 1, 2));  // another UV layer count
  model.meshes.push_back(numbered_mesh(3, 1));     // no part names it
  model.meshes.push_back(numbered_mesh(3, 1));
  // No part names mesh 2, and it disappears. Mesh 3 is named only under a material the model
  // lacks, with an empty run, yet it still yields a mesh that keeps mesh 3's layout.
  ASSERT_TRUE(model.merge_meshes_by_material({{"M", 0, 0, 1}, {"M", 1, 0, 1}, {"gone", 3, 0, 0}}));
  ASSERT_EQ(model.meshes.size(), 3u);
  EXPECT_EQ(model.meshes[0].material, 0u);
  EXPECT_EQ(model.meshes[0].vertices.uv_layers, 1u);
  EXPECT_EQ(model.meshes[1].material, 0u);
  EXPECT_EQ(model.meshes[1].vertices.uv_layers, 2u);
  // A material the model lacks, and a run of no faces: a mesh with no material, faces or vertices.
  EXPECT_FALSE(model.meshes[2].material.has_value());
  EXPECT_TRUE(model.meshes[2].faces.empty());
  EXPECT_EQ(model.meshes[2].vertices.len(), 0u);
  EXPECT_EQ(model.meshes[2].vertices.stride(), model.meshes[0].vertices.stride());
}

TEST(MergeMeshes, EveryLayerCountSplitsTheLayout) {
  // Five meshes under one material: the first and last share a layout; each of the others differs
  // from it in one layer count only.
  struct Layout {
    std::size_t uv_layers, influences, colors;
  };
  const Layout layouts[] = {{1, 2, 1}, {2, 2, 1}, {1, 3, 1}, {1, 2, 2}, {1, 2, 1}};
  Model model;
  model.materials = {Material{"M", {}, {}}};
  std::vector<MeshPart> parts;
  for (const Layout& l : layouts) {
    parts.push_back({"M", model.meshes.size(), 0, 1});
    model.meshes.push_back(numbered_mesh(3, 1, l.uv_layers, l.influences, l.colors));
  }
  // A difference in any one of the three layer counts splits the group. Mesh 4 matches mesh 0 and
  // joins it, giving the first mesh 2 faces and 6 vertices.
  ASSERT_TRUE(model.merge_meshes_by_material(std::move(parts)));
  ASSERT_EQ(model.meshes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const VertexBuffer& v = model.meshes[i].vertices;
    EXPECT_EQ(v.uv_layers, layouts[i].uv_layers) << i;
    EXPECT_EQ(v.maximum_influence, layouts[i].influences) << i;
    EXPECT_EQ(v.colors, layouts[i].colors) << i;
    EXPECT_EQ(model.meshes[i].material, 0u) << i;
  }
  EXPECT_EQ(model.meshes[0].faces.size(), 2u);  // the first and the last mesh
  EXPECT_EQ(model.meshes[0].vertices.len(), 6u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(model.meshes[i].faces.size(), 1u) << i;
}

TEST(MergeMeshes, VertexUnderTwoMaterialsIsCopiedIntoBoth) {
  Model model;
  model.materials = {Material{"A", {}, {}}, Material{"B", {}, {}}};
  Mesh mesh = numbered_mesh(5, 0);
  mesh.faces = {{0, 1, 2}, {2, 3, 4}};  // vertex 2 in both
  model.meshes.push_back(mesh);
  // A vertex is shared only within one output mesh: vertex 2 becomes index 2 under A and index 0
  // under B.
  ASSERT_TRUE(model.merge_meshes_by_material({{"A", 0, 0, 1}, {"B", 0, 1, 1}}));
  ASSERT_EQ(model.meshes.size(), 2u);
  const Mesh& a = model.meshes[0];
  const Mesh& b = model.meshes[1];
  EXPECT_EQ(source_ids(a), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(source_ids(b), (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(a.faces, (FaceBuffer{{0, 1, 2}}));
  EXPECT_EQ(b.faces, (FaceBuffer{{0, 1, 2}}));
  const std::size_t stride = mesh.vertices.stride();
  EXPECT_EQ(std::memcmp(a.vertices.vertex(2).bytes(), mesh.vertices.vertex(2).bytes(), stride), 0);
  EXPECT_EQ(std::memcmp(b.vertices.vertex(0).bytes(), mesh.vertices.vertex(2).bytes(), stride), 0);
}

TEST(MergeMeshes, NoPartsChangesNothing) {
  Model model;
  model.meshes.push_back(numbered_mesh(3, 1));
  model.meshes.push_back(numbered_mesh(6, 2));
  // An empty part list succeeds and changes nothing, whereas with any part, meshes no part names
  // are dropped.
  ASSERT_TRUE(model.merge_meshes_by_material({}));
  EXPECT_EQ(model.meshes.size(), 2u);
  EXPECT_EQ(model.meshes[1].faces.size(), 2u);
}

TEST(MergeMeshes, BlendShapesJoinedByNameAndRenumbered) {
  Model model;
  model.materials = {Material{"M", {}, {}}};
  model.meshes.push_back(numbered_mesh(6, 2));
  model.meshes.push_back(numbered_mesh(3, 1));
  model.meshes[0].blend_shapes = {
      BlendShape{"smile", {{4, Vector3{1, 0, 0}}}, 0.5f},
      BlendShape{"unused", {{5, Vector3{9, 9, 9}}}, 1.0f},  // only on a vertex no part uses
  };
  model.meshes[1].blend_shapes = {BlendShape{"smile", {{0, Vector3{0, 2, 0}}}, 0.25f},
                                  BlendShape{"blink", {{2, Vector3{0, 0, 3}}}, 1.0f}};
  // Mesh 0: only face 1 (3, 4, 5), without vertex 5's shape once face 1 is reduced.
  model.meshes[0].faces[1] = {3, 4, 3};
  // Mesh 0's face (3, 4, 3) maps 3 → 0 and 4 → 1, and mesh 1's face maps 0, 1, 2 → 2, 3, 4. Shapes
  // join by name in first-seen order and keep the first weight scale, so "smile" holds vertices 1
  // and 2 with scale 0.5. "unused" loses its only vertex and is dropped.
  ASSERT_TRUE(model.merge_meshes_by_material({{"M", 0, 1, 1}, {"M", 1, 0, 1}}));
  ASSERT_EQ(model.meshes.size(), 1u);
  const auto& shapes = model.meshes[0].blend_shapes;
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].name, "smile");
  EXPECT_EQ(shapes[0].target_weight_scale, 0.5f);
  EXPECT_EQ(shapes[0].target_positions, (std::map<std::uint32_t, Vector3>{{1, {1, 0, 0}}, {2, {0, 2, 0}}}));
  EXPECT_EQ(shapes[1].name, "blink");
  EXPECT_EQ(shapes[1].target_positions, (std::map<std::uint32_t, Vector3>{{4, {0, 0, 3}}}));
}

TEST(MergeMeshes, DamagedPartsAreErrorsAndChangeNothing) {
  struct Case {
    MeshPart part;
    std::uint64_t value;
  } cases[] = {
      {{"M", 2, 0, 1}, 2},                  // no such mesh
      {{"M", 0, 2, 1}, 1},                  // run past the faces
      {{"M", 0, 3, 0}, 3},                  // empty run past the end
      {{"M", 0, 1, UINT64_MAX}, UINT64_MAX},  // count that overflows
      {{"M", 1, 0, 1}, 7},                  // face corner past the vertices
  };
  for (const auto& c : cases) {
    Model model;
    model.meshes.push_back(numbered_mesh(6, 2));
    model.meshes.push_back(numbered_mesh(6, 1));
    model.meshes[1].faces[0] = {0, 7, 1};
    // A valid part comes first, so each failure also shows that nothing changes before every part
    // is checked.
    auto result = model.merge_meshes_by_material({{"M", 0, 0, 1}, c.part});
    ASSERT_FALSE(result) << c.part.mesh_index << " " << c.part.first_face;
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidFormat);
    // The value is the number at fault: the mesh index, the first face when it lies past the end,
    // otherwise the count that would run past it (even UINT64_MAX), or the face corner naming no
    // vertex.
    EXPECT_EQ(result.error().value, c.value);
    EXPECT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[0].faces.size(), 2u);
  }
}

}  // namespace
}  // namespace vantor::model
