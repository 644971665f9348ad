/*
 * Exercises the .mesh.ascii writer: save_model_xna writes one file from a base path, and write_xna
 * writes into an open BufferedFileWriter. The file lists the bones first, then each mesh with its
 * vertices and faces. Each vertex carries four bone and four weight values chosen by
 * select_xna_weights, and those two lines are left out when the model has no bones.
 */
#include "vantor/model/model_file_type_xna.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

TEST(XnaWriter, FixtureMatchesGoldenFile) {
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_xna(dir / "Knight", make_fixture()));
  expect_golden(dir / "Knight.mesh.ascii", "Knight.mesh.ascii");
}

TEST(XnaWriter, FourWeightSelection) {
  struct Case {
    std::vector<VertexWeight> influences;
    std::array<std::uint16_t, 4> bones;
    std::array<float, 4> weights;
  };
  // The kept weights are compared exactly, so the expected values are divided by a sum of the same
  // four kept values.
  const float sum = 0.5f + 0.2f + 0.2f + 0.1f;
  // In the first case the smallest of five influences (0.05) is dropped. The rest are ordered by
  // weight, the tie between bones 7 and 9 stays in input order, and each is divided by their sum.
  // In the second case a lone 0.5 becomes 1.
  const std::vector<Case> cases = {
      {{{7, 0.2f}, {3, 0.5f}, {9, 0.2f}, {1, 0.1f}, {4, 0.05f}}, {3, 7, 9, 1}, {0.5f / sum, 0.2f / sum, 0.2f / sum, 0.1f / sum}},
      {{{5, 0.5f}}, {5, 0, 0, 0}, {1, 0, 0, 0}},
      {{{5, 0.0f}, {6, -0.5f}, {2, 0.25f}}, {2, 0, 0, 0}, {1, 0, 0, 0}},  // zero and below take no slot
      {{{5, 1e-8f}}, {5, 0, 0, 0}, {1e-8f, 0, 0, 0}},                     // too small a sum: kept as is
      {{}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    VertexBuffer buffer = VertexBuffer::with_capacity(1, 0, cases[i].influences.size(), 0);
    // One vertex whose slots are filled in the case's order; the empty case has no slots.
    VertexMut v = buffer.create_vertex();
    for (std::size_t j = 0; j < cases[i].influences.size(); ++j) v.set_weight(j, cases[i].influences[j]);
    const XnaWeights kept = select_xna_weights(buffer.vertex(0), buffer.maximum_influence);
    EXPECT_EQ(kept.bones, cases[i].bones) << "case " << i;
    EXPECT_EQ(kept.weights, cases[i].weights) << "case " << i;
  }
}

TEST(XnaWriter, VertexLinesWithOneInfluence) {
  Model model;
  model.skeleton.bones.resize(6);
  // One vertex with a single 0.5 influence on bone 5, and no faces.
  Mesh mesh = make_mesh(0, 1, 0, {{{1, 2, 3}, {0, 0, 1}, {}, {{5, 0.5f}}, {}}}, {});
  model.meshes.push_back(std::move(mesh));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_xna(dir / "m", model));
  const auto lines = read_lines(dir / "m.mesh.ascii");
  const std::vector<std::string> tail(lines.end() - 10, lines.end());
  // The lone 0.5 is normalised to 1 and the three unused slots are bone 0 with weight 0. A vertex
  // without colour data writes 255 on all four channels, and the closing 0 matches the mesh having
  // no faces.
  EXPECT_EQ(tail, (std::vector<std::string>{"VantorMesh0", "0", "0", "1", "1.000000 2.000000 3.000000",
                                            "0.000000 0.000000 1.000000", "255 255 255 255", "5 0 0 0",
                                            "1.000000 0.000000 0.000000 0.000000", "0"}));
  // Six bones are declared, and the unnamed first one is written as vantor_bone_0.
  EXPECT_EQ(lines[0], "6");
  EXPECT_EQ(lines[1], "vantor_bone_0");
}

TEST(XnaWriter, ModelWithoutBonesWritesNoBoneLines) {
  // XNALara reads the per-vertex bone lines only when the file declares bones.
  Model model;
  // The vertex has influences, yet the expected file has no bone or weight line; the face {0, 0,
  // 0} reuses the single vertex.
  Mesh mesh = make_mesh(0, 2, 0, {{{1, 2, 3}, {0, 0, 1}, {}, {{0, 0.5f}, {0, 0.5f}}, {}}}, {{0, 0, 0}});
  mesh.name = "a#b\nc";
  model.meshes.push_back(std::move(mesh));
  const auto dir = vantor::testing::test_output_dir();
  ASSERT_TRUE(save_model_xna(dir / "m", model));
  // The "#" and the newline in the mesh name each become an underscore; the file opens with 0
  // bones and then 1 mesh.
  EXPECT_EQ(read_lines(dir / "m.mesh.ascii"),
            (std::vector<std::string>{"0", "1", "a_b_c", "0", "0", "1", "1.000000 2.000000 3.000000",
                                      "0.000000 0.000000 1.000000", "255 255 255 255", "1", "0 0 0"}));
}

TEST(XnaWriter, FailedWriteIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A write on /dev/full must pass ENOSPC through the returned error.
  auto file = BufferedFileWriter::create("/dev/full");
  ASSERT_TRUE(file);
  const auto result = write_xna(make_fixture(), *file);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_error, ENOSPC);
}

}  // namespace
}  // namespace vantor::model
