#pragma once
// Helpers of the viewport tests: frames saved as PNG for a person to look at, pixel access,
// small images, and cube, box and sphere models.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <png.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/model/model.h"
#include "vantor/testing/test_output.h"
#include "vantor/texture/image.h"
#include "vantor/viewport/preview_controller.h"
#include "vantor/viewport/viewport_renderer.h"

namespace vantor::viewport::testing {

using Pixel = std::array<std::uint8_t, 4>;

// The Maya mouse scheme and the far clip the settings start with.
inline constexpr PreviewControls MAYA = PreviewControls::Maya;
inline constexpr float FAR = 10000.0f;

inline Pixel pixel(const ViewportFrame& frame, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * frame.width + x) * 4;
  return {frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2], frame.pixels[at + 3]};
}

// Writes the frame to <test output>/<name>.png.
inline void save_frame(const ViewportFrame& frame, const std::string& name) {
  ASSERT_EQ(frame.pixels.size(), std::size_t{frame.width} * frame.height * 4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = frame.width;
  image.height = frame.height;
  image.format = PNG_FORMAT_RGBA;
  const std::string path = (vantor::testing::test_output_dir() / (name + ".png")).string();
  EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, frame.pixels.data(), 0, nullptr)) << path;
}

// Whether any pixel within `radius` of (x, y) equals `expected`.
inline bool pixel_near(const ViewportFrame& frame, std::uint32_t x, std::uint32_t y, Pixel expected, int radius = 1) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const std::int64_t px = std::int64_t{x} + dx;
      const std::int64_t py = std::int64_t{y} + dy;
      if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
      if (pixel(frame, static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)) == expected) return true;
    }
  }
  return false;
}

inline bool close(Pixel a, Pixel b, int tolerance = 1) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(int{a[i]} - int{b[i]}) > tolerance) return false;
  }
  return true;
}

// An image of `format` whose one frame is filled by `fill(x, y)` returning bytes of one pixel
// of `pixel_size`.
inline texture::Image make_image(texture::ImageFormat format, std::uint32_t width, std::uint32_t height,
                                 std::size_t pixel_size,
                                 const std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)>& fill) {
  auto image = texture::Image::create(format, width, height, 1);
  EXPECT_TRUE(image);
  auto frame = image->create_frame();
  EXPECT_TRUE(frame);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto p = fill(x, y);
      for (std::size_t i = 0; i < pixel_size; ++i) (**frame)[(std::size_t{y} * width + x) * pixel_size + i] = p[i];
    }
  }
  return std::move(*image);
}

inline texture::Image solid_rgba(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> color,
                                 texture::ImageFormat format = texture::ImageFormat::R8G8B8A8_UNORM) {
  return make_image(format, width, height, 4, [&](std::uint32_t, std::uint32_t) { return color; });
}

// An axis-aligned cube of half-size `h` around the origin, 4 vertices and 2 faces per side
// with outward normals and one UV layer; up axis Y.
inline model::Mesh cube_mesh(float h) {
  model::Mesh mesh;
  mesh.vertices = model::VertexBuffer::with_capacity(24, 1, 0, 0);
  struct Side {
    model::Vector3 normal, u, v;
  };
  const Side sides[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  std::uint32_t base = 0;
  for (const Side& s : sides) {
    // Corners counter-clockwise seen from outside: (-u -v), (+u -v), (+u +v), (-u +v).
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& sg : signs) {
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position({h * (s.normal.x + sg[0] * s.u.x + sg[1] * s.v.x), h * (s.normal.y + sg[0] * s.u.y + sg[1] * s.v.y),
                      h * (s.normal.z + sg[0] * s.u.z + sg[1] * s.v.z)});
      v.set_normal(s.normal);
      v.set_uv(0, {(sg[0] + 1) * 0.5f, (sg[1] + 1) * 0.5f});
    }
    // Clockwise seen from outside, the front face of the mesh pipelines.
    mesh.faces.push_back({base, base + 2, base + 1});
    mesh.faces.push_back({base, base + 3, base + 2});
    base += 4;
  }
  return mesh;
}

// An axis-aligned box from `lo` to `hi`: the cube of half-size 1 stretched onto it, so the
// winding and normals stay those of cube_mesh.
inline model::Mesh box_mesh(model::Vector3 lo, model::Vector3 hi) {
  model::Mesh mesh = cube_mesh(1.0f);
  for (std::size_t i = 0; i < mesh.vertices.len(); ++i) {
    model::VertexMut v = mesh.vertices.vertex_mut(i);
    const model::Vector3 p = v.view().position();
    v.set_position({p.x < 0 ? lo.x : hi.x, p.y < 0 ? lo.y : hi.y, p.z < 0 ? lo.z : hi.z});
  }
  return mesh;
}

// A one-sided card: the rectangle centre +- half_u * u +- half_v * v (u x v is the way it faces),
// two faces clockwise seen from that side, so the mesh pipelines draw it from there alone.
inline model::Mesh card_mesh(model::Vector3 centre, model::Vector3 u, model::Vector3 v, float half_u, float half_v) {
  model::Mesh mesh;
  mesh.vertices = model::VertexBuffer::with_capacity(4, 1, 0, 0);
  const model::Vector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // counter-clockwise seen from the front
  for (const auto& sg : signs) {
    const float a = sg[0] * half_u;
    const float b = sg[1] * half_v;
    model::VertexMut vertex = mesh.vertices.create_vertex();
    vertex.set_position({centre.x + a * u.x + b * v.x, centre.y + a * u.y + b * v.y, centre.z + a * u.z + b * v.z});
    vertex.set_normal(n);
    vertex.set_uv(0, {(sg[0] + 1) * 0.5f, (sg[1] + 1) * 0.5f});
  }
  mesh.faces.push_back({0, 2, 1});
  mesh.faces.push_back({0, 3, 2});
  return mesh;
}

// A UV sphere of `radius` around `centre`, `rows` x `columns` quads with outward normals,
// clockwise seen from outside like cube_mesh.
inline model::Mesh sphere_mesh(float radius, model::Vector3 centre = {}, std::uint32_t rows = 24,
                               std::uint32_t columns = 32) {
  model::Mesh mesh;
  mesh.vertices = model::VertexBuffer::with_capacity((rows + 1) * (columns + 1), 1, 0, 0);
  for (std::uint32_t r = 0; r <= rows; ++r) {
    const float polar = 3.1415927f * static_cast<float>(r) / static_cast<float>(rows);
    for (std::uint32_t c = 0; c <= columns; ++c) {
      const float azimuth = 6.2831855f * static_cast<float>(c) / static_cast<float>(columns);
      const model::Vector3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position({centre.x + n.x * radius, centre.y + n.y * radius, centre.z + n.z * radius});
      v.set_normal(n);
    }
  }
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint32_t a = r * (columns + 1) + c;
      const std::uint32_t b = a + columns + 1;
      mesh.faces.push_back({a, b, a + 1});
      mesh.faces.push_back({a + 1, b, b + 1});
    }
  }
  return mesh;
}

inline model::Model cube_model(float h) {
  model::Model model;
  model.up_axis = model::Axis::Y;
  model.meshes.push_back(cube_mesh(h));
  return model;
}

// A test on the test GPU device with a fresh preview controller.
class ControllerTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    auto made = PreviewController::create();
    ASSERT_TRUE(made) << made.error().describe();
    controller_.emplace(std::move(*made));
  }
  PreviewController& controller() { return *controller_; }
  ViewportRenderer& renderer() { return controller_->renderer(); }

  std::optional<PreviewController> controller_;
};

}  // namespace vantor::viewport::testing
