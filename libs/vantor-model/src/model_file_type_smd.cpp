/*
 * Writes a model as SMD text. It has a nodes block (bone index, quoted name, parent), a skeleton
 * block with one frame at time 0 holding each bone's local position and XYZ Euler rotation, and
 * one triangles block per mesh. smd_bone_name trims white space and replaces characters that would
 * break a quoted name. A shared FoldedWeights turns each corner's influences into per-bone links.
 */
#include "vantor/model/model_file_type_smd.h"

#include "text_output.h"
#include "vantor/core/unicode.h"
#include "vantor/core/path.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {

namespace {

using detail::TextOut;

}  // namespace

std::string smd_bone_name(std::string_view name) {
  std::string out(trim_unicode_white_space(name));
  for (char& c : out) {
    switch (c) {
      // Each listed character becomes '_', so a name such as a/b:c is written as a_b_c.
      case '\n': case '\r': case '"': case '*': case '/': case ':':
      case '<': case '>': case '?': case '\\': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

Result<void> write_smd(const Model& model, BufferedFileWriter& file) {
  TextOut out(file);
  const auto& bones = model.skeleton.bones;
  out << SMD_BANNER;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    out.num(i) << " \"" << (bones[i].name ? smd_bone_name(*bones[i].name) : default_bone_name(i)) << "\" ";
    out.num(bones[i].parent).endl();
  }
  out << "end\nskeleton\ntime 0\n";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Vector3 p = bones[i].local_position;
    const Vector3 r = rotation_to_euler_xyz(bones[i].local_rotation);
    out.num(i);
    for (float v : {p.x, p.y, p.z, r.x, r.y, r.z}) {
      out << ' ';
      out.f6(v);
    }
    out.endl();
  }
  out << "end\n";
  if (!out.ok()) return out.finish();

  detail::FoldedWeights weights;
  for (const Mesh& mesh : model.meshes) {
    out << "triangles\n";
    const Material* material = detail::mesh_material(model, mesh);
    // Built once per mesh, since every triangle repeats the material name on its own line.
    const std::string material_line =
        (material ? sanitize_identifier(material->name) : std::string(DEFAULT_MATERIAL_NAME)) + "\n";
    const VertexBuffer& vertices = mesh.vertices;
    const bool has_uv = vertices.uv_layers > 0;
    for (const Face& face : mesh.faces) {
      out << material_line;
      // Corners go out as 2, 1, 0, reversing the winding as the OBJ writer does.
      for (std::size_t c = 3; c-- > 0;) {
        const Vertex vertex = vertices.vertex(face[c]);
        const Vector3 p = vertex.position();
        const Vector3 n = vertex.normal();
        // Without UV layers the corner gets (0, 0), which the V flip below writes as 0 1.
        const Vector2 uv = has_uv ? vertex.uv(0) : Vector2{0.0f, 0.0f};
        // The leading 0 fills the corner's parent-bone field; the influences follow as a link
        // count and bone and weight pairs.
        out << '0';
        for (float v : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, 1.0f - uv.y}) {
          out << ' ';
          out.f6(v);
        }
        // fold resets what the previous corner left behind, so one FoldedWeights serves every
        // corner of every mesh.
        weights.fold(vertex, vertices.maximum_influence);
        out << ' ';
        out.num(weights.size());
        weights.for_each([&](std::uint16_t bone, float value) {
          out << ' ';
          out.num(bone) << ' ';
          out.f6(value);
        });
        out.endl();
      }
      if (!out.ok()) return out.finish();
    }
    out << "end\n";
  }
  return out.finish();
}

Result<void> save_model_smd(const std::filesystem::path& base, const Model& model) {
  if (auto valid = validate_model(model); !valid) return valid;
  auto file = BufferedFileWriter::create(with_extension(base, "smd"));
  if (!file) return std::unexpected(file.error());
  return write_smd(model, *file);
}

}  // namespace vantor::model
