#pragma once
// The in-memory model that the game's readers fill, the model operations change, every model
// writer reads and the preview draws. Plain data owned by value; every cross-reference is an
// index into one of the model's own lists, and images are referred to only by AssetId.
//
// Invariants producers keep (`validate_model` checks those that writers rely on):
// a bone's parent is negative or an earlier bone; bone indices of IK handles, constraints and
// influences are below the bone count; material indices are below the material count; face
// indices and blend-shape keys are below the mesh's vertex count; textures and values of a
// material are sorted by usage; a hair's particle count is the sum of (segments + 1).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "vantor/core/error.h"
#include "vantor/core/shared_types.h"
#include "vantor/model/hair.h"
#include "vantor/model/math.h"
#include "vantor/model/skeleton.h"
#include "vantor/model/vertex_buffer.h"

namespace vantor::model {

using vantor::AssetId;

// A triangle: three indices into the mesh's vertices, in stored order.
using Face = std::array<std::uint32_t, 3>;
using FaceBuffer = std::vector<Face>;

struct BlendShape {
  std::string name;
  // vertex index -> offset of the shape's position from the base position
  std::map<std::uint32_t, Vector3> target_positions;
  float target_weight_scale = 1.0f;
};

enum class SkinningMethod : std::uint8_t { Linear = 0, Quaternion = 1 };

struct Mesh {
  std::optional<std::string> name;
  std::optional<std::size_t> material;  // index into Model::materials
  FaceBuffer faces;
  VertexBuffer vertices;
  std::vector<BlendShape> blend_shapes;
  SkinningMethod skinning_method = SkinningMethod::Linear;
};

enum class TextureUsage : std::uint32_t {
  Albedo = 0,
  Diffuse = 1,
  Specular = 2,
  Normal = 3,
  Emissive = 4,
  EmissiveMask = 5,
  EmissiveStrength = 6,
  Gloss = 7,
  Roughness = 8,
  AmbientOcclusion = 9,
  Anisotropy = 10,
  Cavity = 11,
  Metalness = 12,
  Unknown = 13,
  Count = 14,
};

// The display text of a usage ("Ambient Occlusion"); values past Count show as "Unknown".
std::string_view texture_usage_name(TextureUsage usage) noexcept;

struct MaterialTextureRef {
  std::string file_name;  // file stem of the image, no folder or extension
  TextureUsage usage = TextureUsage::Unknown;
  std::string alternate_name;
  AssetId asset_id = 0;  // 0: no image
  friend bool operator==(const MaterialTextureRef&, const MaterialTextureRef&) = default;
};

struct LinearColor {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const LinearColor&, const LinearColor&) = default;
};
struct SrgbColor {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

// A non-texture value of a material: text (index 0), linear colour (1) or sRGB colour (2).
using MaterialValue = std::variant<std::string, LinearColor, SrgbColor>;

struct MaterialParameter {
  TextureUsage usage = TextureUsage::Unknown;
  MaterialValue value;
  friend bool operator==(const MaterialParameter&, const MaterialParameter&) = default;
};

struct Material {
  std::string name;
  std::vector<MaterialTextureRef> textures;  // sorted by usage, insertion order within a usage
  std::vector<MaterialParameter> values;     // same order rule

  // Inserts after every reference whose usage is less than or equal to its own.
  void insert_texture(MaterialTextureRef texture);
  // Inserts after every value whose usage is less than or equal to its own.
  void insert_value(MaterialParameter value);

  // Inserts every texture and value of `other`, in its order, by the rules above (so for equal
  // usage this material's own come first); `other`'s name is dropped.
  void merge(Material other);
};

// Two materials are equal when names, texture lists and value lists are equal element by
// element; a colour with a NaN component equals nothing, itself included.
bool materials_equal(const Material& a, const Material& b);

// Hashes every field of a texture reference.
struct MaterialTextureRefHash {
  std::size_t operator()(const MaterialTextureRef& texture) const noexcept;
};

// The distinct references of `textures` (all four fields compared) as copies; iteration order
// is unspecified.
std::unordered_set<MaterialTextureRef, MaterialTextureRefHash> unique_textures(
    std::span<const MaterialTextureRef> textures);

// One material run of a source mesh, as the game's model reader finds it.
struct MeshPart {
  std::string material_name;
  std::uint64_t mesh_index = 0;  // into Model::meshes
  std::uint64_t first_face = 0;  // into that mesh's faces
  std::uint64_t face_count = 0;
};

struct Model {
  Skeleton skeleton;
  std::vector<Mesh> meshes;
  std::vector<Hair> hairs;
  std::vector<Material> materials;
  Axis up_axis = Axis::Z;

  // Multiplies every position (vertex positions, blend-shape offsets, hair particles, bone local
  // and world positions, IK target offsets, vector constraint offsets) by `factor`, in place.
  void scale(float factor);

  // Replaces the material list by its distinct materials in order of first use by the meshes,
  // then by the hairs, and renumbers both; unused materials are dropped. Returns, per new
  // material, its preview texture (the first Albedo reference, else the first Diffuse one, else
  // null), pointing into `materials` until that list changes. A material index at or above the
  // material count is an InvalidFormat error and leaves the model unchanged.
  Result<std::vector<const MaterialTextureRef*>> deduplicate_materials();

  // Rebuilds the meshes from `parts`: one mesh per material name and vertex layout, holding the
  // faces of every part of that name (source meshes by ascending index, runs in part order) and
  // the vertices they use in first-use order; blend shapes of the same name are joined. The
  // merged meshes come in order of first appearance of their name in `parts`, then by source
  // index. No parts: nothing changes. A part outside its mesh list or faces, or a face corner
  // outside its mesh's vertices, is an InvalidFormat error and leaves the model unchanged.
  Result<void> merge_meshes_by_material(std::vector<MeshPart> parts);
};

// The sum of the vertex counts of `meshes`.
std::uint64_t vertex_count(std::span<const Mesh> meshes);

// Checks the invariants a writer dereferences (parents, bone indices of IK handles, constraints and,
// when the model has bones, influences; face indices; blend-shape keys; whole vertex strides;
// hair particle counts); the first broken one is an InvalidFormat error naming it. Material
// indices are not checked: writers skip a material index that names no material.
Result<void> validate_model(const Model& model);

}  // namespace vantor::model

template <>
struct fmt::formatter<vantor::model::TextureUsage> : fmt::formatter<std::string_view> {
  auto format(vantor::model::TextureUsage usage, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantor::model::texture_usage_name(usage), ctx);
  }
};
