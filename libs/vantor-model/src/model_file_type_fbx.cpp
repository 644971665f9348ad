/*
 * Builds an FBX scene document from a Model and writes it to disk. save_model_fbx adds the objects
 * in a fixed order: first a "Joints" Null with one NodeAttribute/Model pair per bone, then one
 * Lambert material per model material, then a Null root named after the file, then a Model and
 * Geometry per mesh, with optional skin nodes. Objects are joined by child-to-parent connections.
 * The fbx_nodes helpers build the recurring node patterns: name/class pairs, Properties70 "P"
 * entries and connections. Vertex and face arrays get data sources that read the Model's buffers
 * only while doc.save writes the file, so the Model must stay alive until then.
 */
#include "vantor/model/model_file_type_fbx.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "model_file_type_fbx_nodes.h"
#include "vantor/core/path.h"
#include "vantor/core/unicode.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {

namespace fbx_nodes {

// Joins the name and the class with the two bytes 0x00 0x01 between them. For example, ("Cube",
// "Model") gives "Cube", then 0x00 0x01, then "Model", which is 11 bytes. The reserve size matches
// this length exactly, and append/push_back keep the embedded NUL.
std::string object_name(std::string_view name, std::string_view object_class) {
  std::string out;
  out.reserve(name.size() + 2 + object_class.size());
  out.append(name);
  out.push_back('\x00');
  out.push_back('\x01');
  out.append(object_class);
  return out;
}

void add_text(FbxNode& node, std::string_view text) { node.create_property('S').set_data(text); }

void add_int_child(FbxNode& parent, std::string_view name, std::int32_t value) {
  parent.create_child(name).create_property('I').push_i32(value);
}

void add_text_child(FbxNode& parent, std::string_view name, std::string_view text) {
  add_text(parent.create_child(name), text);
}

// Builds a "P" entry with four leading texts (name, type, label, flags) and returns it, so the
// caller can append the value properties after them.
FbxNode& add_p(FbxNode& properties70, std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  FbxNode& p = properties70.create_child("P");
  add_text(p, a);
  add_text(p, b);
  add_text(p, c);
  add_text(p, d);
  return p;
}

// Widens the 16 floats to doubles in one 'd' array property and keeps the array's order.
void add_matrix_child(FbxNode& parent, std::string_view name, const std::array<float, 16>& m) {
  auto& values = parent.create_child(name).create_property('d');
  values.reserve(16);
  for (float v : m) values.push_f64(static_cast<double>(v));
}

void connect(FbxDocument& doc, std::int64_t child, std::int64_t parent) {
  doc.connections().add_connection(fbx::FbxPropertyValue::long_int(child), fbx::FbxPropertyValue::long_int(parent));
}

// Fills the shared child nodes of a Null model. The caller has already added the name and class
// texts.
void fbx_model_node(FbxNode& model) {
  add_int_child(model, "Version", 232);
  FbxNode& props = model.create_child("Properties70");
  add_p(props, "PreRotation", "Vector3D", "Vector", "").create_property('D').push_f64(-90.0);
  // children().back() is the PreRotation "P" that add_p just appended, so these two calls add its
  // Y and Z values after the -90 X value.
  props.children().back().create_property('D').push_f64(0.0);
  props.children().back().create_property('D').push_f64(0.0);
  add_p(props, "RotationActive", "bool", "", "").create_property('I').push_i32(1);
  add_p(props, "InheritType", "enum", "", "").create_property('I').push_i32(1);
  FbxNode& scaling_max = add_p(props, "ScalingMax", "Vector3D", "Vector", "");
  for (int i = 0; i < 3; ++i) scaling_max.create_property('D').push_f64(0.0);
  add_p(props, "DefaultAttributeIndex", "int", "Integer", "").create_property('I').push_i32(0);
}

}  // namespace fbx_nodes

using namespace fbx_nodes;

// Groups of four are rows. Rows 0 to 2 hold the rotation built from the quaternion, with entry
// r_ij scaled by scale component i, and row 3 holds the position. For example, the quaternion
// (0,0,0,1) with scale (1,1,1) and position (1,2,3) gives the identity with 1, 2, 3 in m[12..14].
std::array<float, 16> fbx_bone_matrix(const Bone& bone) {
  const auto [x, y, z, w] = bone.world_rotation;
  const Vector3 p = bone.world_position;
  const Vector3 s3 = bone.world_scale;
  const float n = x * x + y * y + z * z + w * w;
  // Dividing by the squared norm n lets a non-unit quaternion still give a pure rotation. With a
  // zero quaternion, s is 0 and the rotation part becomes the identity.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  const float r00 = 1.0f - s * (y * y + z * z), r01 = s * (x * y - w * z), r02 = s * (x * z + w * y);
  const float r10 = s * (x * y + w * z), r11 = 1.0f - s * (x * x + z * z), r12 = s * (y * z - w * x);
  const float r20 = s * (x * z - w * y), r21 = s * (y * z + w * x), r22 = 1.0f - s * (x * x + y * y);
  return {r00 * s3.x, r10 * s3.y, r20 * s3.z, 0.0f,  //
          r01 * s3.x, r11 * s3.y, r21 * s3.z, 0.0f,  //
          r02 * s3.x, r12 * s3.y, r22 * s3.z, 0.0f,  //
          p.x,        p.y,        p.z,        1.0f};
}

// Computes the adjugate divided by the determinant. The determinant is not checked, so a singular
// matrix (det 0) gives non-finite entries.
std::array<float, 16> fbx_matrix_inverse(const std::array<float, 16>& m) {
  // Rows are the groups of four: M(a, b) = m[4a + b].
  auto at = [&](int row, int column) { return m[static_cast<std::size_t>(4 * row + column)]; };
  // The signed 3 x 3 minor of the value at row a, column b.
  auto cofactor = [&](int a, int b) {
    // Lists every index except the removed row and column. For example, a=1, b=2 gives rows
    // {0,2,3} and columns {0,1,3}.
    int rows[3], columns[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i) {
      if (i != a) rows[r++] = i;
      if (i != b) columns[c++] = i;
    }
    auto e = [&](int i, int j) { return at(rows[i], columns[j]); };
    const float minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                        e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                        e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    // The sign follows the checkerboard pattern: positive where a+b is even.
    return (a + b) % 2 == 0 ? minor : -minor;
  };
  float cofactors[4][4];
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) cofactors[a][b] = cofactor(a, b);
  float det = 0.0f;
  // The determinant is the Laplace expansion along row 0, reusing the cofactors already computed.
  for (int b = 0; b < 4; ++b) det += at(0, b) * cofactors[0][b];
  std::array<float, 16> out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(4 * r + c)] = cofactors[c][r] / det;
  return out;
}

std::string fbx_file_stem(std::string_view path) {
  // Trailing separators and "." components do not count; ".." has no stem.
  std::string_view rest = path;
  std::string_view name;
  // Trace for "dir/sub/./": the trailing '/' gives an empty name, "." is skipped, and then "sub"
  // ends the loop.
  while (!rest.empty()) {
    const std::size_t cut = rest.find_last_of("/\\");
    name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    if (!name.empty() && name != ".") break;
    name = {};
  }
  if (name.empty() || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  // Only the last extension is dropped, and a leading dot is kept. For example, "a.tar.gz" gives
  // "a.tar" and ".hidden" stays ".hidden".
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return utf8_lossy(name);
}

namespace {

template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Writes the double in host byte order and moves the caller's pointer past it.
void store_f64(std::byte*& out, double v) {
  std::memcpy(out, &v, 8);
  out += 8;
}

// Adds the bone's NodeAttribute and Model objects; returns the Model's id.
std::int64_t add_bone(FbxDocument& doc, const Bone& bone, std::size_t index) {
  FbxNode& objects = doc.objects();
  FbxNode& attribute = objects.create_child("NodeAttribute");
  const std::int64_t attribute_id = attribute.add_object_id();
  add_text(attribute, object_name("", "NodeAttribute"));
  add_text(attribute, "LimbNode");
  add_p(attribute.create_child("Properties70"), "Size", "double", "Number", "")
      .create_property('D')
      .push_f64(33.333333333333336);
  add_text_child(attribute, "TypeFlags", "Skeleton");

  FbxNode& model = objects.create_child("Model");
  const std::int64_t model_id = model.add_object_id();
  // A bone without a name gets default_bone_name(index), so the name depends on the bone's
  // position in the list.
  const std::string name = bone.name ? sanitize_node_name(*bone.name) : default_bone_name(index);
  add_text(model, object_name(name, "Model"));
  add_text(model, "LimbNode");
  add_int_child(model, "Version", 232);
  FbxNode& props = model.create_child("Properties70");
  add_p(props, "RotationActive", "bool", "", "").create_property('I').push_i32(1);
  add_p(props, "InheritType", "enum", "", "").create_property('I').push_i32(1);
  FbxNode& scaling_max = add_p(props, "ScalingMax", "Vector3D", "Vector", "");
  for (int i = 0; i < 3; ++i) scaling_max.create_property('D').push_f64(0.0);
  add_p(props, "DefaultAttributeIndex", "int", "Integer", "").create_property('I').push_i32(0);
  // Adds a "P" entry whose type text repeats the label, with flags "A", followed by three doubles.
  auto add_vector = [&](std::string_view label, double x, double y, double z) {
    FbxNode& p = add_p(props, label, label, "", "A");
    p.create_property('D').push_f64(x);
    p.create_property('D').push_f64(y);
    p.create_property('D').push_f64(z);
  };
  const Vector3 t = bone.local_position;
  add_vector("Lcl Translation", t.x, t.y, t.z);
  // The local rotation quaternion becomes XYZ Euler angles in radians. The values are then
  // converted to degrees for the file.
  const Vector3 euler = rotation_to_euler_xyz(bone.local_rotation);
  add_vector("Lcl Rotation", static_cast<double>(euler.x * RADIANS_TO_DEGREES),
             static_cast<double>(euler.y * RADIANS_TO_DEGREES), static_cast<double>(euler.z * RADIANS_TO_DEGREES));
  const Vector3 s = bone.local_scale;
  add_vector("Lcl Scaling", s.x, s.y, s.z);
  add_p(props, "lockInfluenceWeights", "Bool", "", "A+U").create_property('I').push_i32(0);

  // Links the attribute to its bone Model; the caller links the Model to its parent.
  connect(doc, attribute_id, model_id);
  return model_id;
}

// A "LayerElement..." child with its version, name and mapping texts in the given order.
FbxNode& add_layer_element(FbxNode& geometry, std::string_view element, std::int32_t index, std::string_view name,
                           bool name_first, std::string_view mapping, std::string_view reference) {
  // name_first is true for the UV and color layers and false for the normal and material layers in
  // this file, which sets the order of Name and Version.
  FbxNode& layer = geometry.create_child(element);
  layer.create_property('I').push_i32(index);
  if (name_first) {
    add_text_child(layer, "Name", name);
    add_int_child(layer, "Version", 101);
  } else {
    add_int_child(layer, "Version", 101);
    add_text_child(layer, "Name", name);
  }
  add_text_child(layer, "MappingInformationType", mapping);
  add_text_child(layer, "ReferenceInformationType", reference);
  return layer;
}

// Adds a "d" array child whose `per_vertex` values per vertex are produced from the vertex
// buffer while the file is written: `emit(vertex bytes, out)` stores one vertex's values and
// advances `out`. The model outlives the document, so the buffer can be read then.
template <class Emit>
void add_vertex_array(FbxNode& parent, std::string_view name, const VertexBuffer& vb, std::size_t per_vertex, Emit emit) {
  // The stride and data pointer are captured by value, so the source reads the buffer directly
  // when the writer asks for a range of value indices.
  const std::size_t stride = vb.stride();
  const std::uint8_t* data = vb.data.data();
  parent.create_child(name).create_property('d').set_array_source(
      vb.len() * per_vertex, [=](std::size_t first, std::size_t count, std::byte* out) {
        // Pieces need not start or end on a vertex: a partial vertex goes through `partial`.
        const std::size_t end = first + count;
        std::size_t k = first;
        while (k < end) {
          const std::uint8_t* v = data + (k / per_vertex) * stride;
          const std::size_t skip = k % per_vertex;
          // A piece that starts on a vertex boundary and has room for the whole vertex is emitted
          // straight into out.
          if (skip == 0 && end - k >= per_vertex) {
            emit(v, out);
            k += per_vertex;
            continue;
          }
          // The partial buffer holds four doubles, which is the largest per_vertex used in this
          // file (colors). Trace with per_vertex=3, first=4, count=4: values 1 and 2 of vertex 1
          // are copied, then values 0 and 1 of vertex 2.
          std::byte partial[4 * sizeof(double)];
          std::byte* p = partial;
          emit(v, p);
          const std::size_t n = std::min(per_vertex - skip, end - k);
          std::memcpy(out, partial + skip * sizeof(double), n * sizeof(double));
          out += n * sizeof(double);
          k += n;
        }
      });
}

// Records in a Layer which element (type and index) that layer uses.
void add_layer_entry(FbxNode& layer, std::string_view type, std::int32_t index) {
  FbxNode& entry = layer.create_child("LayerElement");
  add_text_child(entry, "Type", type);
  add_int_child(entry, "TypedIndex", index);
}

std::int64_t add_geometry(FbxDocument& doc, const Mesh& mesh, const std::string& mesh_name) {
  const VertexBuffer& vb = mesh.vertices;
  const VertexLayout layout = vb.layout();
  FbxNode& geometry = doc.objects().create_child("Geometry");
  const std::int64_t id = geometry.add_object_id();
  add_text(geometry, object_name(mesh_name, "Geometry"));
  add_text(geometry, "Mesh");
  geometry.create_child("Properties70");
  add_int_child(geometry, "GeometryVersion", 124);

  // Returns an emitter that reads three consecutive floats at offset and writes them as three
  // doubles.
  auto emit3 = [](std::size_t offset) {
    return [offset](const std::uint8_t* v, std::byte*& out) {
      for (int k = 0; k < 3; ++k) store_f64(out, static_cast<double>(load<float>(v + offset + 4 * k)));
    };
  };
  add_vertex_array(geometry, "Vertices", vb, 3, emit3(VertexLayout::position_offset()));

  geometry.create_child("PolygonVertexIndex")
      .create_property('i')
      .set_array_source(mesh.faces.size() * 3, [faces = mesh.faces.data()](std::size_t first, std::size_t count,
                                                                          std::byte* out) {
        for (std::size_t k = first; k < first + count; ++k) {
          const Face& f = faces[k / 3];
          // Reversed winding; the complement of the first index closes the triangle.
          const std::uint32_t index = k % 3 == 0 ? f[2] : k % 3 == 1 ? f[1] : ~f[0];
          const auto value = static_cast<std::int32_t>(index);
          std::memcpy(out, &value, 4);
          out += 4;
        }
      });

  FbxNode& normals = add_layer_element(geometry, "LayerElementNormal", 0, "", false, "ByVertice", "Direct");
  add_vertex_array(normals, "Normals", vb, 3, emit3(VertexLayout::normal_offset()));

  for (std::size_t k = 0; k < layout.uv_layers; ++k) {
    FbxNode& uv = add_layer_element(geometry, "LayerElementUV", static_cast<std::int32_t>(k), fmt::format("map{}", k + 1),
                                    true, "ByVertice", "Direct");
    const std::size_t offset = VertexLayout::uv_offset(k);
    // V is flipped: a stored v of 0.25 is written as 0.75. UV layers are named map1, map2, and so
    // on, starting at 1, while color sets start at colorSet0.
    add_vertex_array(uv, "UV", vb, 2, [offset](const std::uint8_t* v, std::byte*& out) {
      store_f64(out, static_cast<double>(load<float>(v + offset)));
      store_f64(out, 1.0 - static_cast<double>(load<float>(v + offset + 4)));
    });
  }

  for (std::size_t k = 0; k < layout.colors; ++k) {
    FbxNode& color = add_layer_element(geometry, "LayerElementColor", static_cast<std::int32_t>(k),
                                       fmt::format("colorSet{}", k), true, "ByVertice", "Direct");
    const std::size_t offset = layout.color_offset(k);
    add_vertex_array(color, "Colors", vb, 4, [offset](const std::uint8_t* v, std::byte*& out) {
      // Each color byte is scaled to the range 0..1. For example, 255 gives 1.0 and 128 gives
      // about 0.502.
      for (int c = 0; c < 4; ++c) store_f64(out, static_cast<double>(v[offset + c]) / 255.0);
    });
  }

  if (mesh.material) {
    // AllSame with a single index 0 makes the whole mesh use the first material connected to its
    // Model.
    FbxNode& material =
        add_layer_element(geometry, "LayerElementMaterial", 0, "", false, "AllSame", "IndexToDirect");
    material.create_child("Materials").create_property('i').push_i32(0);
  }

  // At least one Layer is written so that the normals are always referenced. For example, 2 UV
  // sets and 1 color set give 2 Layers: layer 0 lists normal, material, UV 0 and color 0, and
  // layer 1 lists UV 1.
  const std::size_t layers = std::max<std::size_t>({1, layout.uv_layers, layout.colors});
  for (std::size_t k = 0; k < layers; ++k) {
    FbxNode& layer = geometry.create_child("Layer");
    layer.create_property('I').push_i32(static_cast<std::int32_t>(k));
    add_int_child(layer, "Version", 100);
    if (k == 0) {
      add_layer_entry(layer, "LayerElementNormal", 0);
      if (mesh.material) add_layer_entry(layer, "LayerElementMaterial", 0);
    }
    if (k < layout.uv_layers) add_layer_entry(layer, "LayerElementUV", static_cast<std::int32_t>(k));
    if (k < layout.colors) add_layer_entry(layer, "LayerElementColor", static_cast<std::int32_t>(k));
  }
  return id;
}

// Builds the transform Model for a mesh. The caller connects its Geometry, material and skin.
std::int64_t add_mesh_model(FbxDocument& doc, const std::string& mesh_name) {
  FbxNode& model = doc.objects().create_child("Model");
  const std::int64_t id = model.add_object_id();
  add_text(model, object_name(mesh_name, "Model"));
  add_text(model, "Mesh");
  add_int_child(model, "Version", 232);
  FbxNode& props = model.create_child("Properties70");
  FbxNode& rotation = add_p(props, "Lcl Rotation", "Lcl Rotation", "", "A");
  for (int i = 0; i < 3; ++i) rotation.create_property('D').push_f64(0.0);
  add_p(props, "DefaultAttributeIndex", "int", "Integer", "").create_property('I').push_i32(0);
  add_p(props, "InheritType", "enum", "", "").create_property('I').push_i32(1);
  add_int_child(model, "MultiLayer", 0);
  add_int_child(model, "MultiTake", 0);
  model.create_child("Shading").create_property('C').push_bool(true);
  add_text_child(model, "Culling", "CullingOff");
  return id;
}

}  // namespace

Result<void> save_model_fbx(std::filesystem::path path, const Model& model) {
  FbxDocument doc;
  const std::int64_t root_node = doc.root_node_id();
  const std::vector<Bone>& bones = model.skeleton.bones;
  std::vector<std::int64_t> bone_model_ids;
  std::vector<std::int64_t> material_ids;
  bone_model_ids.reserve(bones.size());

  if (!bones.empty()) {
    FbxNode& joints = doc.objects().create_child("Model");
    // The Joints Null hangs from the document root node, not from the Model named after the file.
    const std::int64_t joints_id = joints.add_object_id();
    add_text(joints, object_name("Joints", "Model"));
    add_text(joints, "Null");
    fbx_model_node(joints);
    connect(doc, joints_id, root_node);
    for (std::size_t i = 0; i < bones.size(); ++i) {
      const std::int64_t model_id = add_bone(doc, bones[i], i);
      const std::int32_t parent = bones[i].parent;
      if (parent >= 0) {
        // Only earlier bones have a Model yet: a parent after its child names no object.
        if (static_cast<std::size_t>(parent) >= bone_model_ids.size())
          return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(parent),
                      fmt::format("fbx: parent of bone {} is not an earlier bone", i));
        connect(doc, model_id, bone_model_ids[static_cast<std::size_t>(parent)]);
      } else {
        connect(doc, model_id, joints_id);
      }
      bone_model_ids.push_back(model_id);
    }
  }

  for (std::size_t j = 0; j < model.materials.size(); ++j) fbx_material_nodes(doc, model.materials[j], j, material_ids);

  // A stem that comes out empty, as for a path ending in "..", makes the root Model fall back to
  // "VantorModel".
  const std::string stem = fbx_file_stem(path.native());
  FbxNode& root = doc.objects().create_child("Model");
  const std::int64_t root_id = root.add_object_id();
  add_text(root, object_name(stem.empty() ? "VantorModel" : stem, "Model"));
  add_text(root, "Null");
  fbx_model_node(root);
  connect(doc, root_id, root_node);

  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    const std::string mesh_name = fmt::format("VantorMesh{}", i);
    const std::int64_t mesh_model_id = add_mesh_model(doc, mesh_name);
    const std::int64_t geometry_id = add_geometry(doc, mesh, mesh_name);
    connect(doc, mesh_model_id, root_id);
    connect(doc, geometry_id, mesh_model_id);
    // An out-of-range material index leaves the mesh without a material connection, even though
    // its geometry still has a material layer.
    if (mesh.material && *mesh.material < material_ids.size())
      connect(doc, material_ids[*mesh.material], mesh_model_id);
    if (mesh.vertices.maximum_influence > 0) {
      auto skinned = fbx_skin_nodes(doc, mesh, i, geometry_id, mesh_model_id, model.skeleton, bone_model_ids);
      // The first skin failure is returned as is, and the file is not saved.
      if (!skinned) return skinned;
    }
  }

  // with_extension sets the written file's extension to "fbx".
  return doc.save(with_extension(std::move(path), "fbx"));
}

}  // namespace vantor::model
