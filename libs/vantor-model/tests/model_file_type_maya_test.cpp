/*
 * Tests the Maya export: save_model_maya writes a .ma scene and, for a model with bones, a
 * _BIND.mel script beside it, and these tests read both back line by line through the text fixture
 * helpers. Scene lines are checked at fixed indices: five banner lines, a 104-line preamble and
 * two lines for the model transform, followed by the mesh, joint and material nodes. The naming
 * helpers (model name, hash, mesh transform names, script path) are called directly. The failure
 * tests show that the scene is written first and that the script is skipped when the scene cannot
 * be written.
 */
#include "vantor/model/model_file_type_maya.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/core/hash.h"
#include "vantor/model/model_file_type_maya_bind_script.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

// The lines after the banner, the preamble and the model transform.
std::vector<std::string> scene_body(const std::filesystem::path& path) {
  const auto lines = read_lines(path);
  // 5 banner lines plus 104 preamble lines plus 2 model-transform lines gives 111, the first body
  // index.
  EXPECT_GE(lines.size(), 5u + 104u + 2u);
  return {lines.begin() + 111, lines.end()};
}

TEST(MayaWriter, FixtureMatchesGoldenFiles) {
  const auto dir = vantor::testing::test_output_dir();
  // The base path has no extension; the writer adds ".ma" for the scene and "_BIND.mel" for the
  // script.
  ASSERT_TRUE(save_model_maya(dir / "Knight", make_fixture()));
  expect_golden(dir / "Knight.ma", "Knight.ma");
  expect_golden(dir / "Knight_BIND.mel", "Knight_BIND.mel");
}

TEST(MayaWriter, ModelNameAndHash) {
  EXPECT_EQ(maya_model_name("out/Knight"), "Knight");
  // Only the last extension is dropped, while a leading-dot name such as ".hidden" is kept whole
  // as its stem.
  EXPECT_EQ(maya_model_name("out/Knight.b"), "Knight");
  EXPECT_EQ(maya_model_name("out/.hidden"), ".hidden");
  // An empty path yields the fallback name rather than an empty node name.
  EXPECT_EQ(maya_model_name(""), "vantor_model");
  // The invalid byte 0xFF is replaced by the UTF-8 encoding of U+FFFD, so the name stays valid
  // text.
  EXPECT_EQ(maya_model_name("out/a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  const std::uint32_t hash = maya_model_hash("Knight");
  // The hash is the low 32 bits of xxh3_64 over the name's bytes (6 for "Knight").
  EXPECT_EQ(hash, static_cast<std::uint32_t>(xxh3_64("Knight", 6)));
  EXPECT_EQ(maya_mesh_transform_name(hash, 3), fmt::format("VantorMesh_{:x}_3", hash));
  // The literal pins the Knight hash, so a change of hash function fails here, not only in the
  // golden files.
  EXPECT_EQ(maya_mesh_transform_name(hash, 0), "VantorMesh_66c379d0_0");
  // 0x0A gives "0a", not plain {:x}'s "a", so short values are padded to two digits; 0x1234 shows
  // four digits stay as they are.
  EXPECT_EQ(maya_mesh_transform_name(0x0A, 0), "VantorMesh_0a_0");
  EXPECT_EQ(maya_mesh_transform_name(0x1234, 12), "VantorMesh_1234_12");
}

TEST(MayaWriter, PreambleAndMeshNodes) {
  Model model;
  model.meshes.push_back(make_points(4));  // vertices but no faces: node lines only
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "Knight", model));
  // No bind script is written for this model, which has no bones.
  EXPECT_FALSE(std::filesystem::exists(dir / "Knight_BIND.mel"));
  const auto lines = read_lines(dir / "Knight.ma");
  // The trailing 8 are the mesh transform and shape lines written for a mesh with vertices but no
  // faces.
  ASSERT_EQ(lines.size(), 5u + 104u + 2u + 8u);
  EXPECT_EQ(lines[0], "//Maya ASCII 8.5 scene");
  EXPECT_EQ(lines[5], "requires maya \"8.5\";");
  EXPECT_EQ(lines[13], "\tsetAttr \".t\" -type \"double3\" 48.186233840145825 37.816674066853686 41.0540421364379;");
  EXPECT_EQ(lines[74], "\tsetAttr \".b\" -type \"string\" \"playbackOptions -min 1 -max 24 -ast 1 -aet 48 \";");
  EXPECT_EQ(lines[108], "connectAttr \"lightLinker1.msg\" \":lightList1.ln\" -na;");
  EXPECT_EQ(lines[109], "createNode transform -n \"Knight\";");
  const std::string transform = maya_mesh_transform_name(maya_model_hash("Knight"), 0);
  // Each mesh gets its own transform, named from the model hash and mesh index, parented to the
  // model transform.
  EXPECT_EQ(lines[111], "createNode transform -n \"" + transform + "\" -p \"Knight\";");
  EXPECT_EQ(lines[114], "createNode mesh -n \"MeshShape_0\" -p \"" + transform + "\";");
  // A zero count is still written when the mesh has no UV sets.
  EXPECT_EQ(lines[118], "\tsetAttr -s 0 \".uvst\";");
}

TEST(MayaWriter, MeshAttributeLines) {
  Model model;
  Mesh mesh = make_mesh(1, 0, 1,
                        {{{0, 0, 0}, {0, 0, 1}, {{0.25f, 0.25f}}, {}, {rgba(255, 0, 51, 255)}},
                         {{1, 0, 0}, {0, 0, 1}, {{1, 0}}, {}, {rgba(0, 0, 0, 0)}},
                         {{0, 1, 0}, {0, 0, 1}, {{0, 1}}, {}, {rgba(0, 0, 0, 0)}}},
                        {{0, 1, 2}});
  model.meshes.push_back(std::move(mesh));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const auto body = scene_body(dir / "m.ma");
  // UV v is flipped: (0.25, 0.25) becomes 0.25 0.75, (1, 0) becomes 1 1 and (0, 1) becomes 0 0.
  // Triangle (0,1,2) gives edges (2,1), (1,0), (0,2), so the face winds 2,1,0, which is why mu
  // lists UV ids 2 1 0. Colors are stored per face corner in that winding, so vertex 0's color
  // 255,0,51,255 comes last as 1 0 0.2 1.
  const std::vector<std::string> expected = {
      "\tsetAttr -s 1 \".uvst\";",
      "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";",
      "\tsetAttr -s 3 \".uvst[0].uvsp[0:2]\" -type \"float2\" 0.25 0.75 1 1 0 0;",
      "\tsetAttr \".cuvs\" -type \"string\" \"map1\";",
      "\tsetAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\";",
      "\tsetAttr \".ccls\" -type \"string\" \"colorSet1\";",
      "\tsetAttr \".clst[0].clsn\" -type \"string\" \"colorSet1\";",
      "\tsetAttr -s 3 \".clst[0].clsp\";",
      "\tsetAttr \".clst[0].clsp[0:2]\" 0 0 0 0 0 0 0 0 1 0 0.2 1;",
      "\tsetAttr \".covm[0]\"  0 1 1;",
      "\tsetAttr \".cdvm[0]\"  0 1 1;",
      "\tsetAttr -s 3 \".vt\";",
      "\tsetAttr \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;",
      "\tsetAttr -s 3 \".ed\";",
      "\tsetAttr \".ed[0:2]\" 2 1 0 1 0 0 0 2 0;",
      "\tsetAttr -s 3 \".n\";",
      "\tsetAttr \".n[0:2]\" -type \"float3\" 0 0 1 0 0 1 0 0 1;",
      "\tsetAttr -s 1 \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 2 1 0 mc 0 3 0 1 2;",
      "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 0;",
      "\tsetAttr \".cvd\" -type \"dataPolyComponent\" Index_Data Vertex 0;",
      "\tsetAttr \".hfd\" -type \"dataPolyComponent\" Index_Data Face 0;",
  };
  // The first seven body lines are the mesh transform and shape node headers; the attribute list
  // starts at the .uvst count.
  ASSERT_GE(body.size(), 7u + expected.size());
  EXPECT_EQ(std::vector<std::string>(body.begin() + 7, body.end()), expected);
}

TEST(MayaWriter, RangesForOneVertexAndTwoFaces) {
  Model model;
  Mesh one = make_mesh(1, 0, 0, {{{0, 0, 0}, {0, 0, 1}, {{0, 0}}, {}, {}}}, {{0, 0, 0}});
  model.meshes.push_back(std::move(one));
  Mesh four = make_points(4);
  four.faces = {{0, 1, 2}, {0, 2, 3}};
  model.meshes.push_back(std::move(four));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const auto lines = read_lines(dir / "m.ma");
  // A one-element range is written as [0], not [0:0]; UV (0, 0) is written as 0 1 after the v
  // flip.
  EXPECT_TRUE(has_line(lines, "\tsetAttr -s 1 \".uvst[0].uvsp[0]\" -type \"float2\" 0 1;"));
  EXPECT_TRUE(has_line(lines, "\tsetAttr \".vt[0]\" 0 0 0;"));
  EXPECT_TRUE(has_line(lines, "\tsetAttr \".vt[0:3]\" 0 0 0 0 0 0 0 0 0 0 0 0;"));
  // Edges are not shared between faces: two triangles give 6 edges even though they share the 0–2
  // edge, and the second face uses edges 3 4 5.
  EXPECT_TRUE(has_line(lines, "\tsetAttr -s 6 \".ed\";"));
  EXPECT_TRUE(has_line(lines, "\tsetAttr \".ed[0:5]\" 2 1 0 1 0 0 0 2 0 3 2 0 2 0 0 0 3 0;"));
  // Normals are written per face corner (2 triangles times 3), not per vertex, although the mesh
  // has 4 vertices.
  EXPECT_TRUE(has_line(lines, "\tsetAttr -s 6 \".n\";"));
  EXPECT_TRUE(has_line(lines, "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 3 0 1 2 f 3 3 4 5;"));
}

TEST(MayaWriter, MaterialWithoutTextureHasNoFileNode) {
  Model model;
  // The material has no textures, and its name "do" is written as "_do" in every node name.
  model.materials.push_back(Material{"do", {}, {}});
  Mesh mesh = make_mesh(1, 0, 0, {{{0, 0, 0}, {0, 0, 1}, {{0, 0}}, {}, {}}}, {{0, 0, 0}});
  mesh.material = 0;
  model.meshes.push_back(std::move(mesh));
  // This mesh shares the material but has no UVs, and the expected tail shows it gets no shading
  // assignment.
  Mesh no_uv = make_points(3);
  no_uv.material = 0;
  model.meshes.push_back(std::move(no_uv));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const auto lines = read_lines(dir / "m.ma");
  // The 17 lines are the whole material block, which ends the scene for this model.
  const std::vector<std::string> tail(lines.end() - 17, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "createNode shadingEngine -n \"_doSG\";",
                      "\tsetAttr \".ihi\" 0;",
                      "\tsetAttr \".ro\" yes;",
                      "createNode materialInfo -n \"_doMI\";",
                      "createNode lambert -n \"_do\";",
                      "createNode place2dTexture -n \"_doP2DT\";",
                      "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[2].llnk\";",
                      "connectAttr \"_doSG.msg\" \"lightLinker1.lnk[2].olnk\";",
                      "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[2].sllk\";",
                      "connectAttr \"_doSG.msg\" \"lightLinker1.slnk[2].solk\";",
                      "connectAttr \"_do.oc\" \"_doSG.ss\";",
                      "connectAttr \"_doSG.msg\" \"_doMI.sg\";",
                      "connectAttr \"_do.msg\" \"_doMI.m\";",
                      "connectAttr \"_doSG.pa\" \":renderPartition.st\" -na;",
                      "connectAttr \"_do.msg\" \":defaultShaderList1.s\" -na;",
                      "connectAttr \"_doP2DT.msg\" \":defaultRenderUtilityList1.u\" -na;",
                      // no file node, so no texture-list line; the mesh without UVs gets no assignment
                      "connectAttr \"MeshShape_0.iog\" \"_doSG.dsm\" -na;",
                  }));
  EXPECT_TRUE(has_line(lines, "createNode place2dTexture -n \"_doP2DT\";"));
  EXPECT_FALSE(has_line(lines, "createNode file -n \"_doFILE\";"));
  // No line in the scene may mention FILE, which also rules out a texture-list connection.
  for (const auto& l : lines) EXPECT_EQ(l.find("FILE"), std::string::npos) << l;
}

TEST(MayaWriter, JointLines) {
  Model model;
  // Bone 0 has a name with a space, bone 1 has no name and bone 2 starts with a digit.
  model.skeleton.bones.resize(3);
  model.skeleton.bones[0].name = "Left Arm";
  model.skeleton.bones[1].parent = 0;
  model.skeleton.bones[1].local_position = {1, 0.5f, -2};
  model.skeleton.bones[1].local_scale = {1, 2, 3};
  model.skeleton.bones[2].name = "3rd";
  model.skeleton.bones[2].parent = 1;
  model.skeleton.bones[2].local_rotation = {0, 0, 0.70710677f, 0.70710677f};
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const auto lines = read_lines(dir / "m.ma");
  // The trailing 2 are the "Joints" group lines, then 10 lines for each of the three joints.
  ASSERT_EQ(lines.size(), 5u + 104u + 2u + 2u + 30u);
  // The "Joints" group and the first joint start right after the model transform, because the
  // model has no meshes.
  const std::vector<std::string> first(lines.begin() + 111, lines.begin() + 123);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "createNode transform -n \"Joints\";",
                       "\tsetAttr \".ove\" yes;",
                       "createNode joint -n \"Left_Arm\" -p \"Joints\";",
                       "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -bt \"lock\" -min 0 -max 1 -at "
                       "\"bool\";",
                       "\tsetAttr \".uoc\" yes;",
                       "\tsetAttr \".ove\" yes;",
                       "\tsetAttr \".t\" -type \"double3\" 0 0 0;",
                       "\tsetAttr \".mnrl\" -type \"double3\" -360 -360 -360;",
                       "\tsetAttr \".mxrl\" -type \"double3\" 360 360 360;",
                       "\tsetAttr \".radi\"   1.0;",
                       "\tsetAttr \".r\" -type \"double3\" 0 -0 0;",
                       "\tsetAttr \".scale\" -type \"double3\" 1 1 1;",
                   }));
  // An unnamed bone is named from its index, and each joint is parented to its parent bone's joint
  // name.
  EXPECT_EQ(lines[123], "createNode joint -n \"vantor_bone_1\" -p \"Left_Arm\";");
  // The first joint starts at 113, so this is the fifth line of bone 1's block.
  EXPECT_EQ(lines[127], "\tsetAttr \".t\" -type \"double3\" 1 0.5 -2;");
  EXPECT_EQ(lines[132], "\tsetAttr \".scale\" -type \"double3\" 1 2 3;");
  // A name starting with a digit gets a leading underscore.
  EXPECT_EQ(lines[133], "createNode joint -n \"_3rd\" -p \"vantor_bone_1\";");
  // A quaternion whose z and last components are both about 0.7071 is written as 90 degrees on z.
  EXPECT_EQ(lines[141], "\tsetAttr \".r\" -type \"double3\" 0 -0 90;");
}

TEST(MayaWriter, TexturePathsUseForwardSlashes) {
  Model model;
  Material material;
  material.name = "m";
  // Backslashes in the texture path are turned into forward slashes in the file node's .ftn value.
  material.insert_texture({"a\\b\\c", TextureUsage::Diffuse, "", 1});
  model.materials.push_back(material);
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const auto lines = read_lines(dir / "m.ma");
  EXPECT_TRUE(has_line(lines, "\tsetAttr \".ftn\" -type \"string\" \"a/b/c\";"));
  // With a texture, the material gets a file node named from the bare material name, listed in the
  // default texture list and fed by its place2dTexture node.
  EXPECT_TRUE(has_line(lines, "connectAttr \"mFILE.msg\" \":defaultTextureList1.tx\" -na;"));
  EXPECT_TRUE(has_line(lines, "connectAttr \"mP2DT.r\" \"mFILE.ro\";"));
  EXPECT_TRUE(has_line(lines, "connectAttr \"mP2DT.ofs\" \"mFILE.fs\";"));
}

TEST(MayaBindScript, WeightMatrixFollowsFirstSeenBones) {
  Model model;
  model.skeleton.bones.resize(5);
  model.skeleton.bones[4].name = "hand";
  // Vertex 0 weights bone 4 then bone 0 (zero weight), vertex 1 weights bone 2, and vertex 2
  // weights bone 4 twice.
  Mesh mesh = make_mesh(0, 2, 0,
                        {{{0, 0, 0}, {0, 0, 1}, {}, {{4, 1.0f}, {0, 0.0f}}, {}},
                         {{0, 0, 0}, {0, 0, 1}, {}, {{2, 1.0f}, {0, 0.0f}}, {}},
                         {{0, 0, 0}, {0, 0, 1}, {}, {{4, 0.25f}, {4, 0.5f}}, {}}},
                        {});
  model.meshes.push_back(std::move(mesh));
  Mesh single = make_mesh(0, 1, 0, {{{0, 0, 0}, {0, 0, 1}, {}, {{0, 1.0f}}, {}}}, {});
  model.meshes.push_back(std::move(single));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  const std::string t0 = maya_mesh_transform_name(maya_model_hash("m"), 0);
  const std::string t1 = maya_mesh_transform_name(maya_model_hash("m"), 1);
  const auto lines = read_lines(dir / "m_BIND.mel");
  // Bones are selected in first-seen order, 4, 0, 2, even when a weight is zero. Each matrix row
  // is a vertex: 1,0,0 and 0,0,1, while vertex 2's two bone-4 weights add to 0.75. The -mi value
  // is the weight count per vertex, 2 here and 1 for the next mesh. A mesh bound to a single bone
  // gets no weight matrix and no setAttr loop.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 24);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "/*", "* Autodesk Maya Bind Script", "* Exported by VantorLib", "*/", "",
                      "global proc " + t0 + "_BindFunc()", "{", "\tselect -r " + t0 + ";", "\tselect -add hand;",
                      "\tselect -add vantor_bone_0;", "\tselect -add vantor_bone_2;",
                      "\tnewSkinCluster \"-toSelectedBones -mi 2 -omi true -dr 5.0 -rui false\";",
                      "\tstring $clu = findRelatedSkinCluster(\"" + t0 + "\");",
                      "\tmatrix $WM[3][3] = <<1,0,0;0,0,1;0.75,0,0>>;",
                      "\tfor ($i = 0; $i < 3; $i++) { setAttr($clu + \".weightList[\" + $i + \"].weights[0:2]\") "
                      "$WM[$i][0] $WM[$i][1] $WM[$i][2]; }",
                      "}", "",
                      "global proc " + t1 + "_BindFunc()", "{", "\tselect -r " + t1 + ";", "\tselect -add vantor_bone_0;",
                      "\tnewSkinCluster \"-toSelectedBones -mi 1 -omi true -dr 5.0 -rui false\";",
                      "\tstring $clu = findRelatedSkinCluster(\"" + t1 + "\");", "}"}));
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(lines[25], "global proc RunAdvancedScript()");
  // RunAdvancedScript calls each mesh's bind procedure in mesh order, each wrapped in catch.
  EXPECT_EQ(lines[27], "\tcatch(" + t0 + "_BindFunc());");
  EXPECT_EQ(lines[28], "\tcatch(" + t1 + "_BindFunc());");
  EXPECT_EQ(lines.back(), "print(\"The model has been binded.\\n\");");
}

TEST(MayaBindScript, BonesWithoutMeshesGiveTheFixedScript) {
  Model model;
  model.skeleton.bones.resize(1);
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_maya(dir / "m", model));
  // With bones but no meshes, only the fixed parts remain: an empty RunAdvancedScript, the
  // namespace purge and the calls at the end.
  EXPECT_EQ(read_text(dir / "m_BIND.mel"),
            "/*\n* Autodesk Maya Bind Script\n* Exported by VantorLib\n*/\n\n"
            "global proc RunAdvancedScript()\n{\n}\n\n"
            "global proc NamespacePurge()\n{\n\tstring $allNodes[] = `ls`;\n\tfor($node in $allNodes) {\n"
            "\t\tstring $buffer[];\n\t\ttokenize $node \":\" $buffer;\n"
            "\t\tstring $newName = $buffer[size($buffer)-1];\n\t\tcatchQuiet(`rename $node $newName`);\n\t}\n}\n\n"
            "print(\"Currently binding the current model, please wait...\\n\");\nNamespacePurge();\n"
            "RunAdvancedScript();\nprint(\"The model has been binded.\\n\");\n");
}

// The suffix is appended to the whole model name, so any dot and what follows it stay in the
// script path.
TEST(MayaBindScript, ModelNameWithADotKeepsItsScript) {
  // Two models "a.b" and "a.c" must not share one script.
  EXPECT_EQ(maya_bind_script_path("out/a.b", "a.b"), std::filesystem::path("out/a.b_BIND.mel"));
  EXPECT_EQ(maya_bind_script_path("out/Knight", "Knight"), std::filesystem::path("out/Knight_BIND.mel"));
}

TEST(MayaWriter, FailuresAreReported) {
  const auto dir = vantor::testing::test_output_dir();
  Model model = make_fixture();
  // The script cannot be created: the scene is complete, the export fails.
  std::filesystem::create_directory(dir / "Knight_BIND.mel");
  const auto no_script = save_model_maya(dir / "Knight", model);
  ASSERT_FALSE(no_script);
  EXPECT_EQ(no_script.error().kind, ErrorKind::Io);
  // The scene was already fully written when the script failed, so it ends with the last joint's
  // scale line.
  EXPECT_EQ(read_lines(dir / "Knight.ma").back().rfind("\tsetAttr \".scale\"", 0), 0u);
  // The scene cannot be created: no script either.
  std::filesystem::create_directory(dir / "Other.ma");
  ASSERT_FALSE(save_model_maya(dir / "Other", model));
  // The scene is written first, and a failed scene means the script is never attempted.
  EXPECT_FALSE(std::filesystem::exists(dir / "Other_BIND.mel"));
  // Opening /dev/full succeeds, but every write to it fails with ENOSPC; the check runs only where
  // that device exists.
  if (std::filesystem::exists("/dev/full")) {
    auto full = BufferedFileWriter::create("/dev/full");
    ASSERT_TRUE(full);
    const auto scene = write_maya_scene(model, *full, "Knight", 1);
    ASSERT_FALSE(scene);
    // The OS error from the failed write is kept in the returned error, not only the error kind.
    EXPECT_EQ(scene.error().os_error, ENOSPC);
    auto full2 = BufferedFileWriter::create("/dev/full");
    ASSERT_TRUE(full2);
    const auto script = write_maya_bind_script(model, *full2, 1);
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().os_error, ENOSPC);
  }
}

}  // namespace
}  // namespace vantor::model
