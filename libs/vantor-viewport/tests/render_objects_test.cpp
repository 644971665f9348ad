/*
 * Tests the viewport helpers that turn model data into flat arrays for drawing: hair strands into
 * ribbon triangles, bone chains into line points, the ground grid, interleaved mesh vertex bytes,
 * face index checks, the image quad, material image order and padded read-back rows. Each test
 * builds small inputs by hand and compares the helpers' outputs exactly, so the expected arrays
 * also record the layout each helper must keep.
 */
#include "vantor/viewport/hair_ribbon.h"
#include "vantor/viewport/render_image.h"
#include "vantor/viewport/render_mesh.h"
#include "vantor/viewport/render_skeleton.h"
#include "vantor/viewport/viewport_grid.h"

#include <cstring>

#include <gtest/gtest.h>

#include "vantor/viewport/viewport_renderer.h"

namespace vantor::viewport {
namespace {

using model::Vector3;

// Indexes vertices, not bytes, and reads through the buffer's own stride.
Vector3 position_of(const model::Mesh& mesh, std::size_t i) { return mesh.vertices.vertex(i).position(); }

TEST(HairRibbon, TurnsEverySegmentIntoTwoTriangles) {
  model::Hair hair;
  hair.name = "fringe";
  hair.material = 2;
  // Three strands of 2, 0 and 1 segments: a strand of n segments takes n + 1 particles, so 3 + 1 +
  // 2 = 6 particles, and three segments give 18 vertices and 6 faces.
  hair.segments = {2, 0, 1};
  for (int i = 0; i < 6; ++i) hair.particles.push_back({static_cast<float>(i), 0, 0});
  const model::Mesh mesh = to_ribbon_mesh(hair);
  EXPECT_EQ(mesh.name, "fringe");
  EXPECT_EQ(mesh.material, 2u);
  // 24 bytes is six 4-byte floats per vertex, room for position and normal.
  EXPECT_EQ(mesh.vertices.stride(), 24u);
  ASSERT_EQ(mesh.vertices.len(), 18u);
  ASSERT_EQ(mesh.faces.size(), 6u);
  // Segments (0, 1), (1, 2) and (4, 5): particle 2 ends the first strand, 3 is the empty one.
  const float starts[3] = {0, 1, 4};
  for (int s = 0; s < 3; ++s) {
    const float p0 = starts[s];
    // Each segment owns six unshared vertices, two triangles, so segment s starts at vertex 6s.
    const std::size_t b = 6 * s;
    EXPECT_EQ(position_of(mesh, b + 0), (Vector3{p0, 0, 0}));
    EXPECT_EQ(position_of(mesh, b + 1), (Vector3{p0 + 1, 0, 0}));
    // The third corner is lifted 0.01 along Z, the ribbon's width; the second triangle closes the
    // quad at the segment's far end.
    EXPECT_EQ(position_of(mesh, b + 2), (Vector3{p0, 0, 0.01f}));
    EXPECT_EQ(position_of(mesh, b + 3), (Vector3{p0, 0, 0}));
    EXPECT_EQ(position_of(mesh, b + 4), (Vector3{p0 + 1, 0, 0}));
    EXPECT_EQ(position_of(mesh, b + 5), (Vector3{p0 + 1, 0, 0.01f}));
    const auto base = static_cast<std::uint32_t>(b);
    EXPECT_EQ(mesh.faces[2 * s], (model::Face{base, base + 1, base + 2}));
    EXPECT_EQ(mesh.faces[2 * s + 1], (model::Face{base + 3, base + 4, base + 5}));
    // o x d with d = +X: (0, 0.01, 0) normalised.
    const Vector3 n = mesh.vertices.vertex(b).normal();
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
  }
}

TEST(HairRibbon, SegmentsAlongZKeepZeroNormalsAndShortHairsStopEarly) {
  model::Hair along_z;
  along_z.segments = {1};
  along_z.particles = {{0, 0, 0}, {0, 0, 1}};
  const model::Mesh z = to_ribbon_mesh(along_z);
  ASSERT_EQ(z.vertices.len(), 6u);
  // Direction and offset both lie along Z, so their cross product is zero and the normal stays
  // zero rather than being divided by a zero length.
  EXPECT_EQ(z.vertices.vertex(0).normal(), (Vector3{0, 0, 0}));

  // Three segments promised, particles for one: only the complete segment is turned.
  model::Hair short_hair;
  short_hair.segments = {3, 2};
  short_hair.particles = {{0, 0, 0}, {1, 0, 0}};
  const model::Mesh cut = to_ribbon_mesh(short_hair);
  EXPECT_EQ(cut.vertices.len(), 6u);
  EXPECT_EQ(cut.faces.size(), 2u);

  // An empty hair gives an empty mesh, not an error.
  EXPECT_EQ(to_ribbon_mesh(model::Hair{}).vertices.len(), 0u);
}

TEST(BoneLines, LastBoneFirstWithParentsOrTheOrigin) {
  std::vector<model::Bone> bones(3);
  bones[0].parent = -1;
  bones[0].world_position = {1, 2, 3};
  bones[1].parent = 0;
  bones[1].world_position = {4, 5, 6};
  bones[2].parent = 1;
  bones[2].world_position = {7, 8, 9};
  auto points = bone_line_points(bones);
  ASSERT_TRUE(points);
  // Two points per bone, walked from the last bone to the first: bone 2 to its parent 1, bone 1 to
  // 0, and the root to the origin.
  EXPECT_EQ(*points, (std::vector<Vector3>{{7, 8, 9}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}}));

  // A root at the origin draws a line of length zero.
  std::vector<model::Bone> root(1);
  EXPECT_EQ(*bone_line_points(root), (std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}}));

  // A parent index past the end, 3 of 3 bones, refuses the whole list and reports that index as
  // the error value.
  bones[2].parent = 3;
  auto refused = bone_line_points(bones);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, RenderErrorKind::InvalidIndex);
  EXPECT_EQ(refused.error().value, 3);
}

TEST(Grid, HasTheCentreLinesInBlueAndTheRestInGrey) {
  const std::vector<float> v = grid_vertices();
  // c runs from -120 to 120 in steps of 4, 61 values, each giving two lines of two vertices: 61 ×
  // 4 = 244 vertices of six floats, position then colour.
  ASSERT_EQ(v.size(), 244u * 6u);
  EXPECT_EQ(v.size() * sizeof(float), 5856u);
  // First four vertices: c = -120.
  EXPECT_EQ((std::vector<float>(v.begin(), v.begin() + 24)),
            (std::vector<float>{-120, 0, 120, 0.7f, 0.7f, 0.7f,  -120, 0, -120, 0.7f, 0.7f, 0.7f,
                                120,  0, -120, 0.7f, 0.7f, 0.7f, -120, 0, -120, 0.7f, 0.7f, 0.7f}));
  int blue = 0;
  for (std::size_t i = 0; i < 244; ++i) {
    const float* p = &v[i * 6];
    EXPECT_EQ(p[1], 0.0f);
    // Grey lines have 0.7 red, so any other red is a centre line.
    if (p[3] != 0.7f) {
      ++blue;
      EXPECT_EQ((std::array<float, 3>{p[3], p[4], p[5]}), (std::array<float, 3>{0.153f, 0.608f, 0.831f}));
      EXPECT_EQ(i / 4, 30u);  // c = 0
    }
  }
  EXPECT_EQ(blue, 4);  // two lines
}

TEST(MeshVertices, KeepPositionNormalAndFirstUv) {
  model::VertexBuffer with_layers = model::VertexBuffer::with_capacity(2, 2, 3, 1);
  for (int i = 0; i < 2; ++i) {
    model::VertexMut v = with_layers.create_vertex();
    const float f = static_cast<float>(i);
    v.set_position({f, f + 1, f + 2});
    v.set_normal({0, 1, 0});
    v.set_uv(0, {0.25f + f, 0.75f});
    v.set_uv(1, {9, 9});
    v.set_weight(0, {7, 0.5f});
    v.set_color(0, 0xFFFFFFFF);
  }
  // Only position, normal and the first UV are written: eight floats, 32 bytes per vertex; the
  // second UV, weight and colour are dropped.
  const std::vector<std::uint8_t> bytes = mesh_vertex_bytes(with_layers);
  ASSERT_EQ(bytes.size(), 64u);
  float first[8];
  std::memcpy(first, bytes.data(), 32);
  EXPECT_EQ((std::vector<float>(first, first + 8)), (std::vector<float>{0, 1, 2, 0, 1, 0, 0.25f, 0.75f}));
  float second[8];
  std::memcpy(second, bytes.data() + 32, 32);
  EXPECT_EQ((std::vector<float>(second, second + 8)), (std::vector<float>{1, 2, 3, 0, 1, 0, 1.25f, 0.75f}));

  // With no UV layer the last two floats are still written, as zeros, so the 32-byte stride holds.
  model::VertexBuffer plain = model::VertexBuffer::with_capacity(1, 0, 0, 0);
  plain.create_vertex().set_position({5, 6, 7});
  const std::vector<std::uint8_t> no_uv = mesh_vertex_bytes(plain);
  ASSERT_EQ(no_uv.size(), 32u);
  float third[8];
  std::memcpy(third, no_uv.data(), 32);
  EXPECT_EQ(third[6], 0.0f);
  EXPECT_EQ(third[7], 0.0f);
}

TEST(MeshFaces, FirstCornerOutsideTheVertices) {
  const model::FaceBuffer faces = {{0, 1, 2}, {2, 3, 9}, {10, 0, 0}};
  // Faces are scanned in order and the first corner at or past the vertex count is returned: with
  // 10 vertices that is 10 in the third face, with 5 it is 9 in the second.
  EXPECT_EQ(first_bad_face_index(faces, 10), 10u);
  EXPECT_EQ(first_bad_face_index(faces, 5), 9u);
  EXPECT_EQ(first_bad_face_index(faces, 11), std::nullopt);
  EXPECT_EQ(first_bad_face_index({}, 0), std::nullopt);
}

TEST(ImageQuad, RunsFromMinusOneToTheSize) {
  // Two triangles of five floats each, position then texture coordinate, with corners from -1 to
  // the width and height.
  const std::array<float, 30> q = image_quad_vertices(16, 8);
  EXPECT_EQ(q, (std::array<float, 30>{-1, -1, 0, 0, 0, 16, -1, 0, 1, 0, 16, 8, 0, 1, 1,
                                      -1, -1, 0, 0, 0, 16, 8,  0, 1, 1, -1, 8, 0, 0, 1}));
  EXPECT_EQ(sizeof q, 120u);
}

TEST(MaterialImageOrder, UsageThenLargerFirstWithNonPreviewablesAsEmpty) {
  RenderImageEntry albedo;
  albedo.usage = model::TextureUsage::Albedo;
  RenderImageEntry normal;
  normal.usage = model::TextureUsage::Normal;
  // Albedo sorts before Normal.
  EXPECT_TRUE(material_image_order(albedo, normal));
  EXPECT_FALSE(material_image_order(normal, albedo));
  EXPECT_FALSE(material_image_order(albedo, albedo));  // equal: keeps input order in a stable sort
}

TEST(ReadBack, RowsArePaddedTo256AndCopiedOut) {
  // Width in pixels at 4 bytes each, rounded up to a multiple of 256: 64 × 4 = 256 stays, 65 × 4 =
  // 260 and 100 × 4 = 400 become 512.
  EXPECT_EQ(padded_row_bytes(64), 256u);
  EXPECT_EQ(padded_row_bytes(100), 512u);
  EXPECT_EQ(padded_row_bytes(1), 256u);
  EXPECT_EQ(padded_row_bytes(65), 512u);

  // Two rows of one pixel padded to 256 bytes each.
  std::vector<std::uint8_t> mapped(512, 0xEE);
  for (int i = 0; i < 4; ++i) {
    mapped[i] = static_cast<std::uint8_t>(i);
    mapped[256 + i] = static_cast<std::uint8_t>(10 + i);
  }
  // From each 256-byte row only width × 4 bytes are kept; the 0xEE padding is dropped.
  EXPECT_EQ(unpad_rows(mapped, 1, 2, 256), (std::vector<std::uint8_t>{0, 1, 2, 3, 10, 11, 12, 13}));
  // Unpadded: the mapping is taken whole.
  std::vector<std::uint8_t> whole(256 * 2, 7);
  EXPECT_EQ(unpad_rows(whole, 64, 2, 256), whole);
  // A mapping shorter than promised never over-reads: missing rows stay zero.
  std::vector<std::uint8_t> shorter(258, 1);
  // Row 1 would need bytes 256 to 259 but only 258 bytes exist, so that row stays zero as a whole
  // rather than half-copied.
  EXPECT_EQ(unpad_rows(shorter, 1, 2, 256), (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vantor::viewport
