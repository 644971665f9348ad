#pragma once
// The model the text-writer tests export, and helpers to read and compare what they wrote.
//
// The fixture: bones "root" and " Arm:L " (a child turned 90 degrees about Z); mesh "Body" with
// 4 vertices, 2 faces, 2 UV layers, 1 colour layer and 2 influences per vertex, using material
// "Skin Mat" (Albedo body_c, Diffuse body_d, Normal body_n); an unnamed mesh of one face with no
// UVs, no influences, no colours and no material; and an unused material "metal.01" with a
// Diffuse "tex\metal_d" and a Normal reference that names no image.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/model/model.h"
#include "vantor/testing/test_output.h"

namespace vantor::model::text_fixture {

inline std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

struct FixtureVertex {
  Vector3 position;
  Vector3 normal;
  std::vector<Vector2> uvs;
  std::vector<VertexWeight> weights;
  std::vector<std::uint32_t> colours;
};

// A mesh with the given layer counts holding `vertices` and `faces`.
inline Mesh make_mesh(std::size_t uv_layers, std::size_t influences, std::size_t colours,
                      std::initializer_list<FixtureVertex> vertices, FaceBuffer faces) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(vertices.size(), uv_layers, influences, colours);
  for (const FixtureVertex& in : vertices) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position(in.position);
    v.set_normal(in.normal);
    for (std::size_t i = 0; i < in.uvs.size(); ++i) v.set_uv(i, in.uvs[i]);
    for (std::size_t i = 0; i < in.weights.size(); ++i) v.set_weight(i, in.weights[i]);
    for (std::size_t i = 0; i < in.colours.size(); ++i) v.set_color(i, in.colours[i]);
  }
  mesh.faces = std::move(faces);
  return mesh;
}

inline Model make_fixture() {
  Model model;
  Bone root;
  root.name = "root";
  root.parent = -1;
  Bone arm;
  arm.name = " Arm:L ";
  arm.parent = 0;
  arm.local_position = {1.0f, 2.0f, 0.5f};
  arm.local_rotation = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
  arm.world_position = arm.local_position;
  arm.world_rotation = arm.local_rotation;
  model.skeleton.bones = {root, arm};

  Material skin;
  skin.name = "Skin Mat";
  skin.insert_texture({"body_n", TextureUsage::Normal, "", 13});
  skin.insert_texture({"body_d", TextureUsage::Diffuse, "", 12});
  skin.insert_texture({"body_c", TextureUsage::Albedo, "", 11});
  Material metal;
  metal.name = "metal.01";
  metal.insert_texture({"tex\\metal_d", TextureUsage::Diffuse, "", 21});
  metal.insert_texture({"metal_n", TextureUsage::Normal, "", 0});
  model.materials = {skin, metal};

  Mesh body = make_mesh(2, 2, 1,
                        {
                            {{0, 0, 0}, {0, 0, 1}, {{0, 0}, {0.5f, 0.5f}}, {{0, 1.0f}, {1, 0.0f}}, {rgba(255, 0, 0, 255)}},
                            {{1, 0, 0}, {0, 0, 1}, {{1, 0}, {1, 0.25f}}, {{1, 0.75f}, {0, 0.25f}}, {rgba(0, 255, 0, 255)}},
                            {{1, 1, 0}, {0, 0, 1}, {{1, 1}, {0, 1}}, {{1, 0.5f}, {1, 0.5f}}, {rgba(0, 0, 255, 128)}},
                            {{0, 1, 0.1f}, {0, 0.6f, 0.8f}, {{0, 0.25f}, {0.1f, 0.9f}}, {{0, 0.5f}, {1, 0.5f}},
                             {rgba(10, 20, 30, 40)}},
                        },
                        {{0, 1, 2}, {0, 2, 3}});
  body.name = "Body";
  body.material = 0;
  Mesh plain = make_mesh(0, 0, 0,
                         {
                             {{-1, 0, 0}, {0, -1, 0}, {}, {}, {}},
                             {{-2, 0, 0}, {0, -1, 0}, {}, {}, {}},
                             {{-1.5f, -1, 0.25f}, {0, -1, 0}, {}, {}, {}},
                         },
                         {{0, 1, 2}});
  model.meshes.push_back(std::move(body));
  model.meshes.push_back(std::move(plain));
  return model;
}

// A mesh of `count` vertices without faces or layers.
inline Mesh make_points(std::size_t count) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(count, 0, 0, 0);
  for (std::size_t i = 0; i < count; ++i) mesh.vertices.create_vertex();
  return mesh;
}

using vantor::testing::read_text;

// The lines of a file without their line feeds (a final line feed ends the last line).
inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  const std::string text = read_text(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// True when `lines` holds `line` exactly.
inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Expects `written` to equal tests/data/model/<golden> byte for byte, reporting the first line
// that differs. With VANTOR_UPDATE_GOLDEN=<folder> set, copies the file there instead.
inline void expect_golden(const std::filesystem::path& written, const std::string& golden) {
  if (const char* update = std::getenv("VANTOR_UPDATE_GOLDEN"); update && *update) {
    std::filesystem::copy_file(written, std::filesystem::path(update) / golden,
                               std::filesystem::copy_options::overwrite_existing);
    return;
  }
  const std::string expected = read_text(vantor::testing::test_data_dir() / "model" / golden);
  const std::string actual = read_text(written);
  if (expected == actual) return;
  std::istringstream e(expected), a(actual);
  std::string el, al;
  for (std::size_t line = 1;; ++line) {
    const bool more_e = static_cast<bool>(std::getline(e, el));
    const bool more_a = static_cast<bool>(std::getline(a, al));
    if (!more_e && !more_a) break;
    if (el != al || more_e != more_a) {
      ADD_FAILURE() << golden << " differs at line " << line << ":\n  expected: " << (more_e ? el : "<end>")
                    << "\n  actual:   " << (more_a ? al : "<end>");
      return;
    }
  }
  ADD_FAILURE() << golden << " differs (line ends or final line feed)";
}

}  // namespace vantor::model::text_fixture
