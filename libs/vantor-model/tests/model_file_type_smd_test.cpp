/*
 * Exercises the SMD writer: save_model_smd writes one .smd from a base path, and write_smd writes
 * into an open BufferedFileWriter. The file has a fixed header and a nodes block with each bone's
 * cleaned name and parent. Then comes a skeleton block with one pose at time 0, and one triangles
 * block per mesh whose corner lines end with the vertex's influences folded by bone. smd_bone_name
 * is checked on its own, as the nodes lines show its result.
 */
#include "vantor/model/model_file_type_smd.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/model/model_export_helpers.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

TEST(SmdWriter, FixtureMatchesGoldenFile) {
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_smd(dir / "Knight", make_fixture()));
  expect_golden(dir / "Knight.smd", "Knight.smd");
}

TEST(SmdWriter, BoneNames) {
  // Leading and trailing spaces are dropped, then ':' and '*' each become '_'.
  EXPECT_EQ(smd_bone_name(" Hip:L* "), "Hip_L_");
  // Each of the nine separators, including newline and carriage return, becomes exactly one
  // underscore; none is dropped.
  EXPECT_EQ(smd_bone_name("a\"b/c<d>e?f\\g|h\ni\rj"), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(smd_bone_name("\xC2\xA0spine\xE2\x80\x83"), "spine");  // Unicode white space trimmed
}

TEST(SmdWriter, SkeletonLinesAndUnnamedBone) {
  Model model;
  // Four default bones: bone 0 keeps its default parent, printed as -1, and bone 3 gets no name.
  model.skeleton.bones.resize(4);
  model.skeleton.bones[0].name = "root";
  model.skeleton.bones[1].name = " Hip:L* ";
  model.skeleton.bones[1].parent = 0;
  model.skeleton.bones[2].name = "b2";
  model.skeleton.bones[2].parent = 1;
  model.skeleton.bones[3].parent = 2;
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_smd(dir / "m", model));
  // The unnamed bone 3 is written as vantor_bone_ followed by its index. Each default bone writes
  // zeros at time 0, with the second angle printed as -0.000000.
  EXPECT_EQ(read_lines(dir / "m.smd"),
            (std::vector<std::string>{"version 1", "// Exported by VantorLib",
                                      "// Please credit Marrowgate for use of this asset!", "nodes",
                                      "0 \"root\" -1", "1 \"Hip_L_\" 0", "2 \"b2\" 1", "3 \"vantor_bone_3\" 2", "end",
                                      "skeleton", "time 0",
                                      "0 0.000000 0.000000 0.000000 0.000000 -0.000000 0.000000",
                                      "1 0.000000 0.000000 0.000000 0.000000 -0.000000 0.000000",
                                      "2 0.000000 0.000000 0.000000 0.000000 -0.000000 0.000000",
                                      "3 0.000000 0.000000 0.000000 0.000000 -0.000000 0.000000", "end"}));
}

TEST(SmdWriter, ModelWithoutBonesOrMeshes) {
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_smd(dir / "m", Model{}));
  // Even an empty model gets the header and both blocks; there is no bone line and no triangles
  // block.
  EXPECT_EQ(read_text(dir / "m.smd"),
            "version 1\n// Exported by VantorLib\n// Please credit Marrowgate for use of this asset!\nnodes\n"
            "end\nskeleton\ntime 0\nend\n");
}

TEST(SmdWriter, WeightLinesFoldInfluencesByBone) {
  Model model;
  model.skeleton.bones.resize(6);
  // Vertex 0 has two zero slots on bone 0, vertex 1 names bone 4 twice, and vertex 2 lists no
  // influence; the expected lines show how each one folds.
  Mesh mesh = make_mesh(0, 4, 0,
                        {{{1, 2, 3}, {0, 1, 0}, {}, {{2, 0.75f}, {5, 0.25f}, {0, 0.0f}, {0, 0.0f}}, {}},
                         {{0, 0, 0}, {0, 1, 0}, {}, {{4, 0.25f}, {4, 0.5f}, {1, 0.25f}, {0, 0.0f}}, {}},
                         {{0, 0, 0}, {0, 1, 0}, {}, {}, {}}},
                        {{0, 1, 2}});
  model.meshes.push_back(std::move(mesh));
  Mesh unweighted = make_points(3);
  unweighted.faces = {{0, 1, 2}};
  // With no influences at all, this mesh's corner lines end with a count of 0.
  model.meshes.push_back(std::move(unweighted));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_smd(dir / "m", model));
  const auto lines = read_lines(dir / "m.smd");
  const std::vector<std::string> tail(lines.end() - 12, lines.end());
  // Vertex 1's slots (4, 0.25), (4, 0.5), (1, 0.25), (0, 0) fold to three entries in ascending
  // bone order: 0 0, 1 0.25, 4 0.75. Vertex 0's two zero slots fold to one bone 0 entry of weight
  // 0, and vertex 2 gives the single entry 0 0. The UV columns read 0 and 1 on every corner here.
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "triangles", "default_material",
                      // corners c, b, a
                      "0 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 1 0 0.000000",
                      "0 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 3 0 0.000000 1 "
                      "0.250000 4 0.750000",
                      "0 1.000000 2.000000 3.000000 0.000000 1.000000 0.000000 0.000000 1.000000 3 0 0.000000 2 "
                      "0.750000 5 0.250000",
                      "end", "triangles", "default_material",
                      "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0",
                      "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0",
                      "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0", "end"}));
}

TEST(SmdWriter, ManyInfluencesFoldLikeWeightsByBone) {
  // More influences than the writer folds without allocating.
  for (std::size_t influences : {std::size_t{16}, std::size_t{17}, std::size_t{40}}) {
    Model model;
    model.skeleton.bones.resize(7);
    Mesh mesh;
    // Sized for the chosen number of weights per vertex, which set_weight then fills slot by slot.
    mesh.vertices = VertexBuffer::with_capacity(3, 0, influences, 0);
    for (int v = 0; v < 3; ++v) {
      VertexMut vertex = mesh.vertices.create_vertex();
      for (std::size_t j = 0; j < influences; ++j)
        vertex.set_weight(j, {static_cast<std::uint16_t>((j * 5 + v) % 7), 0.1f * static_cast<float>(j % 3)});
    }
    mesh.faces = {{0, 1, 2}};
    model.meshes.push_back(std::move(mesh));
    const auto dir = vantor::testing::test_output_dir();
    ASSERT_TRUE(save_model_smd(dir / "m", model));
    const auto lines = read_lines(dir / "m.smd");
    for (std::size_t k = 0; k < 3; ++k) {
      // The expected line is built from the model's own weights_by_bone, so the writer must fold
      // exactly as that method does. Corner k is vertex 2 - k because triangles are written with
      // their corners reversed.
      const auto weights = model.meshes[0].vertices.vertex(2 - k).weights_by_bone();
      std::string expected = "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 " +
                             std::to_string(weights.size());
      for (const auto& [bone, weight] : weights) expected += " " + std::to_string(bone) + " " + format_float_fixed6(weight);
      // The last four lines are the three corner lines and the closing end, so lines.size() - 4 +
      // k is corner k.
      EXPECT_EQ(lines[lines.size() - 4 + k], expected) << influences << " influences, corner " << k;
    }
  }
}

TEST(SmdWriter, FailedWriteIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // write_smd on /dev/full must pass ENOSPC through its returned error.
  auto file = BufferedFileWriter::create("/dev/full");
  ASSERT_TRUE(file);
  const auto result = write_smd(make_fixture(), *file);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_error, ENOSPC);
}

TEST(SmdWriter, FileThatCannotBeCreated) {
  const auto dir = vantor::testing::test_output_dir();
  // A directory named m.smd makes creating the output file fail as Io.
  std::filesystem::create_directory(dir / "m.smd");
  const auto result = save_model_smd(dir / "m", make_fixture());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Io);
}

}  // namespace
}  // namespace vantor::model
