// Model-wide operations: scaling, folding equal materials, merging a parent material, distinct
// texture references and vertex counting.

#include <cstring>
#include <utility>

#include "vantor/core/hash.h"
#include "vantor/model/model.h"

namespace vantor::model {
namespace {

Vector3 scaled(Vector3 v, float factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

}  // namespace

// other is taken by value so that each of its textures and values can be moved, in stored order,
// into insert_texture and insert_value.
void Material::merge(Material other) {
  for (MaterialTextureRef& texture : other.textures) insert_texture(std::move(texture));
  for (MaterialParameter& value : other.values) insert_value(std::move(value));
}

bool materials_equal(const Material& a, const Material& b) {
  // MaterialParameter compares colour components as floats, so NaN never equals itself.
  return a.name == b.name && a.textures == b.textures && a.values == b.values;
}

// Each field's hash seeds the next one: file name first, then alternate name, then asset id and
// usage packed as two 64-bit words.
std::size_t MaterialTextureRefHash::operator()(const MaterialTextureRef& texture) const noexcept {
  std::uint64_t h = xxh3_64(texture.file_name);
  h = xxh3_64(texture.alternate_name, h);
  const std::uint64_t tail[2] = {texture.asset_id, static_cast<std::uint64_t>(texture.usage)};
  return static_cast<std::size_t>(xxh3_64(tail, sizeof tail, h));
}

std::unordered_set<MaterialTextureRef, MaterialTextureRefHash> unique_textures(
    std::span<const MaterialTextureRef> textures) {
  std::unordered_set<MaterialTextureRef, MaterialTextureRefHash> set;
  // Reserving one slot per input avoids rehashing while inserting; duplicate references collapse
  // to a single entry.
  set.reserve(textures.size());
  for (const MaterialTextureRef& texture : textures) set.insert(texture);
  return set;
}

std::uint64_t vertex_count(std::span<const Mesh> meshes) {
  std::uint64_t total = 0;
  // Summed in 64 bits, so many large meshes add up without overflowing a narrower count.
  for (const Mesh& mesh : meshes) total += mesh.vertices.len();
  return total;
}

// Only positions and offsets are scaled; normals, rotations and bone scales are left as they are.
void Model::scale(float factor) {
  for (Mesh& mesh : meshes) {
    const std::size_t stride = mesh.vertices.stride();
    const std::size_t count = mesh.vertices.len();
    std::uint8_t* bytes = mesh.vertices.data.data();
    for (std::size_t i = 0; i < count; ++i) {
      Vector3 position;
      // The position is taken as the first three floats of each vertex record. memcpy reads and
      // writes it in the raw byte buffer without an aligned Vector3 access.
      std::memcpy(&position, bytes + i * stride, sizeof position);
      position = scaled(position, factor);
      std::memcpy(bytes + i * stride, &position, sizeof position);
    }
    for (BlendShape& shape : mesh.blend_shapes) {
      for (auto& [vertex, offset] : shape.target_positions) offset = scaled(offset, factor);
    }
  }
  for (Hair& hair : hairs) {
    for (Vector3& particle : hair.particles) particle = scaled(particle, factor);
  }
  for (Bone& bone : skeleton.bones) {
    bone.local_position = scaled(bone.local_position, factor);
    bone.world_position = scaled(bone.world_position, factor);
  }
  for (IkHandle& handle : skeleton.ik_handles) {
    if (handle.target_offset) *handle.target_offset = scaled(*handle.target_offset, factor);
  }
  for (Constraint& constraint : skeleton.constraints) {
    if (auto* offset = std::get_if<Vector3>(&constraint.offset)) *offset = scaled(*offset, factor);
  }
}

Result<std::vector<const MaterialTextureRef*>> Model::deduplicate_materials() {
  // Check every index first so that a bad one leaves the model as it was.
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    if (meshes[m].material && *meshes[m].material >= materials.size())
      return fail(ErrorKind::InvalidFormat, *meshes[m].material, fmt::format("material of mesh {}", m));
  }
  for (std::size_t h = 0; h < hairs.size(); ++h) {
    if (hairs[h].material && *hairs[h].material >= materials.size())
      return fail(ErrorKind::InvalidFormat, *hairs[h].material, fmt::format("material of hair {}", h));
  }

  std::vector<Material> distinct;
  // Materials are matched in first-use order by a linear search. With materials [A, B, A2] where
  // A2 equals A, and meshes using 0, 1 and 2, the list becomes [A, B] and the meshes use 0, 1 and
  // 0. A material that no mesh or hair uses is dropped.
  const auto fold = [&](std::optional<std::size_t>& index) {
    if (!index) return;
    const Material& material = materials[*index];
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      if (materials_equal(distinct[k], material)) {
        index = k;
        return;
      }
    }
    index = distinct.size();
    distinct.push_back(material);
  };
  for (Mesh& mesh : meshes) fold(mesh.material);
  // Hairs index the same list, so they are renumbered with the same map.
  for (Hair& hair : hairs) fold(hair.material);
  materials = std::move(distinct);

  // The result holds one pointer per distinct material into materials, so the pointers stay valid
  // only while that vector is unchanged.
  std::vector<const MaterialTextureRef*> previews;
  previews.reserve(materials.size());
  for (const Material& material : materials) {
    const MaterialTextureRef* preview = nullptr;
    // Albedo is searched across all textures first, then Diffuse; a material with neither gets
    // null.
    for (TextureUsage usage : {TextureUsage::Albedo, TextureUsage::Diffuse}) {
      for (const MaterialTextureRef& texture : material.textures) {
        if (texture.usage == usage) {
          preview = &texture;
          break;
        }
      }
      if (preview) break;
    }
    previews.push_back(preview);
  }
  return previews;
}

}  // namespace vantor::model
