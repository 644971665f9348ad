#pragma once
// Shared pieces of the FBX export tests: the 2-bone, 2-mesh fixture, export-and-walk (every
// file a test writes goes through the walker) and views of the scene's objects and connections.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/model/model.h"
#include "vantor/model/model_file_type_fbx.h"
#include "vantor/testing/fbx_walker.h"
#include "vantor/testing/test_output.h"

namespace vantor::fbx_test {

using namespace vantor::model;
using vantor::testing::FbxWalkedFile;
using vantor::testing::FbxWalkedNode;

inline constexpr float QUARTER = 0.70710677f;  // sin and cos of 45 degrees

// name ‖ class as written: name, 0x00, 0x01, class.
inline std::string object_name(std::string_view name, std::string_view object_class) {
  std::string s(name);
  s.push_back('\x00');
  s.push_back('\x01');
  s.append(object_class);
  return s;
}

inline std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Two bones (a translated root "Root Bone" and an unnamed child with a quarter turn about Z and
// scale 2, 3, 4), two materials ("Body Mat" with albedo, normal and specular textures; "metal"
// with specular and roughness only) and two meshes:
// - mesh 0: 4 vertices, 1 UV layer, 2 influences, 1 colour layer, material 0, faces (0,1,2),
//   (1,3,2); vertex 0 has UV (0.25, 0.75) and colour bytes 255, 0, 128, 255;
// - mesh 1: 10 vertices, 2 UV layers, 1 influence (all on bone 1), no material, faces (0,1,2),
//   (7,8,9).
inline Model two_bone_two_mesh_model() {
  Model m;
  Bone root;
  root.name = "Root Bone";
  root.parent = -1;
  root.local_position = {1, 2, 3};
  root.world_position = {1, 2, 3};
  Bone child;
  child.parent = 0;
  child.local_position = {4, 4, 4};
  child.local_rotation = {0, 0, QUARTER, QUARTER};
  child.local_scale = {2, 3, 4};
  child.world_position = {5, 6, 7};
  child.world_rotation = {0, 0, QUARTER, QUARTER};
  child.world_scale = {2, 3, 4};
  m.skeleton.bones = {root, child};

  Material body;
  body.name = "Body Mat";
  body.insert_texture({"spec", TextureUsage::Specular, "", 3});
  body.insert_texture({"body_normal", TextureUsage::Normal, "", 2});
  body.insert_texture({"textures\\wood_albedo", TextureUsage::Albedo, "", 1});
  Material metal;
  metal.name = "metal";
  metal.insert_texture({"metal_spec", TextureUsage::Specular, "", 4});
  metal.insert_texture({"metal_rough", TextureUsage::Roughness, "", 5});
  m.materials = {body, metal};

  Mesh a;
  a.material = 0;
  a.vertices = VertexBuffer::with_capacity(4, 1, 2, 1);
  const Vector3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const VertexWeight weights[4][2] = {{{0, 1.0f}, {1, 0.0f}},
                                      {{0, 0.5f}, {1, 0.5f}},
                                      {{1, 0.75f}, {1, 0.25f}},
                                      {{1, 1.0f}, {0, 0.0f}}};
  for (int i = 0; i < 4; ++i) {
    VertexMut v = a.vertices.create_vertex();
    v.set_position(positions[i]);
    v.set_normal({0, 0, 1});
    v.set_uv(0, i == 0 ? Vector2{0.25f, 0.75f} : Vector2{0.1f * static_cast<float>(i), 0.5f});
    v.set_weight(0, weights[i][0]);
    v.set_weight(1, weights[i][1]);
    v.set_color(0, i == 0 ? rgba(255, 0, 128, 255) : rgba(255, 255, 255, 255));
  }
  a.faces = {{0, 1, 2}, {1, 3, 2}};

  Mesh b;
  b.vertices = VertexBuffer::with_capacity(10, 2, 1, 0);
  for (int i = 0; i < 10; ++i) {
    VertexMut v = b.vertices.create_vertex();
    v.set_position({static_cast<float>(i), 2, static_cast<float>(i % 3)});
    v.set_normal({0, 1, 0});
    v.set_uv(0, {0.125f * static_cast<float>(i % 8), 0.5f});
    v.set_uv(1, {0.5f, 0.125f * static_cast<float>(i % 8)});
    v.set_weight(0, {1, 1.0f});
  }
  b.faces = {{0, 1, 2}, {7, 8, 9}};
  m.meshes = {std::move(a), std::move(b)};
  return m;
}

// A mesh with `vertices` vertices of the given layer counts (position x = index) and one face.
inline Mesh simple_mesh(std::size_t vertices, std::size_t uv_layers, std::size_t influences, std::size_t colors) {
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(vertices, uv_layers, influences, colors);
  for (std::size_t i = 0; i < vertices; ++i) mesh.vertices.create_vertex().set_position({static_cast<float>(i), 0, 0});
  if (vertices >= 3) mesh.faces = {{0, 1, 2}};
  return mesh;
}

// Exports `model` as `<test output>/<base>` and walks the file; the walk must find no problem.
inline FbxWalkedFile export_and_walk(const Model& model, const std::string& base = "model") {
  const std::filesystem::path path = vantor::testing::test_output_dir() / base;
  auto saved = save_model_fbx(path, model);
  EXPECT_TRUE(saved.has_value()) << saved.error().message();
  auto walked = vantor::testing::walk_fbx_file(std::filesystem::path(path).replace_extension(".fbx"));
  EXPECT_TRUE(walked.problems.empty()) << vantor::testing::fbx_problems_text(walked);
  return walked;
}

// One object under "Objects": its node name, id, name ‖ class split and the third text.
struct SceneObject {
  std::string type;
  std::int64_t id = 0;
  std::string name;
  std::string object_class;
  std::string subtype;
  const FbxWalkedNode* node = nullptr;
};

inline std::vector<SceneObject> scene_objects(const FbxWalkedFile& file) {
  std::vector<SceneObject> out;
  const FbxWalkedNode* objects = file.node("Objects");
  if (!objects) return out;
  for (const FbxWalkedNode& n : objects->children) {
    SceneObject o;
    o.type = n.name;
    o.node = &n;
    if (n.properties.size() >= 3) {
      o.id = n.properties[0].integer();
      const std::string full = n.properties[1].text();
      const std::size_t cut = full.find(std::string("\x00\x01", 2));
      o.name = cut == std::string::npos ? full : full.substr(0, cut);
      o.object_class = cut == std::string::npos ? "" : full.substr(cut + 2);
      o.subtype = n.properties[2].text();
    }
    out.push_back(o);
  }
  return out;
}

// The objects point into the walked file: keep it alive (a temporary is refused).
std::vector<SceneObject> scene_objects(FbxWalkedFile&& file) = delete;

inline const SceneObject* find_object(const std::vector<SceneObject>& objects, std::int64_t id) {
  for (const auto& o : objects)
    if (o.id == id) return &o;
  return nullptr;
}

struct Link {
  std::string kind;
  std::int64_t child = 0;
  std::int64_t parent = 0;
  std::string property;
  friend bool operator==(const Link&, const Link&) = default;
};

inline void PrintTo(const Link& l, std::ostream* os) {
  *os << l.kind << " " << l.child << "->" << l.parent << (l.property.empty() ? "" : " " + l.property);
}

inline std::vector<Link> scene_links(const FbxWalkedFile& file) {
  std::vector<Link> out;
  const FbxWalkedNode* connections = file.node("Connections");
  if (!connections) return out;
  for (const FbxWalkedNode& c : connections->children) {
    Link l;
    l.kind = c.properties.at(0).text();
    l.child = c.properties.at(1).integer();
    l.parent = c.properties.at(2).integer();
    if (c.properties.size() > 3) l.property = c.properties[3].text();
    out.push_back(l);
  }
  return out;
}

// The values of the P record `label` under the node's Properties70 (after the four texts).
inline std::vector<double> p_values(const FbxWalkedNode& node, std::string_view label) {
  std::vector<double> out;
  const FbxWalkedNode* props = node.child("Properties70");
  if (!props) return out;
  for (const FbxWalkedNode& p : props->children) {
    if (p.properties.empty() || p.properties[0].text() != label) continue;
    for (std::size_t i = 4; i < p.properties.size(); ++i) out.push_back(p.properties[i].real());
  }
  return out;
}

}  // namespace vantor::fbx_test
