/*
 * Exercises the OBJ writer in two ways: save_model_obj writes a .obj and a .mtl beside a base
 * path, and write_obj writes into two BufferedFileWriter objects that are already open. The tests
 * pin down the exact text. That is a header and mtllib line, then the v, vt and vn blocks, then g,
 * usemtl and f lines for each mesh, plus the material library keywords. They also fix the failure
 * order: an invalid model is rejected before any file exists, the .obj is opened before the
 * library, and write errors carry the OS error code.
 */
#include "vantor/model/model_file_type_obj.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

// Two faces with UVs in a mesh named "M" with material 0 ("Mat").
Model uv_model() {
  // The model-wide material list that mesh.material indexes, so index 0 resolves to "Mat" in the
  // usemtl line.
  Model model;
  model.materials.push_back(Material{"Mat", {}, {}});
  // The buffer keeps these three vertices as given, and the two faces walk them in opposite
  // orders, so the face lines can show both the reversal and the running numbers.
  Mesh mesh = make_mesh(1, 0, 0,
                        {{{0, 0, 0}, {0, 0, 1}, {{0.5f, 0.25f}}, {}, {}},
                         {{1, 0, 0}, {0, 0, 1}, {{1, 0}}, {}, {}},
                         {{0, 1, 0}, {0, 0, 1}, {{0, 1}}, {}, {}}},
                        {{0, 1, 2}, {2, 1, 0}});
  mesh.name = "M";
  mesh.material = 0;
  model.meshes.push_back(std::move(mesh));
  return model;
}

TEST(ObjWriter, FixtureMatchesGoldenFiles) {
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_obj(dir / "Knight", make_fixture()));
  expect_golden(dir / "Knight.obj", "Knight.obj");
  expect_golden(dir / "Knight.mtl", "Knight.mtl");
}

TEST(ObjWriter, FaceLinesReverseTheWindingAndContinueNumbering) {
  Model model = uv_model();
  // A copy of the first mesh, so the second mesh's face numbers must go on from 7 instead of
  // restarting at 1.
  model.meshes.push_back(model.meshes[0]);
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_obj(dir / "m", model));
  const auto lines = read_lines(dir / "m.obj");
  // Five header lines, then one v, one vt and one vn line per face corner (2 meshes × 2 triangles
  // × 3 corners = 12 of each), then four lines per mesh (g, usemtl and two f lines): 5 + 36 + 8 =
  // 49.
  ASSERT_EQ(lines.size(), 3u + 2u + 12u * 3u + 2u * 4u);
  EXPECT_EQ(lines[3], "mtllib m.mtl");
  // The first v line is the first corner of face {0, 1, 2}, which is vertex 0 at the origin.
  EXPECT_EQ(lines[5], "v 0.000000 0.000000 0.000000");
  // That corner's UV (0.5, 0.25) is written as 0.5 and 1 - 0.25 = 0.75.
  EXPECT_EQ(lines[17], "vt 0.500000 0.750000");  // v flipped
  EXPECT_EQ(lines[29], "vn 0.000000 0.000000 1.000000");
  const std::vector<std::string> tail(lines.end() - 8, lines.end());
  // Face {0, 1, 2} takes numbers 1 to 3 in corner order and is listed backwards as 3 2 1, and face
  // {2, 1, 0} takes 4 to 6 and is listed as 6 5 4. Each number repeats across v, vt and vn because
  // all three counters advance together in this model.
  EXPECT_EQ(tail, (std::vector<std::string>{"g M", "usemtl Mat", "f 3/3/3 2/2/2 1/1/1", "f 6/6/6 5/5/5 4/4/4", "g M",
                                            "usemtl Mat", "f 9/9/9 8/8/8 7/7/7", "f 12/12/12 11/11/11 10/10/10"}));
}

TEST(ObjWriter, TextureNumbersSkipMeshesWithoutUvs) {
  // A mesh without UV layers writes no vt lines, so the next mesh's texture numbers start
  // at 1 while its position numbers go on.
  Model model = uv_model();
  // The expected lines show this mesh has no name, no material and no UV layer, so it also
  // exercises each fallback.
  Mesh plain = make_points(3);
  plain.faces = {{0, 1, 2}};
  // Inserting at the front makes this mesh index 0, the number in its generated group name
  // VantorMesh0.
  model.meshes.insert(model.meshes.begin(), std::move(plain));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_obj(dir / "m", model));
  const auto lines = read_lines(dir / "m.obj");
  EXPECT_TRUE(has_line(lines, "g VantorMesh0"));
  EXPECT_TRUE(has_line(lines, "usemtl default_material"));
  // An empty texture slot between the slashes, since this mesh writes no vt line.
  EXPECT_TRUE(has_line(lines, "f 3//3 2//2 1//1"));
  // The UV mesh's position and normal numbers go on from 4, while its texture numbers start at 1
  // because the first mesh wrote no vt line.
  EXPECT_TRUE(has_line(lines, "f 6/3/6 5/2/5 4/1/4"));
  EXPECT_TRUE(has_line(lines, "f 9/6/9 8/5/8 7/4/7"));
  std::size_t vt = 0;
  for (const auto& l : lines) vt += l.rfind("vt ", 0) == 0;
  // Six vt lines, one per corner of the UV mesh's two triangles.
  EXPECT_EQ(vt, 6u);
}

TEST(ObjWriter, EmptyMeshAndUnknownMaterial) {
  Model model = uv_model();
  Mesh empty;
  empty.name = "Empty Mesh";
  empty.material = 7;  // names no material
  model.meshes.insert(model.meshes.begin(), std::move(empty));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_obj(dir / "m", model));
  const auto lines = read_lines(dir / "m.obj");
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  // The empty mesh still writes its group and material lines but no face line. The space in its
  // name becomes an underscore, and its out-of-range material falls back to default_material
  // instead of failing the export.
  EXPECT_EQ(tail, (std::vector<std::string>{"g Empty_Mesh", "usemtl default_material", "g M", "usemtl Mat",
                                            "f 3/3/3 2/2/2 1/1/1", "f 6/6/6 5/5/5 4/4/4"}));
}

TEST(ObjWriter, MaterialLibraryKeywords) {
  struct Case {
    std::vector<MaterialTextureRef> textures;
    std::vector<std::string> texture_lines;
  };
  // Each case lists the references inserted into one material and the texture lines the .mtl must
  // end with. Albedo is chosen over diffuse, and gloss over roughness. A reference with 0 as its
  // last field and no third-field text writes nothing, so diffuse takes over, but setting the
  // third field keeps it. The last case maps each usage to its keyword, keeps the backslash, and
  // writes no line for Count.
  const std::vector<Case> cases = {
      {{{"alb", TextureUsage::Albedo, "", 1}, {"dif", TextureUsage::Diffuse, "", 2}}, {"map_Kd alb"}},
      {{{"rough", TextureUsage::Roughness, "", 1}, {"gloss", TextureUsage::Gloss, "", 2}}, {"map_Pr gloss"}},
      {{{"none", TextureUsage::Albedo, "", 0}}, {}},
      {{{"none", TextureUsage::Albedo, "", 0}, {"dif", TextureUsage::Diffuse, "", 2}}, {"map_Kd dif"}},
      {{{"alt", TextureUsage::Albedo, "other", 0}}, {"map_Kd alt"}},
      {{{"a\\b.c", TextureUsage::Specular, "", 1},
        {"n", TextureUsage::Normal, "", 1},
        {"e", TextureUsage::Emissive, "", 1},
        {"em", TextureUsage::EmissiveMask, "", 1},
        {"es", TextureUsage::EmissiveStrength, "", 1},
        {"ao", TextureUsage::AmbientOcclusion, "", 1},
        {"an", TextureUsage::Anisotropy, "", 1},
        {"cv", TextureUsage::Cavity, "", 1},
        {"mt", TextureUsage::Metalness, "", 1},
        {"un", TextureUsage::Unknown, "", 1},
        {"ct", TextureUsage::Count, "", 1}},
       {"map_Ks a\\b.c", "norm n", "map_Ke e", "emask em", "estrength es", "map_RMA ao", "aniso an", "detail cv",
        "map_Pm mt", "map_Unk un"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Model model;
    Material material;
    // The colon and the dot become underscores in the newmtl line, as "Body_Mat_01" shows.
    material.name = "Body:Mat.01";
    for (const auto& t : cases[i].textures) material.insert_texture(t);
    model.materials.push_back(material);
    const auto dir = vantor::testing::test_output_dir();
    ASSERT_TRUE(save_model_obj(dir / "m", model));
    // Every material starts with these five fixed lines whatever its textures; only the lines
    // after them vary per case.
    std::vector<std::string> expected = {"newmtl Body_Mat_01", "illium 4", "Kd 0.00 0.00 0.00", "Ka 0.00 0.00 0.00",
                                         "Ks 0.50 0.50 0.50"};
    expected.insert(expected.end(), cases[i].texture_lines.begin(), cases[i].texture_lines.end());
    EXPECT_EQ(read_lines(dir / "m.mtl"), expected) << "case " << i;
  }
}

TEST(ObjWriter, LongNamesPassThrough) {
  Model model = uv_model();
  // With 20000 characters, the names reach the g, usemtl and newmtl lines whole, with no
  // truncation.
  const std::string name(20000, 'n');
  model.meshes[0].name = name;
  model.materials[0].name = name + "m";
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_obj(dir / "m", model));
  const auto lines = read_lines(dir / "m.obj");
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"g " + name, "usemtl " + name + "m", "f 3/3/3 2/2/2 1/1/1",
                                            "f 6/6/6 5/5/5 4/4/4"}));
  EXPECT_EQ(read_lines(dir / "m.mtl").front(), "newmtl " + name + "m");
}

TEST(ObjWriter, ModelWithoutMaterialsGivesAnEmptyLibrary) {
  const auto dir = vantor::testing::test_output_dir();
  // The base path's own extension ".b" is replaced, not appended to: the files are out.obj and
  // out.mtl, never out.b.obj.
  ASSERT_TRUE(save_model_obj(dir / "out.b", Model{}));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.b.obj"));
  // The library is still created when there are no materials; it just stays empty.
  EXPECT_EQ(read_text(dir / "out.mtl"), "");
  EXPECT_EQ(read_text(dir / "out.obj"),
            "# Exported by VantorLib\n# Please credit Marrowgate for use of this asset!\n\nmtllib out.mtl\n\n");
}

TEST(ObjWriter, LibraryThatCannotBeCreatedLeavesAnEmptyObj) {
  const auto dir = vantor::testing::test_output_dir();
  // A directory occupying Knight.mtl makes opening the library fail with an Io error.
  std::filesystem::create_directory(dir / "Knight.mtl");  // a folder where the library should go
  const auto result = save_model_obj(dir / "Knight", make_fixture());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Io);
  // The .obj is opened before the library, and nothing is written to it once the library fails.
  EXPECT_EQ(read_text(dir / "Knight.obj"), "");
}

TEST(ObjWriter, ObjThatCannotBeCreatedCreatesNothing) {
  const auto dir = vantor::testing::test_output_dir();
  const auto result = save_model_obj(dir / "missing" / "Knight", make_fixture());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Io);
  // Neither the missing folder nor any other part of the base path is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ObjWriter, FailedWritesAreReported) {
  // Every write to /dev/full fails with ENOSPC; the test is skipped where that device is absent.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto dir = vantor::testing::test_output_dir();
  {
    // Each block puts /dev/full on one side only, so the .obj stream and the library stream must
    // each report their own write failure.
    auto obj = BufferedFileWriter::create("/dev/full");
    auto mtl = BufferedFileWriter::create(dir / "a.mtl");
    ASSERT_TRUE(obj && mtl);
    const auto result = write_obj(make_fixture(), *obj, *mtl, "a");
    ASSERT_FALSE(result);
    // The OS error code itself reaches the returned error.
    EXPECT_EQ(result.error().os_error, ENOSPC);
  }
  {
    auto obj = BufferedFileWriter::create(dir / "b.obj");
    auto mtl = BufferedFileWriter::create("/dev/full");
    ASSERT_TRUE(obj && mtl);
    const auto result = write_obj(make_fixture(), *obj, *mtl, "b");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().os_error, ENOSPC);
  }
}

TEST(ObjWriter, BrokenModelIsRejectedBeforeAnyFile) {
  Model model = uv_model();
  model.meshes[0].faces.push_back({0, 1, 3});  // vertex 3 does not exist
  const auto dir = vantor::testing::test_output_dir();
  const auto result = save_model_obj(dir / "m", model);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::InvalidFormat);
  // Validation runs before any file is opened, so an invalid model leaves no m.obj behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "m.obj"));
}

}  // namespace
}  // namespace vantor::model
