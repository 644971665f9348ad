// Skin deformers, clusters, bind poses and the bone matrices of the FBX scene.

#include <array>
#include <cmath>

#include "fbx_export_fixture.h"

namespace vantor::fbx_test {
namespace {

using Matrix = std::array<float, 16>;

// ASSERT inside a void helper only returns from the helper. A size mismatch therefore skips the
// element checks, but the calling test keeps running.
void expect_near(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
}

// Widens the float matrix to doubles so it can go through the same tolerance check as the reals
// read from the file.
std::vector<double> widened(const Matrix& m) { return {m.begin(), m.end()}; }

// Sets only the world position, rotation and scale. Every other Bone field keeps its default.
Bone bone_with(Vector3 position, Quaternion rotation, Vector3 scale) {
  Bone b;
  b.world_position = position;
  b.world_rotation = rotation;
  b.world_scale = scale;
  return b;
}

TEST(FbxBoneMatrix, TranslatedScaledAndTurnedBones) {
  const Matrix translated = fbx_bone_matrix(bone_with({1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}));
  // The translation sits at indices 12 to 14, after three groups of four axis values. Inverting a
  // pure translation just negates it.
  EXPECT_EQ(translated, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(fbx_matrix_inverse(translated), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));

  // Without rotation, the scale lands on indices 0, 5 and 10.
  EXPECT_EQ(fbx_bone_matrix(bone_with({5, 6, 7}, {0, 0, 0, 1}, {2, 3, 4})),
            (Matrix{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}));

  // A quarter turn about Z with scale (2, 3, 4): the scale follows the position in the group.
  const Matrix turned = fbx_bone_matrix(bone_with({5, 6, 7}, {0, 0, QUARTER, QUARTER}, {2, 3, 4}));
  // The expected values show the rotation applied first and the scale after it. X turns onto Y and
  // takes Y's scale 3, giving (0, 3, 0). Y turns onto −X and takes X's scale 2, giving (−2, 0, 0).
  expect_near(widened(turned), {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}, 1e-6);
  // Worked inverse: the 3×3 part inverts to (0, −0.5, 0), (1/3, 0, 0), (0, 0, 0.25). The position
  // (5, 6, 7) times that is (2, −2.5, 1.75), which is negated to (−2, 2.5, −1.75).
  expect_near(widened(fbx_matrix_inverse(turned)),
              {0, -0.5, 0, 0, 1.0 / 3.0, 0, 0, 0, 0, 0, 0.25, 0, -2, 2.5, -1.75, 1}, 1e-6);

  // The zero quaternion is no rotation.
  EXPECT_EQ(fbx_bone_matrix(bone_with({0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1})),
            (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(FbxBoneMatrix, InverseUndoesTheMatrix) {
  // Uses a general rotation with uneven scale. The quaternion's squares sum to 1.0021 rather than
  // 1, so the check is on the matrix inverse alone.
  const Matrix m = fbx_bone_matrix(bone_with({-3, 0.5f, 12}, {0.2f, -0.4f, 0.1f, 0.89f}, {1.5f, 0.5f, 2}));
  const Matrix inv = fbx_matrix_inverse(m);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      // Multiplies m by inv in doubles, pairing element [4r + k] with [4k + c]. Each product entry
      // must match the identity within 1e-5.
      for (int k = 0; k < 4; ++k) sum += double(m[4 * r + k]) * double(inv[4 * k + c]);
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
    }
  }
  // A zero scale gives a singular matrix: IEEE results, no failure.
  const Matrix singular = fbx_matrix_inverse(fbx_bone_matrix(bone_with({0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1})));
  bool any_non_finite = false;
  for (float v : singular) any_non_finite |= !std::isfinite(v);
  // Only the presence of some non-finite entry is checked, not which entry it is.
  EXPECT_TRUE(any_non_finite);
}

TEST(FbxSkin, FixtureClustersPoseAndMatrices) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);

  // Ids 13 and 14 are mesh 0's skin and bind pose in the fixture. 'D' is the FBX type code for a
  // double scalar.
  const FbxWalkedNode& skin = *find_object(objects, 13)->node;
  EXPECT_EQ(skin.child("Version")->properties.at(0).integer(), 101);
  EXPECT_EQ(skin.child("Link_DeformAcuracy")->properties.at(0).code, 'D');
  EXPECT_EQ(skin.child("Link_DeformAcuracy")->properties.at(0).real(), 50.0);

  const FbxWalkedNode& pose = *find_object(objects, 14)->node;
  EXPECT_EQ(pose.child("Type")->properties.at(0).text(), "BindPose");
  EXPECT_EQ(pose.child("Version")->properties.at(0).integer(), 100);
  // The three pose nodes are bone 0 (id 3), bone 1 (id 5) and mesh 0's model (id 11), each with
  // its world matrix. The mesh's matrix is the identity.
  EXPECT_EQ(pose.child("NbPoseNodes")->properties.at(0).integer(), 3);
  const auto pose_nodes = pose.children_named("PoseNode");
  ASSERT_EQ(pose_nodes.size(), 3u);
  EXPECT_EQ(pose_nodes[0]->child("Node")->properties.at(0).integer(), 3);
  EXPECT_EQ(pose_nodes[0]->child("Matrix")->properties.at(0).reals(),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(pose_nodes[1]->child("Node")->properties.at(0).integer(), 5);
  expect_near(pose_nodes[1]->child("Matrix")->properties.at(0).reals(),
              {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}, 1e-6);
  EXPECT_EQ(pose_nodes[2]->child("Node")->properties.at(0).integer(), 11);
  EXPECT_EQ(pose_nodes[2]->child("Matrix")->properties.at(0).reals(),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

  const FbxWalkedNode& bone0 = *find_object(objects, 15)->node;
  EXPECT_EQ(bone0.child("Version")->properties.at(0).integer(), 100);
  EXPECT_EQ(bone0.child("Indexes")->properties.at(0).code, 'i');
  // The cluster holds vertices 0, 1 and 3 in ascending order, and 'i' marks a 32-bit integer
  // array. Vertex 3 keeps its 0.0 weight instead of being dropped.
  EXPECT_EQ(bone0.child("Indexes")->properties.at(0).integers(), (std::vector<std::int64_t>{0, 1, 3}));
  EXPECT_EQ(bone0.child("Weights")->properties.at(0).reals(), (std::vector<double>{1.0, 0.5, 0.0}));
  // Transform is the inverse of TransformLink: the translation (1, 2, 3) is undone to (−1, −2,
  // −3).
  EXPECT_EQ(bone0.child("Transform")->properties.at(0).reals(),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));
  EXPECT_EQ(bone0.child("TransformLink")->properties.at(0).reals(),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  std::vector<std::string> order;
  for (const auto& c : bone0.children) order.push_back(c.name);
  // The child record order is part of the checked layout.
  EXPECT_EQ(order, (std::vector<std::string>{"Version", "Indexes", "Weights", "Transform", "TransformLink"}));

  const FbxWalkedNode& bone1 = *find_object(objects, 16)->node;
  EXPECT_EQ(bone1.child("Indexes")->properties.at(0).integers(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  // Vertex 2 has (1, 0.75) and (1, 0.25): one entry of 1.0.
  EXPECT_EQ(bone1.child("Weights")->properties.at(0).reals(), (std::vector<double>{0.0, 0.5, 1.0, 1.0}));
  // Bone 1's matrices are the turned and scaled ones from the bone-matrix test above.
  // TransformLink is the bone's world matrix, and Transform is its inverse.
  expect_near(bone1.child("Transform")->properties.at(0).reals(),
              {0, -0.5, 0, 0, 1.0 / 3.0, 0, 0, 0, 0, 0, 0.25, 0, -2, 2.5, -1.75, 1}, 1e-6);
  expect_near(bone1.child("TransformLink")->properties.at(0).reals(),
              {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}, 1e-6);

  // Mesh 1 is bound to bone 1 only; its pose also holds the ancestor bone 0.
  const FbxWalkedNode& pose1 = *find_object(objects, 20)->node;
  EXPECT_EQ(pose1.child("NbPoseNodes")->properties.at(0).integer(), 3);
  const FbxWalkedNode& cluster = *find_object(objects, 21)->node;
  // Mesh 1's single cluster lists all ten of its vertices.
  EXPECT_EQ(cluster.child("Indexes")->properties.at(0).integers(),
            (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A model with bones 0 (root) .. n - 1 where each bone's parent is `parents[i]`.
Model chain(const std::vector<std::int32_t>& parents) {
  // Bone i gets parents[i], and -1 marks a root. Parents must come before their children, since
  // the exporter rejects a parent listed after its child.
  Model m;
  for (std::int32_t p : parents) {
    Bone b;
    b.parent = p;
    m.skeleton.bones.push_back(b);
  }
  return m;
}

// The clusters (bone suffix -> node) and the pose of the first mesh.
struct SkinView {
  // Clusters are kept in file order, so index 0 is the first cluster written.
  std::vector<const SceneObject*> clusters;
  const SceneObject* pose = nullptr;
  const SceneObject* skin = nullptr;
};

// Deleted for temporaries: the view stores pointers into the vector, and those would dangle once a
// temporary vector is destroyed.
SkinView skin_view(std::vector<SceneObject>&& objects) = delete;
SkinView skin_view(const std::vector<SceneObject>& objects) {
  SkinView v;
  for (const auto& o : objects) {
    // If several objects match a subtype, each later match overwrites the pointer.
    if (o.subtype == "Cluster") v.clusters.push_back(&o);
    if (o.subtype == "BindPose") v.pose = &o;
    if (o.subtype == "Skin") v.skin = &o;
  }
  return v;
}

TEST(FbxSkin, EmptyInfluenceSlotsJoinBoneZero) {
  // Six bones form a chain. Each vertex puts its full weight on bone 5 in slot 0 and a zero weight
  // on bone 0 in slot 1.
  Model m = chain({-1, 0, 1, 2, 3, 4});
  m.meshes.push_back(simple_mesh(3, 0, 2, 0));
  for (std::size_t i = 0; i < 3; ++i) {
    m.meshes[0].vertices.vertex_mut(i).set_weight(0, {5, 1.0f});
    m.meshes[0].vertices.vertex_mut(i).set_weight(1, {0, 0.0f});
  }
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const SkinView v = skin_view(objects);
  // The zero-weight slot still produces a bone 0 cluster. Clusters come out in bone order, 0
  // before 5, even though bone 5 sits in slot 0.
  ASSERT_EQ(v.clusters.size(), 2u);
  EXPECT_EQ(v.clusters[0]->name, "VantorMesh0_Bone0");
  EXPECT_EQ(v.clusters[0]->node->child("Weights")->properties.at(0).reals(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(v.clusters[1]->name, "VantorMesh0_Bone5");
  EXPECT_EQ(v.clusters[1]->node->child("Weights")->properties.at(0).reals(), (std::vector<double>{1, 1, 1}));
  // Bones 5 and 0 and the ancestors of 5: all six bones, plus the mesh.
  EXPECT_EQ(v.pose->node->child("NbPoseNodes")->properties.at(0).integer(), 7);
}

TEST(FbxSkin, PoseHoldsTheAncestorsOfEveryInfluence) {
  // Bones 0, 1 and 2 form a chain, and bone 3 is a second root. All three vertices use bone 2
  // only.
  Model m = chain({-1, 0, 1, -1});
  m.meshes.push_back(simple_mesh(3, 0, 1, 0));
  for (std::size_t i = 0; i < 3; ++i) m.meshes[0].vertices.vertex_mut(i).set_weight(0, {2, 1.0f});
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const SkinView v = skin_view(objects);
  ASSERT_EQ(v.clusters.size(), 1u);
  // Bone 2 plus its ancestors 1 and 0 plus the mesh gives 4 pose nodes. The unrelated root bone 3
  // stays out of the pose.
  EXPECT_EQ(v.pose->node->child("NbPoseNodes")->properties.at(0).integer(), 4);
  std::vector<std::int64_t> nodes;
  for (const auto* n : v.pose->node->children_named("PoseNode")) nodes.push_back(n->child("Node")->properties.at(0).integer());
  // Bone models 0, 1, 2 have ids 3, 5, 7; the mesh model comes last.
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(std::vector<std::int64_t>(nodes.begin(), nodes.begin() + 3), (std::vector<std::int64_t>{3, 5, 7}));
  EXPECT_EQ(find_object(objects, nodes[3])->name, "VantorMesh0");
}

TEST(FbxSkin, MeshWithInfluencesButNoVerticesGetsAnEmptySkin) {
  Model m = chain({-1});
  // Zero vertices with influence slots still give a Skin and a BindPose holding only the mesh, but
  // no Cluster.
  m.meshes.push_back(simple_mesh(0, 0, 2, 0));
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const SkinView v = skin_view(objects);
  ASSERT_NE(v.skin, nullptr);
  ASSERT_NE(v.pose, nullptr);
  EXPECT_TRUE(v.clusters.empty());
  EXPECT_EQ(v.pose->node->child("NbPoseNodes")->properties.at(0).integer(), 1);
  EXPECT_EQ(v.pose->node->children_named("PoseNode").size(), 1u);
}

TEST(FbxSkin, MeshWithoutInfluencesHasNoSkin) {
  Model m = chain({-1});
  // This mesh has no influence slots, so neither a Skin nor a BindPose is written, even though a
  // bone exists.
  m.meshes.push_back(simple_mesh(3, 1, 0, 0));
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const SkinView v = skin_view(objects);
  EXPECT_EQ(v.skin, nullptr);
  EXPECT_EQ(v.pose, nullptr);
}

TEST(FbxSkin, SecondMeshPoseAndClusterNames) {
  Model m = chain({-1, 0, 1, 2, 3, 4, 5, 6});
  m.meshes.push_back(simple_mesh(3, 0, 0, 0));
  // Mesh 0 has no influences, and only mesh 1 uses bone 7.
  m.meshes.push_back(simple_mesh(3, 0, 1, 0));
  for (std::size_t i = 0; i < 3; ++i) m.meshes[1].vertices.vertex_mut(i).set_weight(0, {7, 1.0f});
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const SkinView v = skin_view(objects);
  ASSERT_NE(v.pose, nullptr);
  EXPECT_EQ(v.pose->name, "Pose");
  // The pose class and the names follow the mesh index, not the count of skinned meshes. The only
  // pose is skinCluster2, and the cluster is VantorMesh1_Bone7.
  EXPECT_EQ(v.pose->object_class, "skinCluster2");
  ASSERT_EQ(v.clusters.size(), 1u);
  EXPECT_EQ(v.clusters[0]->name, "VantorMesh1_Bone7");
  EXPECT_EQ(v.clusters[0]->object_class, "SubDeformer");
  EXPECT_EQ(v.skin->name, "VantorMesh1");
}

}  // namespace
}  // namespace vantor::fbx_test
