// The OBJ and SMD exports opened by assimp: meshes, faces, vertices, texture coordinates,
// material names and texture maps, bones and per-bone weights as the model holds them.

#include <map>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/model/model_file_type.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

// Reads the name of the material the mesh points to by index.
std::string material_name(const aiScene& scene, const aiMesh& mesh) {
  aiString name;
  scene.mMaterials[mesh.mMaterialIndex]->Get(AI_MATKEY_NAME, name);
  return name.C_Str();
}

// The first texture path of the given type, or an empty string when the material has none of that
// type.
std::string texture(const aiMaterial& material, aiTextureType type) {
  if (material.GetTextureCount(type) == 0) return {};
  aiString path;
  material.GetTexture(type, 0, &path);
  return path.C_Str();
}

// A linear search by name, so checks do not depend on the order of materials in the scene; nullptr
// when none matches.
const aiMaterial* find_material(const aiScene& scene, const std::string& name) {
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    aiString n;
    scene.mMaterials[i]->Get(AI_MATKEY_NAME, n);
    if (name == n.C_Str()) return scene.mMaterials[i];
  }
  return nullptr;
}

// Both files write a face's corners c, b, a: corner k of face f comes from vertex
// face[f][2 - k] of the source mesh, and reader vertex 3f + k is that corner.
void expect_corners_match(const aiMesh& read, const Mesh& source, bool uvs) {
  // Every face gets three vertices of its own, so the reader sees no shared vertices: face 2's
  // corner 0 is reader vertex 6, from source vertex faces[2][2].
  ASSERT_EQ(read.mNumFaces, source.faces.size());
  ASSERT_EQ(read.mNumVertices, 3 * source.faces.size());
  ASSERT_EQ(read.HasTextureCoords(0), uvs);
  for (std::size_t f = 0; f < source.faces.size(); ++f) {
    ASSERT_EQ(read.mFaces[f].mNumIndices, 3u);
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned index = read.mFaces[f].mIndices[k];
      ASSERT_EQ(index, 3 * f + k);
      const Vertex v = source.vertices.vertex(source.faces[f][2 - k]);
      const aiVector3D p = read.mVertices[index];
      EXPECT_NEAR(p.x, v.position().x, 1e-6) << f << "/" << k;
      EXPECT_NEAR(p.y, v.position().y, 1e-6) << f << "/" << k;
      EXPECT_NEAR(p.z, v.position().z, 1e-6) << f << "/" << k;
      if (uvs) {
        // Both formats store v flipped; assimp hands the stored value back.
        EXPECT_NEAR(read.mTextureCoords[0][index].x, v.uv(0).x, 1e-6);
        EXPECT_NEAR(read.mTextureCoords[0][index].y, 1.0f - v.uv(0).y, 1e-6);
      }
    }
  }
}

TEST(AssimpReadsExports, ObjMeshesMaterialsAndTextures) {
  const Model model = make_fixture();
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model(model, dir / "Knight", ModelFileType::Obj));
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile((dir / "Knight.obj").string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  // Both meshes of the fixture are read back as two separate meshes, in the model's order.
  ASSERT_EQ(scene->mNumMeshes, 2u);
  const aiMesh& body = *scene->mMeshes[0];
  const aiMesh& plain = *scene->mMeshes[1];
  EXPECT_STREQ(body.mName.C_Str(), "Body");
  EXPECT_STREQ(plain.mName.C_Str(), "VantorMesh1");
  expect_corners_match(body, model.meshes[0], true);
  expect_corners_match(plain, model.meshes[1], false);
  EXPECT_EQ(material_name(*scene, body), "Skin_Mat");
  EXPECT_EQ(material_name(*scene, plain), "default_material");
  const aiMaterial* skin = find_material(*scene, "Skin_Mat");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(texture(*skin, aiTextureType_DIFFUSE), "body_c");  // Albedo wins over Diffuse
  EXPECT_EQ(texture(*skin, aiTextureType_NORMALS), "body_n");
  const aiMaterial* metal = find_material(*scene, "metal_01");
  ASSERT_NE(metal, nullptr);
  // A material without a normal image must give no normal texture, not an empty or made-up path.
  EXPECT_EQ(texture(*metal, aiTextureType_NORMALS), "");  // its normal reference names no image
}

// With the UV-less mesh written first, the second mesh must still read back with its texture
// coordinates.
TEST(AssimpReadsExports, ObjKeepsUvsOfAMeshAfterOneWithout) {
  Model model = make_fixture();
  std::swap(model.meshes[0], model.meshes[1]);  // the mesh without UVs comes first
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model(model, dir / "Knight", ModelFileType::Obj));
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile((dir / "Knight.obj").string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 2u);
  expect_corners_match(*scene->mMeshes[0], model.meshes[0], false);
  expect_corners_match(*scene->mMeshes[1], model.meshes[1], true);
}

TEST(AssimpReadsExports, SmdBonesAndWeights) {
  const Model model = make_fixture();
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model(model, dir / "Knight", ModelFileType::Smd));
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile((dir / "Knight.smd").string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();

  // FindNode searches the whole node tree by name; the root bone must have Arm_L as its only
  // child.
  const aiNode* root = scene->mRootNode->FindNode("root");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->mNumChildren, 1u);
  EXPECT_STREQ(root->mChildren[0]->mName.C_Str(), "Arm_L");
  // In assimp's row-major aiMatrix4x4 the translation is a4, b4, c4, so this is Arm_L's position
  // relative to its parent.
  const aiVector3D arm_position(root->mChildren[0]->mTransformation.a4, root->mChildren[0]->mTransformation.b4,
                                root->mChildren[0]->mTransformation.c4);
  EXPECT_NEAR(arm_position.x, 1.0f, 1e-5);
  EXPECT_NEAR(arm_position.y, 2.0f, 1e-5);
  EXPECT_NEAR(arm_position.z, 0.5f, 1e-5);

  ASSERT_EQ(scene->mNumMeshes, 2u);
  const aiMesh& body = *scene->mMeshes[0];
  expect_corners_match(body, model.meshes[0], true);
  // The material line names the material; assimp keeps it as the diffuse texture.
  EXPECT_EQ(texture(*scene->mMaterials[body.mMaterialIndex], aiTextureType_DIFFUSE), "Skin_Mat");
  EXPECT_EQ(texture(*scene->mMaterials[scene->mMeshes[1]->mMaterialIndex], aiTextureType_DIFFUSE),
            "default_material");

  // Per bone, the weight of every corner, against the model's folded influences.
  const Mesh& source = model.meshes[0];
  // Bone name, then reader vertex id, then the weight assimp read for it.
  std::map<std::string, std::map<unsigned, float>> read;
  for (unsigned b = 0; b < body.mNumBones; ++b) {
    for (unsigned w = 0; w < body.mBones[b]->mNumWeights; ++w) {
      read[body.mBones[b]->mName.C_Str()][body.mBones[b]->mWeights[w].mVertexId] = body.mBones[b]->mWeights[w].mWeight;
    }
  }
  // Built in the same reversed corner order; bone indexes 0 and 1 are named through `names`, so
  // the fixture's influences use only those two bones.
  std::map<std::string, std::map<unsigned, float>> expected;
  const std::string names[] = {"root", "Arm_L"};
  for (std::size_t f = 0; f < source.faces.size(); ++f) {
    for (unsigned k = 0; k < 3; ++k) {
      for (const auto& [bone, weight] : source.vertices.vertex(source.faces[f][2 - k]).weights_by_bone()) {
        expected[names[bone]][static_cast<unsigned>(3 * f + k)] = weight;
      }
    }
  }
  // Map equality also fails on a weight read for a corner or bone the model does not list, or one
  // missing.
  EXPECT_EQ(read, expected);
}

TEST(AssimpReadsExports, LargerObjAndSmdCounts) {
  // Three meshes of a 20 x 20 grid each, all skinned to three bones.
  Model model;
  model.skeleton.bones.resize(3);
  for (int i = 0; i < 3; ++i) model.skeleton.bones[i].name = "b" + std::to_string(i);
  model.skeleton.bones[1].parent = 0;
  model.skeleton.bones[2].parent = 1;
  model.materials.push_back(Material{"grid", {}, {}});
  for (int m = 0; m < 3; ++m) {
    Mesh mesh;
    mesh.name = "grid" + std::to_string(m);
    mesh.material = 0;
    mesh.vertices = VertexBuffer::with_capacity(400, 1, 2, 0);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        VertexMut v = mesh.vertices.create_vertex();
        v.set_position({static_cast<float>(x), static_cast<float>(y), static_cast<float>(m)});
        v.set_normal({0, 0, 1});
        v.set_uv(0, {x / 19.0f, y / 19.0f});
        // Each vertex leans 0.75 on bone m and 0.25 on bone (m + 1) % 3, so mesh 2 uses bones 2
        // and 0.
        v.set_weight(0, {static_cast<std::uint16_t>(m), 0.75f});
        v.set_weight(1, {static_cast<std::uint16_t>((m + 1) % 3), 0.25f});
      }
    }
    // 19 by 19 quads, each split into two triangles, give 722 faces per mesh; for x = 0, y = 0
    // they are {0, 1, 21} and {0, 21, 20}.
    for (std::uint32_t y = 0; y + 1 < 20; ++y) {
      for (std::uint32_t x = 0; x + 1 < 20; ++x) {
        const std::uint32_t i = y * 20 + x;
        mesh.faces.push_back({i, i + 1, i + 21});
        mesh.faces.push_back({i, i + 21, i + 20});
      }
    }
    model.meshes.push_back(std::move(mesh));
  }
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model(model, dir / "grid", ModelFileType::Obj));
  ASSERT_TRUE(save_model(model, dir / "grid", ModelFileType::Smd));
  for (const char* file : {"grid.obj", "grid.smd"}) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile((dir / file).string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    unsigned faces = 0, vertices = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
      faces += scene->mMeshes[i]->mNumFaces;
      vertices += scene->mMeshes[i]->mNumVertices;
      EXPECT_TRUE(scene->mMeshes[i]->HasTextureCoords(0)) << file;
    }
    // 722 faces in each of the three meshes, and three unshared vertices per face.
    EXPECT_EQ(faces, 3u * 722u) << file;
    EXPECT_EQ(vertices, 3u * 722u * 3u) << file;
    if (std::string(file) == "grid.obj") {
      EXPECT_EQ(scene->mNumMeshes, 3u);
    } else {
      // One material: assimp gathers every triangle block into one mesh with all three bones.
      ASSERT_EQ(scene->mNumMeshes, 1u);
      EXPECT_EQ(scene->mMeshes[0]->mNumBones, 3u);
      for (unsigned b = 0; b < scene->mMeshes[0]->mNumBones; ++b) {
        const aiBone& bone = *scene->mMeshes[0]->mBones[b];
        // Each bone carries 0.75 in one mesh and 0.25 in another: 2 meshes times 722 faces times 3
        // corners gives 4332 weights.
        EXPECT_EQ(bone.mNumWeights, 2u * 722u * 3u) << bone.mName.C_Str();  // main bone of one mesh, second of another
      }
    }
  }
}

}  // namespace
}  // namespace vantor::model
