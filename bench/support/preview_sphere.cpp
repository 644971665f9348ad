/*
 * Builds the preview benchmarks' sphere once and returns a shared reference to it, plus a fresh
 * one-image texture list per call. Grid vertices lie on a radius-40 sphere, each weighted to four
 * bones chosen by its row, and each grid cell becomes two triangles.
 */
#include "preview_sphere.h"

#include <cmath>

namespace vantor::bench {

namespace {

constexpr std::uint32_t ROWS = 250;
constexpr std::uint32_t COLUMNS = 200;  // 2 x 250 x 200 = 100,000 triangles
static_assert(2 * ROWS * COLUMNS == PREVIEW_SPHERE_TRIANGLES);

model::Model make_sphere() {
  model::Model m;
  m.up_axis = model::Axis::Y;
  m.skeleton.bones.resize(64);
  for (std::size_t i = 0; i < m.skeleton.bones.size(); ++i) {
    m.skeleton.bones[i].parent = static_cast<std::int32_t>(i) - 1;
    // The bone chain runs up the Y axis from -40 (bone 0) to 40 (bone 63), the sphere's pole
    // heights.
    m.skeleton.bones[i].world_position = {0, -40.0f + 80.0f * static_cast<float>(i) / 63.0f, 0};
  }
  m.materials.resize(1);
  model::Mesh mesh;
  mesh.material = 0;
  // 251 x 201 = 50,451 vertices: the last column repeats the first at a full turn, so U can reach
  // 1.
  mesh.vertices = model::VertexBuffer::with_capacity((ROWS + 1) * (COLUMNS + 1), 1, 4, 0);
  const float radius = 40.0f;
  for (std::uint32_t r = 0; r <= ROWS; ++r) {
    const float polar = 3.1415927f * static_cast<float>(r) / ROWS;
    for (std::uint32_t c = 0; c <= COLUMNS; ++c) {
      const float azimuth = 6.2831855f * static_cast<float>(c) / COLUMNS;
      const model::Vector3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position({n.x * radius, n.y * radius, n.z * radius});
      v.set_normal(n);
      v.set_uv(0, {static_cast<float>(c) / COLUMNS, static_cast<float>(r) / ROWS});
      for (std::size_t j = 0; j < 4; ++j) {
        // Bones follow the row: row 125 gives 125 * 64 / 251 = 31, so bones 31 to 34; row 250
        // gives 63, 0, 1 and 2.
        v.set_weight(j, {static_cast<std::uint16_t>((r * 64 / (ROWS + 1) + j) % 64), 0.25f});
      }
    }
  }
  for (std::uint32_t r = 0; r < ROWS; ++r) {
    for (std::uint32_t c = 0; c < COLUMNS; ++c) {
      // a is the cell's corner in row r and b the one in row r + 1; for r = c = 0 the triangles
      // are (0, 201, 1) and (1, 201, 202).
      const std::uint32_t a = r * (COLUMNS + 1) + c;
      const std::uint32_t b = a + COLUMNS + 1;
      // Clockwise seen from outside, the preview's front faces.
      mesh.faces.push_back({a, b, a + 1});
      mesh.faces.push_back({a + 1, b, b + 1});
    }
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

}  // namespace

const model::Model& preview_sphere() {
  static const model::Model m = make_sphere();
  return m;
}

std::vector<std::optional<texture::Image>> preview_sphere_textures() {
  auto image = texture::Image::create(texture::ImageFormat::R8G8B8A8_UNORM, 256, 256, 1);
  auto frame = image->create_frame();
  // Each byte is its index times 7, wrapped to 8 bits.
  for (std::size_t i = 0; i < (*frame)->size(); ++i) (**frame)[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::optional<texture::Image>> images;
  images.push_back(std::move(*image));
  return images;
}

}  // namespace vantor::bench
