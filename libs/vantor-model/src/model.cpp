/*
 * Gives texture usages display names, keeps a material's textures and values sorted by usage as
 * they are inserted, and checks a model's cross references before it is written. validate_model
 * walks bones, IK handles, constraints, vertex buffers, faces, influences, blend shapes and hairs,
 * and returns the first InvalidFormat failure it meets, carrying the offending value and a
 * description of where it was found. The Cast writer calls it before indexing bones and vertices.
 */
#include "vantor/model/model.h"

#include <algorithm>

namespace vantor::model {

std::string_view texture_usage_name(TextureUsage usage) noexcept {
  switch (usage) {
    case TextureUsage::Albedo: return "Albedo";
    case TextureUsage::Diffuse: return "Diffuse";
    case TextureUsage::Specular: return "Specular";
    case TextureUsage::Normal: return "Normal";
    case TextureUsage::Emissive: return "Emissive";
    case TextureUsage::EmissiveMask: return "Emissive Mask";
    case TextureUsage::EmissiveStrength: return "Emissive Strength";
    case TextureUsage::Gloss: return "Gloss";
    case TextureUsage::Roughness: return "Roughness";
    case TextureUsage::AmbientOcclusion: return "Ambient Occlusion";
    case TextureUsage::Anisotropy: return "Anisotropy";
    case TextureUsage::Cavity: return "Cavity";
    case TextureUsage::Metalness: return "Metalness";
    case TextureUsage::Unknown: return "Unknown";
    case TextureUsage::Count: return "Count";
  }
  // Reached only for a value outside the named enumerators.
  return "Unknown";
}

namespace {

// Upper bound by usage: after every element whose usage is <= `usage`.
template <class T>
typename std::vector<T>::iterator upper_bound_by_usage(std::vector<T>& list, TextureUsage usage) {
  // The comparator takes the searched value first, as std::upper_bound passes it; usages compare
  // by their numeric value.
  return std::upper_bound(list.begin(), list.end(), usage, [](TextureUsage u, const T& e) {
    return static_cast<std::uint32_t>(u) < static_cast<std::uint32_t>(e.usage);
  });
}

}  // namespace

void Material::insert_texture(MaterialTextureRef texture) {
  // Inserting after every equal usage keeps same-usage entries in insertion order; with usages 1,
  // 3, 3, 5 a new 3 lands at index 3.
  auto at = upper_bound_by_usage(textures, texture.usage);
  textures.insert(at, std::move(texture));
}

void Material::insert_value(MaterialParameter value) {
  auto at = upper_bound_by_usage(values, value.usage);
  values.insert(at, std::move(value));
}

Result<void> validate_model(const Model& model) {
  const auto& bones = model.skeleton.bones;
  const std::uint64_t nbones = bones.size();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // A parent must come before its child, so a single forward pass can resolve world transforms;
    // a negative parent marks a root, and bone 3 naming parent 3 or higher fails.
    if (bones[i].parent >= 0 && static_cast<std::size_t>(bones[i].parent) >= i)
      return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(bones[i].parent),
                  fmt::format("parent of bone {}", i));
  }
  auto bone_ok = [&](std::uint64_t b) { return b < nbones; };
  // Without bones no writer reads IK handles or constraints.
  const std::size_t nik = nbones > 0 ? model.skeleton.ik_handles.size() : 0;
  const std::size_t nconstraints = nbones > 0 ? model.skeleton.constraints.size() : 0;
  for (std::size_t i = 0; i < nik; ++i) {
    const auto& ik = model.skeleton.ik_handles[i];
    // Start and end bones are required, the others are checked only when present.
    for (auto b : {std::optional<std::uint64_t>(ik.start_bone), std::optional<std::uint64_t>(ik.end_bone),
                   ik.target_bone, ik.pole_vector_bone, ik.pole_bone}) {
      if (b && !bone_ok(*b)) return fail(ErrorKind::InvalidFormat, *b, fmt::format("bone of IK handle {}", i));
    }
  }
  for (std::size_t i = 0; i < nconstraints; ++i) {
    const auto& c = model.skeleton.constraints[i];
    if (!bone_ok(c.constraint_bone))
      return fail(ErrorKind::InvalidFormat, c.constraint_bone, fmt::format("bone of constraint {}", i));
    if (!bone_ok(c.target_bone))
      return fail(ErrorKind::InvalidFormat, c.target_bone, fmt::format("target of constraint {}", i));
  }
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    const Mesh& mesh = model.meshes[m];
    // The byte length must be a whole number of vertices, otherwise len() would silently drop the
    // tail; with a stride of 32, 100 bytes fail.
    if (mesh.vertices.stride() == 0 || mesh.vertices.data.size() % mesh.vertices.stride() != 0)
      return fail(ErrorKind::InvalidFormat, mesh.vertices.data.size(), fmt::format("vertex bytes of mesh {}", m));
    const std::uint64_t nverts = mesh.vertices.len();
    for (const Face& f : mesh.faces) {
      for (std::uint32_t v : f)
        if (v >= nverts) return fail(ErrorKind::InvalidFormat, v, fmt::format("face index of mesh {}", m));
    }
    // Every influence slot is checked, including those of weight 0; without bones the influence
    // bones are not checked at all.
    if (nbones > 0 && mesh.vertices.maximum_influence > 0) {
      for (std::size_t v = 0; v < nverts; ++v) {
        Vertex vx = mesh.vertices.vertex(v);
        for (std::size_t j = 0; j < mesh.vertices.maximum_influence; ++j) {
          VertexWeight w = vx.weight(j);
          if (w.bone >= nbones)
            return fail(ErrorKind::InvalidFormat, w.bone, fmt::format("influence bone of mesh {}", m));
        }
      }
    }
    for (const BlendShape& shape : mesh.blend_shapes) {
      // The keys are ordered, so testing the largest covers every target index.
      if (!shape.target_positions.empty() && shape.target_positions.rbegin()->first >= nverts)
        return fail(ErrorKind::InvalidFormat, shape.target_positions.rbegin()->first,
                    fmt::format("blend shape '{}' of mesh {}", shape.name, m));
    }
  }
  for (std::size_t h = 0; h < model.hairs.size(); ++h) {
    const Hair& hair = model.hairs[h];
    // The particle count must equal the sum of segments + 1 per entry.
    if (hair.expected_particle_count() != hair.particles.size())
      return fail(ErrorKind::InvalidFormat, hair.particles.size(), fmt::format("particles of hair {}", h));
  }
  return {};
}

}  // namespace vantor::model
