/*
 * Exercises the xmodel_export writer: save_model_xmodel writes one file from a base path, and
 * write_xmodel writes into an open BufferedFileWriter. Vertices are numbered across all meshes, so
 * the vertex keywords switch to VERT32 and NUMVERTS32 once the total reaches 65536. Triangles name
 * their mesh and switch to TRI16 from mesh 256. Each material line ends with texture text chosen
 * from its albedo or diffuse reference.
 */
#include "vantor/model/model_file_type_xmodel.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

// A starts-with test: rfind from position 0 can only match there.
std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

TEST(XmodelWriter, FixtureMatchesGoldenFile) {
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_xmodel(dir / "Knight", make_fixture()));
  expect_golden(dir / "Knight.xmodel_export", "Knight.xmodel_export");
}

TEST(XmodelWriter, VertexNumbersWidenFrom65536Vertices) {
  // 65535 vertices stay in the short form and 65536 take the wide one. The split depends on the
  // total over both meshes, not either mesh's own count.
  for (const std::size_t count : {std::size_t{65535}, std::size_t{65536}}) {
    Model model;
    model.materials.push_back(Material{"m", {}, {}});
    Mesh first = make_points(10);
    first.material = 0;
    model.meshes.push_back(std::move(first));
    Mesh second = make_points(count - 10);
    second.material = 0;
    second.faces = {{0, 1, 2}};
    model.meshes.push_back(std::move(second));
    const auto dir = vantor::testing::test_output_dir();
    ASSERT_TRUE(save_model_xmodel(dir / "m", model));
    const auto lines = read_lines(dir / "m.xmodel_export");
    const bool wide = count >= 65536;
    const std::string vert = wide ? "VERT32 " : "VERT ";
    EXPECT_TRUE(has_line(lines, (wide ? "NUMVERTS32 " : "NUMVERTS ") + std::to_string(count))) << count;
    // The count vertex lines plus the three corner references inside the one triangle, which use
    // the same keyword.
    EXPECT_EQ(count_prefix(lines, vert), count + 3) << count;
    EXPECT_EQ(count_prefix(lines, wide ? "VERT " : "VERT32 "), 0u) << count;
    // The second mesh's face (0, 1, 2) lists its corners c, a, b as global numbers.
    const auto tri = std::find(lines.begin(), lines.end(), "TRI 1 0 0 0");
    ASSERT_NE(tri, lines.end());
    // The second mesh starts at global number 10, so its corners 0, 1, 2 are 10, 11, 12, and the
    // order c, a, b gives 12, 10, 11. Each corner takes four lines, so the next corner's VERT is
    // four lines on.
    EXPECT_EQ(*(tri + 1), vert + "12");
    EXPECT_EQ(*(tri + 5), vert + "10");
    EXPECT_EQ(*(tri + 9), vert + "11");
    // A vertex without UV or colour data writes UV 0 0 and opaque white.
    EXPECT_EQ(*(tri + 4), "UV 1 0.000000 0.000000");
    EXPECT_EQ(*(tri + 3), "COLOR 1.000000 1.000000 1.000000 1.000000");
    // Both meshes use material 0, so no default_material entry is added.
    EXPECT_FALSE(has_line(lines, "MATERIAL 1 \"default_material\" \"Phong\" \"\""));
    EXPECT_TRUE(has_line(lines, "NUMMATERIALS 1"));
  }
}

TEST(XmodelWriter, TrianglesTakeTheShortFormFromMesh256) {
  Model model;
  for (int i = 0; i < 258; ++i) {
    Mesh mesh = make_points(3);
    mesh.faces = {{0, 1, 2}};
    model.meshes.push_back(std::move(mesh));
  }
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_xmodel(dir / "m", model));
  const auto lines = read_lines(dir / "m.xmodel_export");
  // Meshes 0 to 255 write TRI and meshes from 256 on write TRI16, giving exactly 256 short lines.
  EXPECT_TRUE(has_line(lines, "TRI 255 0 0 0"));
  EXPECT_TRUE(has_line(lines, "TRI16 256 0 0 0"));
  EXPECT_TRUE(has_line(lines, "TRI16 257 0 0 0"));
  EXPECT_EQ(count_prefix(lines, "TRI "), 256u);
  // No mesh has a material, so one default_material entry is written at index 0.
  EXPECT_TRUE(has_line(lines, "NUMMATERIALS 1"));
  EXPECT_TRUE(has_line(lines, "MATERIAL 0 \"default_material\" \"Phong\" \"\""));
  EXPECT_EQ(lines.back(), "PHONG 20.000000");
}

TEST(XmodelWriter, MaterialTextureText) {
  struct Case {
    std::vector<MaterialTextureRef> textures;
    std::string line;
  };
  // "color:" has six characters, so the 121-character name makes a 127-character texture text and
  // the 122-character one would make 128; the longer one is written as an empty text.
  const std::string long_name(122, 'a');
  const std::string longest(121, 'b');
  // Albedo beats diffuse, and diffuse alone is used. An over-long albedo name yields an empty text
  // without falling back to diffuse, and a normal map alone yields an empty text.
  const std::vector<Case> cases = {
      {{{"dif", TextureUsage::Diffuse, "", 1}, {"alb", TextureUsage::Albedo, "", 1}}, "\"color:alb\""},
      {{{"dif", TextureUsage::Diffuse, "", 1}}, "\"color:dif\""},
      {{{long_name, TextureUsage::Albedo, "", 1}, {"dif", TextureUsage::Diffuse, "", 1}}, "\"\""},
      {{{longest, TextureUsage::Albedo, "", 1}}, "\"color:" + longest + "\""},
      {{{"n", TextureUsage::Normal, "", 1}}, "\"\""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Model model;
    Material material;
    material.name = "a b";
    for (const auto& t : cases[i].textures) material.insert_texture(t);
    model.materials.push_back(material);
    const auto dir = vantor::testing::test_output_dir();
    ASSERT_TRUE(save_model_xmodel(dir / "m", model));
    const auto lines = read_lines(dir / "m.xmodel_export");
    // With no meshes there are 10 lines up to and including NUMMATERIALS, then 13 for the one
    // material; the space in "a b" becomes an underscore.
    ASSERT_EQ(lines.size(), 10u + 13u) << i;
    EXPECT_EQ(lines[6], "NUMVERTS 0");
    EXPECT_EQ(lines[9], "NUMMATERIALS 1");
    EXPECT_EQ(lines[10], "MATERIAL 0 \"a_b\" \"Phong\" " + cases[i].line) << i;
  }
}

TEST(XmodelWriter, FailedWriteIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A write on /dev/full must pass ENOSPC through the returned error.
  auto file = BufferedFileWriter::create("/dev/full");
  ASSERT_TRUE(file);
  const auto result = write_xmodel(make_fixture(), *file);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_error, ENOSPC);
}

}  // namespace
}  // namespace vantor::model
