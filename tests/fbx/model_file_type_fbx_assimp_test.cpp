// An outside reader, assimp, opens the exported FBX files: node hierarchy, meshes, bones from the
// clusters, UV and colour channels, materials and texture references. A copy with one wrong end
// offset is rejected by it.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "fbx_export_fixture.h"

namespace vantor::fbx_test {
namespace {

using vantor::testing::test_output_dir;

// Sets the pivot option on the given importer and reads the file with assimp's structure
// validation as the only post-process step. The scene belongs to the importer, so the importer has
// to outlive every use of the returned pointer. A nullptr result means the read failed, and
// GetErrorString then says why.
const aiScene* read_with_assimp(Assimp::Importer& importer, const std::filesystem::path& path) {
  // Keep the file's nodes as they are (no extra pivot nodes for the pre-rotation).
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  return importer.ReadFile(path.string(), aiProcess_ValidateDataStructure);
}

// Looks only at direct children and returns the first whose name matches exactly. It returns
// nullptr when none does, which is why the tests assert on the result before going one level
// deeper.
const aiNode* child_named(const aiNode* node, const std::string& name) {
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    if (name == node->mChildren[i]->mName.C_Str()) return node->mChildren[i];
  return nullptr;
}

// Returns the direct children's names in their stored order. The tests use it for exact order
// checks and as readable output when a lookup fails.
std::vector<std::string> child_names(const aiNode* node) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < node->mNumChildren; ++i) names.emplace_back(node->mChildren[i]->mName.C_Str());
  return names;
}

std::string material_name(const aiMaterial* material) {
  aiString name;
  material->Get(AI_MATKEY_NAME, name);
  return name.C_Str();
}

// Reads only the first texture slot of the given type. A material without one gives an empty
// string, so the find() checks below just see npos instead of reading a missing slot.
std::string texture_path(const aiMaterial* material, aiTextureType type) {
  if (material->GetTextureCount(type) == 0) return "";
  aiString path;
  material->GetTexture(type, 0, &path);
  return path.C_Str();
}

// Re-exports the shared two-bone, two-mesh model on every call, so each test stands alone whatever
// order the tests run in. The returned path is built from the same "fixture" name passed to the
// exporter.
std::filesystem::path export_fixture() {
  export_and_walk(two_bone_two_mesh_model(), "fixture");
  return test_output_dir() / "fixture.fbx";
}

TEST(FbxAssimp, OpensTheFixtureWithItsHierarchy) {
  const auto path = export_fixture();
  Assimp::Importer importer;
  const aiScene* scene = read_with_assimp(importer, path);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();

  const aiNode* root = scene->mRootNode;
  const aiNode* joints = child_named(root, "Joints");
  ASSERT_NE(joints, nullptr) << ::testing::PrintToString(child_names(root));
  // Joints holds only the root bone, and the second bone sits under it, so the reader rebuilds the
  // parent chain and not just the names.
  EXPECT_EQ(child_names(joints), std::vector<std::string>{"Root_Bone"});
  const aiNode* root_bone = child_named(joints, "Root_Bone");
  EXPECT_EQ(child_names(root_bone), std::vector<std::string>{"vantor_bone_1"});
  // The bones' local transforms as the reader composes them.
  aiVector3D scaling, position;
  aiQuaternion rotation;
  // Decompose splits the local matrix the reader composed into scale, rotation and translation, so
  // the checks do not depend on how assimp lays out the matrix.
  root_bone->mTransformation.Decompose(scaling, rotation, position);
  EXPECT_NEAR(position.x, 1, 1e-5);
  EXPECT_NEAR(position.y, 2, 1e-5);
  EXPECT_NEAR(position.z, 3, 1e-5);
  const aiNode* child = child_named(root_bone, "vantor_bone_1");
  ASSERT_NE(child, nullptr);
  child->mTransformation.Decompose(scaling, rotation, position);
  EXPECT_NEAR(position.x, 4, 1e-5);
  EXPECT_NEAR(scaling.x, 2, 1e-4);
  EXPECT_NEAR(scaling.y, 3, 1e-4);
  EXPECT_NEAR(scaling.z, 4, 1e-4);
  // A rotation can come back as q or −q, which turn the same way, so only magnitudes are compared:
  // z and w must both be QUARTER for the turn about Z.
  EXPECT_NEAR(std::abs(rotation.z), QUARTER, 1e-4);
  EXPECT_NEAR(std::abs(rotation.w), QUARTER, 1e-4);

  const aiNode* model_root = child_named(root, "fixture");
  ASSERT_NE(model_root, nullptr) << ::testing::PrintToString(child_names(root));
  // The mesh nodes hang under the model root named after the export name, one node per mesh in
  // mesh order, and each node holds exactly one assimp mesh.
  EXPECT_EQ(child_names(model_root), (std::vector<std::string>{"VantorMesh0", "VantorMesh1"}));
  for (const char* name : {"VantorMesh0", "VantorMesh1"}) {
    const aiNode* mesh_node = child_named(model_root, name);
    ASSERT_NE(mesh_node, nullptr);
    EXPECT_EQ(mesh_node->mNumMeshes, 1u) << name;
  }
  EXPECT_EQ(scene->mNumMeshes, 2u);
}

TEST(FbxAssimp, MeshesBonesChannelsAndMaterials) {
  const auto path = export_fixture();
  Assimp::Importer importer;
  const aiScene* scene = read_with_assimp(importer, path);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  const aiNode* model_root = child_named(scene->mRootNode, "fixture");
  ASSERT_NE(model_root, nullptr);
  // Maps a mesh node's name to its assimp mesh through the node's first mesh index. It returns
  // nullptr when the node is missing or does not hold exactly one mesh, so the ASSERT that follows
  // catches both cases.
  auto mesh_of = [&](const char* name) -> const aiMesh* {
    const aiNode* node = child_named(model_root, name);
    return node && node->mNumMeshes == 1 ? scene->mMeshes[node->mMeshes[0]] : nullptr;
  };

  const aiMesh* m0 = mesh_of("VantorMesh0");
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ(m0->mNumFaces, 2u);
  EXPECT_EQ(m0->mNumVertices, 6u);  // one per face corner
  EXPECT_TRUE(m0->HasTextureCoords(0));
  EXPECT_FALSE(m0->HasTextureCoords(1));
  EXPECT_TRUE(m0->HasVertexColors(0));
  EXPECT_FALSE(m0->HasVertexColors(1));
  std::map<std::string, unsigned> bones0;
  // The map is keyed by bone name, and its value is the number of weights assimp gives that bone.
  // Assimp splits vertices per face corner, so a vertex shared by two faces counts twice. The
  // faces (0, 1, 2) and (1, 3, 2) put vertices 1 and 2 in two corners each, so Root_Bone's
  // vertices 0, 1 and 3 give 1 + 2 + 1 = 4.
  for (unsigned b = 0; b < m0->mNumBones; ++b) bones0[m0->mBones[b]->mName.C_Str()] = m0->mBones[b]->mNumWeights;
  // Root_Bone's cluster holds vertices 0, 1, 3 (4 corners); vantor_bone_1's all four (6 corners).
  EXPECT_EQ(bones0, (std::map<std::string, unsigned>{{"Root_Bone", 4}, {"vantor_bone_1", 6}}));

  // The corner at the origin is vertex 0: V flipped on export, colour from bytes.
  bool found = false;
  // Scans every corner for the one at the origin. Vertex 0 sits in a single face corner, so the
  // checks run once, and `found` fails the test if the loop never matches.
  for (unsigned v = 0; v < m0->mNumVertices; ++v) {
    const aiVector3D p = m0->mVertices[v];
    if (std::abs(p.x) > 1e-6f || std::abs(p.y) > 1e-6f || std::abs(p.z) > 1e-6f) continue;
    found = true;
    EXPECT_FLOAT_EQ(m0->mTextureCoords[0][v].x, 0.25f);
    // The reader returns the value as written to the file, 1 − 0.75 = 0.25, so it does not undo
    // the flip made on export.
    EXPECT_FLOAT_EQ(m0->mTextureCoords[0][v].y, 0.25f);
    EXPECT_FLOAT_EQ(m0->mColors[0][v].r, 1.0f);
    EXPECT_FLOAT_EQ(m0->mColors[0][v].g, 0.0f);
    // The colour byte 128 comes back as 128/255 in float. A tolerance is used because the file
    // holds the value as a double.
    EXPECT_NEAR(m0->mColors[0][v].b, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m0->mColors[0][v].a, 1.0f);
    EXPECT_FLOAT_EQ(m0->mNormals[v].z, 1.0f);
  }
  EXPECT_TRUE(found);

  const aiMaterial* material = scene->mMaterials[m0->mMaterialIndex];
  EXPECT_EQ(material_name(material), "Body_Mat");
  // Texture paths are matched by substring rather than equality, so any folder or extension around
  // the stem is accepted. The streamed value shows the actual path when the check fails.
  EXPECT_NE(texture_path(material, aiTextureType_DIFFUSE).find("wood_albedo"), std::string::npos)
      << texture_path(material, aiTextureType_DIFFUSE);
  EXPECT_NE(texture_path(material, aiTextureType_NORMALS).find("body_normal"), std::string::npos)
      << texture_path(material, aiTextureType_NORMALS);
  // The fixture's material has no specular texture in the file, so assimp reports no specular
  // slot.
  EXPECT_EQ(material->GetTextureCount(aiTextureType_SPECULAR), 0u);

  const aiMesh* m1 = mesh_of("VantorMesh1");
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->mNumFaces, 2u);
  EXPECT_EQ(m1->mNumVertices, 6u);
  EXPECT_TRUE(m1->HasTextureCoords(0));
  // Mesh 1 has two UV channels and no colour set, the reverse of mesh 0's single UV and single
  // colour.
  EXPECT_TRUE(m1->HasTextureCoords(1));
  EXPECT_FALSE(m1->HasVertexColors(0));
  // Mesh 1 is bound to one bone only. All six of its corners carry a weight for that bone.
  ASSERT_EQ(m1->mNumBones, 1u);
  EXPECT_STREQ(m1->mBones[0]->mName.C_Str(), "vantor_bone_1");
  EXPECT_EQ(m1->mBones[0]->mNumWeights, 6u);
  // Mesh 1 has no material connection in the file, so the test checks only that it does not pick
  // up mesh 0's material.
  EXPECT_NE(material_name(scene->mMaterials[m1->mMaterialIndex]), "Body_Mat");
}

TEST(FbxAssimp, BoneOffsetMatrixIsTheClusterInverse) {
  const auto path = export_fixture();
  Assimp::Importer importer;
  const aiScene* scene = read_with_assimp(importer, path);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  const aiNode* mesh_node = child_named(child_named(scene->mRootNode, "fixture"), "VantorMesh0");
  ASSERT_NE(mesh_node, nullptr);
  const aiMesh* mesh = scene->mMeshes[mesh_node->mMeshes[0]];
  // Root_Bone is found by name rather than by bone order. The test returns right after the check,
  // so the FAIL below fires only when no bone matches.
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    if (std::string(mesh->mBones[b]->mName.C_Str()) != "Root_Bone") continue;
    // The bind matrix translates by (1, 2, 3), so the offset matrix moves back by it.
    const aiMatrix4x4& offset = mesh->mBones[b]->mOffsetMatrix;
    // Assimp keeps the translation in the fourth column (a4, b4, c4). The exported cluster
    // Transform stores the same −1, −2, −3 at positions 12 to 14 of its array.
    EXPECT_NEAR(offset.a4, -1.0f, 1e-5f);
    EXPECT_NEAR(offset.b4, -2.0f, 1e-5f);
    EXPECT_NEAR(offset.c4, -3.0f, 1e-5f);
    return;
  }
  FAIL() << "no Root_Bone";
}

TEST(FbxAssimp, RejectsACopyWithAWrongEndOffset) {
  const auto path = export_fixture();
  // The walker reports each record's byte offset. objects->offset is where the Objects record
  // starts, and its first four bytes are read here as that record's end offset.
  std::vector<unsigned char> bytes = vantor::testing::read_file(path);
  const auto walked = vantor::testing::walk_fbx(bytes);
  const FbxWalkedNode* objects = walked.node("Objects");
  ASSERT_NE(objects, nullptr);
  // The Objects record claims to end 4 bytes later than it does.
  const std::uint64_t at = objects->offset;
  std::uint32_t end;
  std::memcpy(&end, bytes.data() + at, 4);
  // Adding 4 makes the record claim to end four bytes past its real end, so it overlaps whatever
  // follows it.
  end += 4;
  std::memcpy(bytes.data() + at, &end, 4);
  const auto corrupt = test_output_dir() / "corrupt.fbx";
  {
    // The inner scope closes the stream, so all bytes are written before the walker and assimp
    // open the copy.
    std::ofstream out(corrupt, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The test's own walker must flag the edit too, so both readers agree that the copy is broken.
  EXPECT_FALSE(vantor::testing::walk_fbx_file(corrupt).problems.empty());
  Assimp::Importer importer;
  EXPECT_EQ(read_with_assimp(importer, corrupt), nullptr) << "assimp accepted a wrong end offset";
  // The untouched file still opens.
  Assimp::Importer again;
  EXPECT_NE(read_with_assimp(again, path), nullptr) << again.GetErrorString();
}

TEST(FbxAssimp, OpensModelsWithoutBonesOrMaterials) {
  Model m;
  m.meshes.push_back(simple_mesh(3, 1, 0, 0));
  m.meshes.push_back(simple_mesh(4, 0, 0, 2));
  export_and_walk(m, "plain");
  Assimp::Importer importer;
  const aiScene* scene = read_with_assimp(importer, test_output_dir() / "plain.fbx");
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  EXPECT_EQ(scene->mNumMeshes, 2u);
  // Without bones, no Joints null model is written, so assimp sees none under its root.
  EXPECT_EQ(child_named(scene->mRootNode, "Joints"), nullptr);
  const aiNode* model_root = child_named(scene->mRootNode, "plain");
  ASSERT_NE(model_root, nullptr);
  // The root is still named after the export name "plain", with one child per mesh.
  EXPECT_EQ(child_names(model_root), (std::vector<std::string>{"VantorMesh0", "VantorMesh1"}));
}

}  // namespace
}  // namespace vantor::fbx_test
