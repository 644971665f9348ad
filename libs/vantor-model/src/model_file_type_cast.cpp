/*
 * Writes a model as a Cast node tree: a root whose meta data holds the up axis, one model node,
 * and under it a skeleton, materials, meshes, blend shapes and hairs. save_model_cast validates
 * the model first, so the Builder can index bones and vertices freely. The Builder records each
 * bone's and material's node hash as it creates them, and later nodes refer to bones and materials
 * by those hashes, so the skeleton and materials must be built before meshes and hairs. Large
 * per-vertex and face arrays are not copied but produced by generator callbacks reading the packed
 * vertex buffer when the file is written.
 */
#include "vantor/model/model_file_type_cast.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "vantor/cast/cast_node.h"
#include "vantor/core/path.h"

namespace vantor::model {

using cast::CastId;
using cast::CastNode;
using cast::CastProperty;
using cast::CastPropertyId;

namespace {

// The narrowest index type for values up to `n`: b up to 255, h up to 65535, i above.
CastPropertyId index_type(std::uint64_t n) {
  // 255 gives Byte, 256 gives Short, 70000 gives Integer32.
  if (n <= 0xFF) return CastPropertyId::Byte;
  if (n <= 0xFFFF) return CastPropertyId::Short;
  return CastPropertyId::Integer32;
}

void push_index(CastProperty& p, std::uint32_t v) {
  // Callers pick the type from the largest value they will push, so the narrowing casts keep every
  // bit.
  switch (p.type()) {
    case CastPropertyId::Byte: p.push_u8(static_cast<std::uint8_t>(v)); break;
    case CastPropertyId::Short: p.push_u16(static_cast<std::uint16_t>(v)); break;
    default: p.push_u32(v); break;
  }
}

void push_hash(CastNode& node, std::string_view name, std::uint64_t hash) {
  node.create_property(CastPropertyId::Integer64, name).push_u64(hash);
}

void push_vec3(CastNode& node, std::string_view name, Vector3 v) {
  node.create_property(CastPropertyId::Vector3, name).push_vec3(v.x, v.y, v.z);
}

void push_quat(CastNode& node, std::string_view name, Quaternion q) {
  node.create_property(CastPropertyId::Vector4, name).push_vec4(q.x, q.y, q.z, q.w);
}

// Every face as its third, second, first index (winding reversed), narrowed to T; values are
// counted in indices, three per face.
template <class T>
void generate_faces(CastProperty& p, const FaceBuffer& faces) {
  const Face* data = faces.data();
  // The generator keeps only a pointer to the face data, so the faces must stay in place and
  // unchanged until the file is written.
  p.set_generated(std::uint64_t{faces.size()} * 3, [data](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
    for (std::uint64_t i = first; i < first + count; ++i, out += sizeof(T)) {
      const Face& f = data[i / 3];
      // Index i belongs to face i / 3 and takes corner 2, 1, 0 for i % 3 = 0, 1, 2, so face {4, 5,
      // 6} is written as 6, 5, 4.
      const T v = static_cast<T>(f[2 - i % 3]);
      std::memcpy(out, &v, sizeof v);
    }
  });
}

const char* slot_name(TextureUsage usage) {
  switch (usage) {
    case TextureUsage::Albedo: return "albedo";
    case TextureUsage::Diffuse: return "diffuse";
    case TextureUsage::Specular: return "specular";
    case TextureUsage::Normal: return "normal";
    case TextureUsage::Emissive: return "emissive";
    case TextureUsage::EmissiveMask: return "emask";
    case TextureUsage::EmissiveStrength: return "estrength";
    case TextureUsage::Gloss: return "gloss";
    case TextureUsage::Roughness: return "roughness";
    case TextureUsage::AmbientOcclusion: return "ao";
    case TextureUsage::Anisotropy: return "aniso";
    case TextureUsage::Cavity: return "cavity";
    case TextureUsage::Metalness: return "metal";
    // Usages with no fixed slot get an "extraN" name from cast_material_slot.
    default: return nullptr;
  }
}

// Collects hashes while writing: bone_hashes[i] and material_hashes[m] are the node hashes of bone
// i and material m, looked up by later nodes.
struct Builder {
  const Model& model;
  std::vector<std::uint64_t> bone_hashes;
  std::vector<std::uint64_t> material_hashes;

  void skeleton(CastNode& model_node) {
    const Skeleton& skel = model.skeleton;
    CastNode& node = model_node.add_child(CastId::Skeleton);
    bone_hashes.reserve(skel.bones.size());
    for (std::size_t i = 0; i < skel.bones.size(); ++i) {
      const Bone& bone = skel.bones[i];
      CastNode& b = node.add_child(CastId::Bone);
      bone_hashes.push_back(b.hash());
      // An unnamed bone gets the same name default_bone_name would give it.
      cast::add_string(b, "n", bone.name ? *bone.name : fmt::format("vantor_bone_{}", i));
      b.create_property(CastPropertyId::Integer32, "p").push_i32(bone.parent);
      cast::add_flag(b, "ssc", bone.segment_scale_compensate);
      push_vec3(b, "lp", bone.local_position);
      push_quat(b, "lr", bone.local_rotation);
      push_vec3(b, "wp", bone.world_position);
      push_quat(b, "wr", bone.world_rotation);
      push_vec3(b, "s", bone.local_scale);
    }
    for (const IkHandle& ik : skel.ik_handles) {
      CastNode& h = node.add_child(CastId::IkHandle);
      if (ik.name) cast::add_string(h, "n", *ik.name);
      // These indices are in range because validate_model checks IK bones whenever there are
      // bones, and this method runs only then.
      push_hash(h, "sb", bone_hashes[ik.start_bone]);
      push_hash(h, "eb", bone_hashes[ik.end_bone]);
      if (ik.target_bone) push_hash(h, "tb", bone_hashes[*ik.target_bone]);
      if (ik.target_offset) push_vec3(h, "to", *ik.target_offset);
      if (ik.pole_vector_bone) push_hash(h, "pv", bone_hashes[*ik.pole_vector_bone]);
      if (ik.pole_bone) push_hash(h, "pb", bone_hashes[*ik.pole_bone]);
      cast::add_flag(h, "tr", ik.use_target_rotation);
    }
    for (const Constraint& c : skel.constraints) {
      CastNode& n = node.add_child(CastId::Constraint);
      if (c.name) cast::add_string(n, "n", *c.name);
      // Any type other than Point and Orient is written as "sc".
      const char* type = c.constraint_type == ConstraintType::Point    ? "pt"
                         : c.constraint_type == ConstraintType::Orient ? "or"
                                                                       : "sc";
      cast::add_string(n, "ct", type);
      push_hash(n, "cb", bone_hashes[c.constraint_bone]);
      push_hash(n, "tb", bone_hashes[c.target_bone]);
      // No offset and maintain-offset write an "mo" byte of 0 or 1; a vector or quaternion offset
      // is written as "co" with no "mo".
      if (std::holds_alternative<std::monostate>(c.offset)) {
        n.create_property(CastPropertyId::Byte, "mo").push_u8(0);
      } else if (std::holds_alternative<MaintainOffset>(c.offset)) {
        n.create_property(CastPropertyId::Byte, "mo").push_u8(1);
      } else if (const auto* v = std::get_if<Vector3>(&c.offset)) {
        push_vec3(n, "co", *v);
      } else if (const auto* q = std::get_if<Quaternion>(&c.offset)) {
        push_quat(n, "co", *q);
      }
      n.create_property(CastPropertyId::Float, "wt").push_f32(c.weight);
      cast::add_flag(n, "sx", c.skip_x);
      cast::add_flag(n, "sy", c.skip_y);
      cast::add_flag(n, "sz", c.skip_z);
    }
  }

  void material(CastNode& model_node, const Material& mat) {
    CastNode& node = model_node.add_child(CastId::Material);
    material_hashes.push_back(node.hash());
    cast::add_string(node, "n", mat.name);
    cast::add_string(node, "t", "pbr");
    std::uint32_t extra = 0;
    // The slot counter and set are per material, so slot names are unique within one material
    // only.
    std::set<std::string> used;
    for (const MaterialTextureRef& tex : mat.textures) {
      CastNode& file = node.add_child(CastId::File);
      cast::add_string(file, "p", tex.file_name);
      // The slot property sits on the material node and holds the hash of the file child.
      push_hash(node, cast_material_slot(extra, used, tex.usage), file.hash());
    }
    for (const MaterialParameter& value : mat.values) {
      std::string slot = cast_material_slot(extra, used, value.usage);
      const float* rgba = nullptr;
      const char* space = nullptr;
      if (const auto* lin = std::get_if<LinearColor>(&value.value)) {
        rgba = &lin->r;
        space = "linear";
      } else if (const auto* srgb = std::get_if<SrgbColor>(&value.value)) {
        rgba = &srgb->r;
        space = "srgb";
      }
      if (!rgba) continue;  // a text value takes a slot name but writes nothing
      CastNode& color = node.add_child(CastId::Color);
      cast::add_string(color, "cs", space);
      color.create_property(CastPropertyId::Vector4, "rgba").push_vec4(rgba[0], rgba[1], rgba[2], rgba[3]);
      push_hash(node, slot, color.hash());
    }
  }

  Result<void> mesh(CastNode& model_node, const Mesh& mesh) {
    CastNode& node = model_node.add_child(CastId::Mesh);
    const VertexBuffer& vb = mesh.vertices;
    const VertexLayout layout = vb.layout();
    const std::size_t nverts = vb.len();
    if (mesh.name) cast::add_string(node, "n", *mesh.name);
    // The layer counts are written as single bytes.
    node.create_property(CastPropertyId::Byte, "ul").push_u8(static_cast<std::uint8_t>(vb.uv_layers));
    node.create_property(CastPropertyId::Byte, "mi").push_u8(static_cast<std::uint8_t>(vb.maximum_influence));
    node.create_property(CastPropertyId::Byte, "cl").push_u8(static_cast<std::uint8_t>(vb.colors));
    cast::add_string(node, "sm", mesh.skinning_method == SkinningMethod::Linear ? "linear" : "quaternion");

    // Per-vertex arrays are gathered from the packed vertices while the file is written.
    const std::uint8_t* base = vb.data.data();
    const std::size_t stride = vb.stride();
    // Each generated array copies width bytes at offset from every vertex; base points into the
    // buffer, which must stay unchanged until the file is written.
    auto vertex_property = [&](CastPropertyId type, std::string_view name, std::size_t offset, std::size_t width) {
      node.create_property(type, name).set_generated(
          nverts, [base, stride, offset, width](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
            const std::uint8_t* src = base + first * stride + offset;
            for (std::uint64_t i = 0; i < count; ++i, src += stride, out += width) std::memcpy(out, src, width);
          });
    };
    vertex_property(CastPropertyId::Vector3, "vp", 0, 12);
    vertex_property(CastPropertyId::Vector3, "vn", 12, 12);
    // A colour goes out as one 32-bit integer, the packed RGBA value unchanged.
    for (std::size_t k = 0; k < vb.colors; ++k)
      vertex_property(CastPropertyId::Integer32, fmt::format("c{}", k), layout.color_offset(k), 4);
    for (std::size_t j = 0; j < vb.uv_layers; ++j)
      vertex_property(CastPropertyId::Vector2, fmt::format("u{}", j), layout.uv_offset(j), 8);
    const std::size_t nbones = model.skeleton.bones.size();
    // Without bones no weights are written, even when the vertices hold influences.
    if (nbones > 0) {
      // Influence slots in vertex order, slot order: bone indices narrowed to the bone count's
      // width, then the weights.
      const std::size_t influences = vb.maximum_influence;
      // Slot s is influence s % influences of vertex s / influences; with 4 influences, slot 9 is
      // vertex 2, influence 1, six bytes past the first influence.
      const std::uint64_t slots = std::uint64_t{nverts} * influences;
      const std::uint8_t* first_slot = base + layout.influence_offset(0);
      CastProperty& wb = node.create_property(index_type(nbones), "wb");
      const std::size_t width = property_element_width(wb.type());
      wb.set_generated(slots, [=](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
        for (std::uint64_t s = first; s < first + count; ++s, out += width) {
          std::uint16_t bone;
          std::memcpy(&bone, first_slot + (s / influences) * stride + 6 * (s % influences), 2);
          // The narrowing keeps every bit: validate_model proved each bone below nbones, whose
          // width was chosen by index_type.
          if (width == 1) {
            *out = static_cast<std::uint8_t>(bone);
          } else if (width == 2) {
            std::memcpy(out, &bone, 2);
          } else {
            const std::uint32_t wide = bone;
            std::memcpy(out, &wide, 4);
          }
        }
      });
      // The weight follows the 2-byte bone in each 6-byte slot, hence the + 2.
      node.create_property(CastPropertyId::Float, "wv")
          .set_generated(slots, [=](std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
            for (std::uint64_t s = first; s < first + count; ++s, out += 4)
              std::memcpy(out, first_slot + (s / influences) * stride + 6 * (s % influences) + 2, 4);
          });
    }
    // The width follows the vertex count, which is at least one more than any face index.
    CastProperty& faces = node.create_property(index_type(nverts), "f");
    switch (faces.type()) {
      case CastPropertyId::Byte: generate_faces<std::uint8_t>(faces, mesh.faces); break;
      case CastPropertyId::Short: generate_faces<std::uint16_t>(faces, mesh.faces); break;
      default: generate_faces<std::uint32_t>(faces, mesh.faces); break;
    }
    // A mesh whose material index is out of range is written without an "m" property.
    if (mesh.material && *mesh.material < material_hashes.size())
      push_hash(node, "m", material_hashes[*mesh.material]);

    const std::uint64_t mesh_hash = node.hash();
    // Blend shapes are siblings of the mesh under the model node and name their base mesh by its
    // hash in "b".
    for (const BlendShape& shape : mesh.blend_shapes) {
      CastNode& s = model_node.add_child(CastId::BlendShape);
      cast::add_string(s, "n", shape.name);
      push_hash(s, "b", mesh_hash);
      s.create_property(CastPropertyId::Float, "ts").push_f32(shape.target_weight_scale);
      std::uint32_t largest = shape.target_positions.empty() ? 0 : shape.target_positions.rbegin()->first;
      CastProperty& vi = s.create_property(index_type(largest), "vi");
      // A failing reserve stops the whole save with its error.
      if (auto r = vi.reserve(shape.target_positions.size()); !r) return r;
      for (const auto& [index, offset] : shape.target_positions) push_index(vi, index);
      CastProperty& vp = s.create_property(CastPropertyId::Vector3, "vp");
      if (auto r = vp.reserve(shape.target_positions.size()); !r) return r;
      for (const auto& [index, offset] : shape.target_positions) {
        // Targets are stored as offsets but written as absolute positions, base position plus
        // offset; validate_model proved every index below the vertex count.
        const Vector3 p = vb.vertex(index).position();
        vp.push_vec3(p.x + offset.x, p.y + offset.y, p.z + offset.z);
      }
    }
    return {};
  }

  Result<void> hair(CastNode& model_node, const Hair& hair) {
    CastNode& node = model_node.add_child(CastId::Hair);
    if (hair.name) cast::add_string(node, "n", *hair.name);
    // The segment array's width follows its largest entry; an empty list gives Byte.
    std::uint32_t largest = hair.segments.empty() ? 0 : *std::max_element(hair.segments.begin(), hair.segments.end());
    CastProperty& se = node.create_property(index_type(largest), "se");
    if (auto r = se.reserve(hair.segments.size()); !r) return r;
    for (std::uint32_t s : hair.segments) push_index(se, s);
    CastProperty& pt = node.create_property(CastPropertyId::Vector3, "pt");
    if (auto r = pt.reserve(hair.particles.size()); !r) return r;
    // Particles are pushed as raw bytes, one Vector3 each.
    if (!hair.particles.empty()) pt.push_bytes(hair.particles.data(), hair.particles.size() * sizeof(Vector3));
    if (hair.material && *hair.material < material_hashes.size())
      push_hash(node, "m", material_hashes[*hair.material]);
    return {};
  }
};

}  // namespace

const char* cast_axis_letter(Axis axis) {
  switch (axis) {
    case Axis::X: return "x";
    case Axis::Y: return "y";
    case Axis::Z: return "z";
  }
  // A value outside the enumerators falls back to "z".
  return "z";
}

// With the counter at 0, a first Albedo gives "albedo", a second gives "extra0", and an Unknown
// usage then gets "extra1"; the counter rises each time an extra name is handed out.
std::string cast_material_slot(std::uint32_t& extra_counter, std::set<std::string>& used, TextureUsage usage) {
  const char* fixed = slot_name(usage);
  std::string name = fixed ? std::string(fixed) : fmt::format("extra{}", extra_counter++);
  if (used.contains(name)) return fmt::format("extra{}", extra_counter++);
  used.insert(name);
  return name;
}

Result<void> save_model_cast(std::filesystem::path path, const Model& model) {
  // Validation runs before any node is built, so an invalid model writes nothing.
  if (auto valid = validate_model(model); !valid) return valid;

  CastNode root = CastNode::root();
  cast::add_meta(root, cast_axis_letter(model.up_axis));
  CastNode& model_node = root.add_child(CastId::Model);

  Builder builder{model, {}, {}};
  // Without bones there is no skeleton node, so IK handles and constraints are dropped too.
  if (!model.skeleton.bones.empty()) builder.skeleton(model_node);
  builder.material_hashes.reserve(model.materials.size());
  // Materials come before meshes and hairs so their hashes exist when those refer to them.
  for (const Material& mat : model.materials) builder.material(model_node, mat);
  for (const Mesh& mesh : model.meshes) {
    if (auto r = builder.mesh(model_node, mesh); !r) return r;
  }
  for (const Hair& hair : model.hairs) {
    if (auto r = builder.hair(model_node, hair); !r) return r;
  }
  // with_extension gives the file the "cast" extension whatever the path had.
  return cast::save_cast_file(root, with_extension(std::move(path), "cast"));
}

}  // namespace vantor::model
