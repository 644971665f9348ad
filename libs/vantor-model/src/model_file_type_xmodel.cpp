/*
 * Writes a model as xmodel_export text, version 6. The sections are: bones with parent and name;
 * each bone's world offset, local scale and world rotation rows; one vertex list over all meshes;
 * faces; objects; and materials. All vertices share one numbering, so the pass that counts
 * vertices also records where each mesh starts, and faces add that start to their mesh-local
 * indices. Meshes without a usable material point at an extra default material. That material is
 * written after the model's own materials, and only when some mesh needs it.
 */
#include "vantor/model/model_file_type_xmodel.h"

#include <string>
#include <vector>

#include "text_output.h"
#include "vantor/core/path.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {

namespace {

using detail::TextOut;

// The same fixed Phong settings follow every material line, including the default one.
constexpr std::string_view PHONG_BLOCK =
    "COLOR 0.000000 0.000000 0.000000 1.000000\n"
    "TRANSPARENCY 0.000000 0.000000 0.000000 1.000000\n"
    "AMBIENTCOLOR 1.000000 1.000000 1.000000 1.000000\n"
    "INCANDESCENCE 0.000000 0.000000 0.000000 1.000000\n"
    "COEFFS 0.800000 0.000000\n"
    "GLOW 0.000000 0\n"
    "REFRACTIVE 6 1.000000\n"
    "SPECULARCOLOR 0.500000 0.500000 0.500000 1.000000\n"
    "REFLECTIVECOLOR 0.000000 0.000000 0.000000 1.000000\n"
    "REFLECTIVE 1 0.500000\n"
    "BLINN -1.000000 -1.000000\n"
    "PHONG 20.000000\n";

// Texture names longer than this leave a material without a texture.
constexpr std::size_t MAX_TEXTURE_NAME = 121;

void write_comma_line(TextOut& out, std::string_view keyword, float a, float b, float c) {
  out << keyword;
  out.f6(a) << ", ";
  out.f6(b) << ", ";
  out.f6(c).endl();
}

}  // namespace

Result<void> write_xmodel(const Model& model, BufferedFileWriter& file) {
  TextOut out(file);
  const auto& bones = model.skeleton.bones;
  out << XMODEL_EXPORT_BANNER << "MODEL\nVERSION 6\nNUMBONES ";
  out.num(bones.size()).endl();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    out << "BONE ";
    out.num(i) << ' ';
    out.num(bones[i].parent) << " \"";
    out << (bones[i].name ? sanitize_identifier(*bones[i].name) : default_bone_name(i)) << "\"\n";
  }
  out << '\n';
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& bone = bones[i];
    out << "BONE ";
    out.num(i).endl();
    write_comma_line(out, "OFFSET ", bone.world_position.x, bone.world_position.y, bone.world_position.z);
    write_comma_line(out, "SCALE ", bone.local_scale.x, bone.local_scale.y, bone.local_scale.z);
    // The X, Y and Z lines take the matrix entries (0,0), (1,0), (2,0), then those with second
    // index 1, then those with second index 2.
    const Matrix4 r = quaternion_to_matrix(bone.world_rotation);
    write_comma_line(out, "X ", r.at(0, 0), r.at(1, 0), r.at(2, 0));
    write_comma_line(out, "Y ", r.at(0, 1), r.at(1, 1), r.at(2, 1));
    write_comma_line(out, "Z ", r.at(0, 2), r.at(1, 2), r.at(2, 2));
    out << '\n';
  }
  if (!out.ok()) return out.finish();

  // Global vertex numbers: mesh i starts at base[i].
  std::vector<std::uint64_t> base(model.meshes.size());
  // Counted in 64 bits before any vertex is written, because the NUMVERTS and NUMFACES lines come
  // before the lists they count.
  std::uint64_t total_vertices = 0;
  std::uint64_t total_faces = 0;
  bool default_material = false;
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    // With meshes of 10 and 20 vertices, base is {0, 10}, so vertex 5 of the second mesh is
    // written as 15.
    base[i] = total_vertices;
    total_vertices += model.meshes[i].vertices.len();
    total_faces += model.meshes[i].faces.size();
    default_material = default_material || detail::mesh_material(model, model.meshes[i]) == nullptr;
  }
  // At 65536 or more vertices in total, every vertex line takes the 32-bit form; at 65535 the
  // plain VERT form stays.
  const bool wide = total_vertices >= 0x10000;
  const std::string_view vert = wide ? "VERT32 " : "VERT ";

  out << std::string_view(wide ? "NUMVERTS32 " : "NUMVERTS ");
  out.num(total_vertices).endl();
  detail::FoldedWeights weights;
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const VertexBuffer& vertices = model.meshes[i].vertices;
    const std::size_t count = vertices.len();
    for (std::size_t v = 0; v < count; ++v) {
      const Vertex vertex = vertices.vertex(v);
      out << vert;
      out.num(base[i] + v).endl();
      const Vector3 p = vertex.position();
      write_comma_line(out, "OFFSET ", p.x, p.y, p.z);
      weights.fold(vertex, vertices.maximum_influence);
      out << "BONES ";
      out.num(weights.size()).endl();
      weights.for_each([&](std::uint16_t bone, float value) {
        out << "BONE ";
        out.num(bone) << ' ';
        out.f6(value).endl();
      });
      if (!out.ok()) return out.finish();
    }
  }

  out << "NUMFACES ";
  out.num(total_faces).endl();
  // Example: with three materials, a mesh without a usable one uses index 3, the default material
  // written last.
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    const VertexBuffer& vertices = mesh.vertices;
    // A mesh without a material, or whose index names none, uses the default material, whose
    // index is the material count.
    const std::uint64_t material =
        detail::mesh_material(model, mesh) ? *mesh.material : std::uint64_t{model.materials.size()};
    // Mesh numbers from 256 on use the TRI16 form. The rest of the line is mesh index, material
    // index and two zeros, built once and repeated for each face.
    std::string tri_line = i >= 256 ? "TRI16 " : "TRI ";
    tri_line += std::to_string(i) + ' ' + std::to_string(material) + " 0 0\n";
    for (const Face& face : mesh.faces) {
      out << tri_line;
      // Corners go out in the order 2, 0, 1.
      for (std::uint32_t index : {face[2], face[0], face[1]}) {
        const Vertex vertex = vertices.vertex(index);
        out << vert;
        out.num(base[i] + index).endl();
        const Vector3 n = vertex.normal();
        out << "NORMAL ";
        out.f6(n.x) << ' ';
        out.f6(n.y) << ' ';
        out.f6(n.z).endl();
        out << "COLOR ";
        if (vertices.colors > 0) {
          // The packed colour is read low byte first. A low byte of 128 gives 128 / 255, written
          // as 0.501961, as the first component; the top byte becomes the fourth.
          const std::uint32_t colour = vertex.color(0);
          out.f6(static_cast<float>(colour & 0xFFu) / 255.0f) << ' ';
          out.f6(static_cast<float>((colour >> 8) & 0xFFu) / 255.0f) << ' ';
          out.f6(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f) << ' ';
          out.f6(static_cast<float>(colour >> 24) / 255.0f).endl();
        } else {
          out << "1.000000 1.000000 1.000000 1.000000\n";
        }
        // Without UV layers, one layer of (0, 0) is written. Otherwise every layer follows the
        // count, with V as stored and not flipped.
        if (vertices.uv_layers == 0) {
          out << "UV 1 0.000000 0.000000\n";
        } else {
          out << "UV ";
          out.num(vertices.uv_layers);
          for (std::size_t j = 0; j < vertices.uv_layers; ++j) {
            const Vector2 uv = vertex.uv(j);
            out << ' ';
            out.f6(uv.x) << ' ';
            out.f6(uv.y);
          }
          out.endl();
        }
      }
      if (!out.ok()) return out.finish();
    }
  }

  out << "NUMOBJECTS ";
  out.num(model.meshes.size()).endl();
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    out << "OBJECT ";
    out.num(i) << " \"" << (mesh.name ? sanitize_identifier(*mesh.name) : default_mesh_name(i)) << "\"\n";
  }

  out << "NUMMATERIALS ";
  // This is one more than the material count when any mesh needs the default material.
  out.num(model.materials.size() + (default_material ? 1 : 0)).endl();
  for (std::size_t i = 0; i < model.materials.size(); ++i) {
    const Material& material = model.materials[i];
    const MaterialTextureRef* texture = detail::colour_texture(material);
    out << "MATERIAL ";
    out.num(i) << " \"" << sanitize_identifier(material.name) << "\" \"Phong\" \"";
    // A missing colour texture, or one whose name is longer than the limit, leaves the quoted
    // texture field empty.
    if (texture && texture->file_name.size() <= MAX_TEXTURE_NAME) out << "color:" << texture->file_name;
    out << "\"\n" << PHONG_BLOCK;
    if (!out.ok()) return out.finish();
  }
  if (default_material) {
    out << "MATERIAL ";
    out.num(model.materials.size()) << " \"" << DEFAULT_MATERIAL_NAME << "\" \"Phong\" \"\"\n" << PHONG_BLOCK;
  }
  return out.finish();
}

Result<void> save_model_xmodel(const std::filesystem::path& base, const Model& model) {
  if (auto valid = validate_model(model); !valid) return valid;
  auto file = BufferedFileWriter::create(with_extension(base, "xmodel_export"));
  if (!file) return std::unexpected(file.error());
  return write_xmodel(model, *file);
}

}  // namespace vantor::model
