/*
 * Writes a model as XNALara-style ASCII mesh text: bones with name, parent and world position,
 * then for each mesh its name, its UV layer count, one texture per layer, vertex records and
 * faces. Vertex indices stay local to each mesh. select_xna_weights cuts a vertex's influences to
 * the four largest and normalises them, filling the four bone and weight pairs that each vertex
 * record holds.
 */
#include "vantor/model/model_file_type_xna.h"

#include <utility>

#include "text_output.h"
#include "vantor/core/path.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {

namespace {

using detail::TextOut;

void write_vector_line(TextOut& out, Vector3 v) {
  out.f6(v.x) << ' ';
  out.f6(v.y) << ' ';
  out.f6(v.z).endl();
}

}  // namespace

XnaWeights select_xna_weights(const Vertex& vertex, std::size_t influences) {
  XnaWeights kept;
  // Each influence runs down the four slots; when it beats a slot, it takes that slot and carries
  // the displaced entry further down. With 0.6, 0.3, 0.1, 0.05 kept, an incoming 0.4 gives 0.6,
  // 0.4, 0.3, 0.1 and 0.05 falls off. Ties leave the earlier influence in place.
  for (std::size_t j = 0; j < influences; ++j) {
    const VertexWeight w = vertex.weight(j);
    std::uint16_t bone = w.bone;
    float weight = w.value;
    for (std::size_t k = 0; k < 4; ++k) {
      if (weight > kept.weights[k]) {
        std::swap(bone, kept.bones[k]);
        std::swap(weight, kept.weights[k]);
      }
    }
  }
  const float sum = (((kept.weights[0] + 0.0f) + kept.weights[1]) + kept.weights[2]) + kept.weights[3];
  // A sum at or below this threshold leaves the weights as they are instead of dividing by almost
  // nothing. Otherwise 0.5 and 0.3 become 0.625 and 0.375.
  if (sum > 1.1920929e-7f) {
    for (float& w : kept.weights) w /= sum;
  }
  return kept;
}

Result<void> write_xna(const Model& model, BufferedFileWriter& file) {
  TextOut out(file);
  const auto& bones = model.skeleton.bones;
  out.num(bones.size()).endl();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    out << (bones[i].name ? sanitize_obj_name(*bones[i].name) : default_bone_name(i)) << '\n';
    out.num(bones[i].parent).endl();
    write_vector_line(out, bones[i].world_position);
  }
  // XNALara reads the bone lines of a vertex only when the file declares bones.
  const bool write_weights = !bones.empty();

  out.num(model.meshes.size()).endl();
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    const VertexBuffer& vertices = mesh.vertices;
    const std::size_t uv_layers = vertices.uv_layers;
    out << (mesh.name ? sanitize_obj_name(*mesh.name) : default_mesh_name(i)) << '\n';
    // The UV layer count is written on two lines in a row.
    out.num(uv_layers).endl();
    out.num(uv_layers).endl();
    const Material* material = detail::mesh_material(model, mesh);
    const MaterialTextureRef* texture = material ? detail::colour_texture(*material) : nullptr;
    // Every layer names the same texture: the material's colour texture, or else the default
    // material name.
    const std::string_view texture_name = texture ? std::string_view(texture->file_name) : DEFAULT_MATERIAL_NAME;
    for (std::size_t j = 0; j < uv_layers; ++j) {
      out << texture_name << '\n';
      out.num(j).endl();
    }
    const std::size_t count = vertices.len();
    out.num(count).endl();
    for (std::size_t v = 0; v < count; ++v) {
      const Vertex vertex = vertices.vertex(v);
      write_vector_line(out, vertex.position());
      write_vector_line(out, vertex.normal());
      if (vertices.colors > 0) {
        const std::uint32_t colour = vertex.color(0);
        // Channels are written as whole bytes from 0 to 255, low byte first; a buffer without
        // colours gives opaque white.
        out.num(colour & 0xFFu) << ' ';
        out.num((colour >> 8) & 0xFFu) << ' ';
        out.num((colour >> 16) & 0xFFu) << ' ';
        out.num(colour >> 24).endl();
      } else {
        out << "255 255 255 255\n";
      }
      for (std::size_t j = 0; j < uv_layers; ++j) {
        const Vector2 uv = vertex.uv(j);
        out.f6(uv.x) << ' ';
        out.f6(uv.y).endl();
      }
      if (write_weights) {
        const XnaWeights kept = select_xna_weights(vertex, vertices.maximum_influence);
        out.num(kept.bones[0]) << ' ';
        out.num(kept.bones[1]) << ' ';
        out.num(kept.bones[2]) << ' ';
        out.num(kept.bones[3]).endl();
        out.f6(kept.weights[0]) << ' ';
        out.f6(kept.weights[1]) << ' ';
        out.f6(kept.weights[2]) << ' ';
        out.f6(kept.weights[3]).endl();
      }
      if (!out.ok()) return out.finish();
    }
    out.num(mesh.faces.size()).endl();
    for (const Face& face : mesh.faces) {
      // Faces keep their stored corner order, unlike the OBJ, SMD and xmodel writers.
      out.num(face[0]) << ' ';
      out.num(face[1]) << ' ';
      out.num(face[2]).endl();
      if (!out.ok()) return out.finish();
    }
  }
  return out.finish();
}

Result<void> save_model_xna(const std::filesystem::path& base, const Model& model) {
  if (auto valid = validate_model(model); !valid) return valid;
  auto file = BufferedFileWriter::create(with_extension(base, "mesh.ascii"));
  if (!file) return std::unexpected(file.error());
  return write_xna(model, *file);
}

}  // namespace vantor::model
