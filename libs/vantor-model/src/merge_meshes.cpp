// Rebuilding a model's meshes as one mesh per material name and vertex layout.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantor/model/model.h"

namespace vantor::model {
namespace {

// The runs (first face, face count) of one material name, per source mesh in ascending order.
using RunsByMesh = std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>>;

// An output mesh being built, with its blend shapes kept aside; shapes_by_name maps a shape name
// to its index in shapes, so each name appears once per merged mesh however many source meshes
// feed targets into it.
struct MergedMesh {
  Mesh mesh;
  std::vector<BlendShape> shapes;                       // in order of creation
  std::unordered_map<std::string, std::size_t> shapes_by_name;
};

// One source mesh feeding one merged mesh.
class VertexMerger {
 public:
  // next_ starts at the target's current vertex count, so a second source mesh merged into the
  // same target appends after the vertices already copied.
  VertexMerger(const Mesh& source, MergedMesh& target)
      : source_(source), target_(target), next_(target.mesh.vertices.len()) {}

  // The new index of source vertex `old_index` (below the source's vertex count), copying the
  // vertex and its blend-shape targets on first use.
  Result<std::uint32_t> merge_vertex(std::uint32_t old_index) {
    // A vertex shared by several faces is copied only once; later corners reuse the index handed
    // out on first use.
    if (auto found = map_.find(old_index); found != map_.end()) return found->second;
    // next_ is 64-bit so the limit can be tested before narrowing: once 4294967296 vertices exist
    // in the target, the next new vertex fails instead of wrapping to 0.
    if (next_ > std::numeric_limits<std::uint32_t>::max())
      return fail(ErrorKind::TooLarge, next_, "vertices of a merged mesh");
    const auto n = static_cast<std::uint32_t>(next_);
    map_.emplace(old_index, n);
    const std::size_t stride = source_.vertices.stride();
    // old_index is widened before the multiply so the byte offset cannot wrap in 32 bits;
    // check_parts has already ensured it is below the source's vertex count.
    const auto* from = source_.vertices.data.data() + static_cast<std::size_t>(old_index) * stride;
    auto& bytes = target_.mesh.vertices.data;
    // The raw bytes are copied as they are, which works only because merged_by_key puts a source
    // into a target with the same layer counts and so the same stride.
    bytes.insert(bytes.end(), from, from + stride);
    for (const BlendShape& shape : source_.blend_shapes) {
      const auto target = shape.target_positions.find(old_index);
      if (target == shape.target_positions.end()) continue;
      // A shape appears in the target only once a copied vertex has a target in it; it takes its
      // name and weight scale from the first source shape of that name, and later same-named
      // shapes keep that scale.
      auto [slot, created] = target_.shapes_by_name.try_emplace(shape.name, target_.shapes.size());
      if (created) target_.shapes.push_back(BlendShape{shape.name, {}, shape.target_weight_scale});
      // The target offset is re-keyed from the source index to the new index n.
      target_.shapes[slot->second].target_positions[n] = target->second;
    }
    // next_ advances only after the copy succeeds, so it always equals the target's vertex count.
    ++next_;
    return n;
  }

 private:
  const Mesh& source_;
  MergedMesh& target_;
  // Source vertex index to merged vertex index, for this one source mesh only.
  std::map<std::uint32_t, std::uint32_t> map_;
  std::uint64_t next_;
};

// Checks that every part lies inside its source mesh and every face it covers inside the
// source's vertices.
Result<void> check_parts(const std::vector<Mesh>& meshes, const std::vector<MeshPart>& parts) {
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const MeshPart& part = parts[p];
    if (part.mesh_index >= meshes.size())
      return fail(ErrorKind::InvalidFormat, part.mesh_index, fmt::format("mesh of part {}", p));
    const Mesh& mesh = meshes[part.mesh_index];
    const std::uint64_t faces = mesh.faces.size();
    // Testing first_face before the subtraction below keeps faces - first_face from wrapping; with
    // 10 faces, first_face 8 and face_count 3 the next test fails since 3 > 2.
    if (part.first_face > faces)
      return fail(ErrorKind::InvalidFormat, part.first_face, fmt::format("first face of part {}", p));
    if (part.face_count > faces - part.first_face)
      return fail(ErrorKind::InvalidFormat, part.face_count, fmt::format("face count of part {}", p));
    const std::uint64_t vertices = mesh.vertices.len();
    for (std::uint64_t f = part.first_face; f < part.first_face + part.face_count; ++f) {
      for (std::uint32_t corner : mesh.faces[f]) {
        if (corner >= vertices)
          return fail(ErrorKind::InvalidFormat, corner, fmt::format("face {} of mesh {}", f, part.mesh_index));
      }
    }
  }
  return {};
}

}  // namespace

// parts is taken by value because each part's material name is moved into its group.
Result<void> Model::merge_meshes_by_material(std::vector<MeshPart> parts) {
  // With no parts the meshes are left as they are rather than replaced by an empty list.
  if (parts.empty()) return {};
  // Everything is checked up front, so the loops below index faces and vertices without further
  // bounds checks.
  if (auto checked = check_parts(meshes, parts); !checked) return std::unexpected(checked.error());

  // Name groups in order of first appearance.
  std::vector<std::pair<std::string, RunsByMesh>> groups;
  std::unordered_map<std::string, std::size_t> group_by_name;
  for (MeshPart& part : parts) {
    // Groups keep the order of first appearance; within a group RunsByMesh orders source meshes by
    // index, while the runs of one mesh keep their part order.
    auto [slot, created] = group_by_name.try_emplace(part.material_name, groups.size());
    if (created) groups.emplace_back(std::move(part.material_name), RunsByMesh{});
    groups[slot->second].second[part.mesh_index].emplace_back(part.first_face, part.face_count);
  }

  // Built aside, so that a failure leaves the model as it was.
  std::vector<MergedMesh> merged;
  // Keyed by name and the three layer counts, so one material name whose meshes differ in layout
  // yields several merged meshes.
  std::map<std::tuple<std::string, std::size_t, std::size_t, std::size_t>, std::size_t> merged_by_key;
  for (const auto& [name, runs_by_mesh] : groups) {
    // The first material with an equal name wins; with none the merged mesh gets no material.
    std::optional<std::size_t> material;
    for (std::size_t m = 0; m < materials.size(); ++m) {
      if (materials[m].name == name) {
        material = m;
        break;
      }
    }
    for (const auto& [mesh_index, runs] : runs_by_mesh) {
      const Mesh& source = meshes[mesh_index];
      const VertexBuffer& layout = source.vertices;
      auto [slot, created] = merged_by_key.try_emplace(
          std::tuple{name, layout.colors, layout.uv_layers, layout.maximum_influence}, merged.size());
      if (created) {
        MergedMesh fresh;
        // Name and skinning method come from the first source mesh that creates this merged mesh.
        fresh.mesh.name = source.name;
        fresh.mesh.skinning_method = source.skinning_method;
        // An empty buffer that carries the source's layer counts, so its stride matches the bytes
        // copied in.
        fresh.mesh.vertices = VertexBuffer::with_capacity(0, layout.uv_layers, layout.maximum_influence, layout.colors);
        merged.push_back(std::move(fresh));
      }
      MergedMesh& target = merged[slot->second];
      // Set again by each contributing source, but every source under one key shares the name and
      // so the same lookup result.
      target.mesh.material = material;
      // A new merger per source mesh, since its index map is only valid for that source.
      VertexMerger merger(source, target);
      for (const auto& [first_face, face_count] : runs) {
        for (std::uint64_t f = first_face; f < first_face + face_count; ++f) {
          Face face{};
          for (std::size_t corner = 0; corner < 3; ++corner) {
            auto index = merger.merge_vertex(source.faces[f][corner]);
            // Returning here leaves meshes untouched, as merged has not been moved in yet.
            if (!index) return std::unexpected(index.error());
            face[corner] = *index;
          }
          target.mesh.faces.push_back(face);
        }
      }
    }
  }

  // The model's meshes are replaced outright: a source mesh, or faces of one, that no part names
  // is not carried over.
  std::vector<Mesh> result;
  result.reserve(merged.size());
  for (MergedMesh& entry : merged) {
    // Shapes go in the order they were first created.
    entry.mesh.blend_shapes = std::move(entry.shapes);
    result.push_back(std::move(entry.mesh));
  }
  meshes = std::move(result);
  return {};
}

}  // namespace vantor::model
