/*
 * Writes a model as a Wavefront OBJ file and a companion MTL file. write_obj_text gives every face
 * corner its own v, vt and vn line, so no data is shared between faces. It then groups faces per
 * mesh with usemtl lines, using the same material names that write_mtl_text writes. save_model_obj
 * validates the model and creates both files from one base path. It passes the path's stem so that
 * the OBJ's mtllib line names the MTL file written beside it.
 */
#include "vantor/model/model_file_type_obj.h"

#include <array>
#include <string>

#include "text_output.h"
#include "vantor/core/path.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model {

namespace {

using detail::TextOut;

// The MTL keyword of each usage up to Unknown; Count has none.
constexpr std::array<std::string_view, 14> MTL_KEYWORDS = {
    "map_Kd", "map_Kd", "map_Ks", "norm",    "map_Ke", "emask",  "estrength",
    "map_Pr", "map_Pr", "map_RMA", "aniso", "detail", "map_Pm", "map_Unk",
};

void write_vector_line(TextOut& out, std::string_view keyword, Vector3 v) {
  out << keyword;
  out.f6(v.x) << ' ';
  out.f6(v.y) << ' ';
  out.f6(v.z).endl();
}

// Each attribute pass walks meshes and faces in the same order, so the n-th v, vt and vn lines all
// belong to the n-th corner written.
Result<void> write_obj_text(const Model& model, TextOut& out, std::string_view stem) {
  out << OBJ_BANNER << "mtllib " << stem << ".mtl\n\n";

  for (const Mesh& mesh : model.meshes) {
    for (const Face& face : mesh.faces) {
      for (std::uint32_t index : face) write_vector_line(out, "v ", mesh.vertices.vertex(index).position());
      if (!out.ok()) return out.finish();
    }
  }
  for (const Mesh& mesh : model.meshes) {
    if (mesh.vertices.uv_layers == 0) continue;
    for (const Face& face : mesh.faces) {
      for (std::uint32_t index : face) {
        const Vector2 uv = mesh.vertices.vertex(index).uv(0);
        out << "vt ";
        out.f6(uv.x) << ' ';
        // The V coordinate is flipped to 1 - v, so a UV of (0.25, 0.1) is written as 0.250000
        // 0.900000.
        out.f6(1.0f - uv.y).endl();
      }
      if (!out.ok()) return out.finish();
    }
  }
  for (const Mesh& mesh : model.meshes) {
    for (const Face& face : mesh.faces) {
      for (std::uint32_t index : face) write_vector_line(out, "vn ", mesh.vertices.vertex(index).normal());
      if (!out.ok()) return out.finish();
    }
  }

  // Corner numbers of v and vn lines; texture-coordinate lines have their own count, since
  // meshes without UV layers write none.
  std::uint64_t corner = 1;
  std::uint64_t uv_corner = 1;
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    out << "g " << (mesh.name ? sanitize_identifier(*mesh.name) : default_mesh_name(i)) << '\n';
    const Material* material = detail::mesh_material(model, mesh);
    out << "usemtl " << (material ? sanitize_identifier(material->name) : std::string(DEFAULT_MATERIAL_NAME));
    out.endl();
    const bool has_uv = mesh.vertices.uv_layers > 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      out << 'f';
      // Corners go out last to first, which reverses the winding: the first face of a first mesh
      // with UVs is written as f 3/3/3 2/2/2 1/1/1. Without UVs the middle field stays empty, as
      // in 3//3.
      for (std::uint64_t c = 3; c-- > 0;) {
        out << ' ';
        out.num(corner + c) << '/';
        if (has_uv) out.num(uv_corner + c);
        out << '/';
        out.num(corner + c);
      }
      out.endl();
      corner += 3;
      if (has_uv) uv_corner += 3;
      if (!out.ok()) return out.finish();
    }
  }
  return out.finish();
}

Result<void> write_mtl_text(const Model& model, TextOut& out) {
  for (const Material& material : model.materials) {
    out << "newmtl " << sanitize_identifier(material.name) << '\n';
    out << "illium 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nKs 0.50 0.50 0.50\n";
    std::array<bool, MTL_KEYWORDS.size()> written{};
    for (const MaterialTextureRef& texture : material.textures) {
      // A reference with no alternate name and a zero asset id writes no line.
      if (texture.alternate_name.empty() && texture.asset_id == 0) continue;
      const auto usage = static_cast<std::uint32_t>(texture.usage);
      if (usage >= MTL_KEYWORDS.size()) continue;
      const std::string_view keyword = MTL_KEYWORDS[usage];
      // The first reference per keyword wins (Albedo before Diffuse, Gloss before Roughness).
      bool seen = false;
      // Usages 0 and 1 share map_Kd, and 7 and 8 share map_Pr, so the check scans every usage with
      // the same keyword rather than only this usage's own flag.
      for (std::size_t k = 0; k < MTL_KEYWORDS.size(); ++k) seen = seen || (written[k] && MTL_KEYWORDS[k] == keyword);
      if (seen) continue;
      written[usage] = true;
      out << keyword << ' ' << texture.file_name;
      out.endl();
    }
    if (!out.ok()) return out.finish();
  }
  return out.finish();
}

}  // namespace

Result<void> write_obj(const Model& model, BufferedFileWriter& obj, BufferedFileWriter& mtl, std::string_view stem) {
  {
    // The braces end the OBJ writer before the MTL writer is made. If the OBJ text fails, the MTL
    // file is left with nothing written to it.
    TextOut out(obj);
    if (auto written = write_obj_text(model, out, stem); !written) return written;
  }
  TextOut out(mtl);
  return write_mtl_text(model, out);
}

Result<void> save_model_obj(const std::filesystem::path& base, const Model& model) {
  if (auto valid = validate_model(model); !valid) return valid;
  auto obj = BufferedFileWriter::create(with_extension(base, "obj"));
  if (!obj) return std::unexpected(obj.error());
  auto mtl = BufferedFileWriter::create(with_extension(base, "mtl"));
  if (!mtl) return std::unexpected(mtl.error());
  return write_obj(model, *obj, *mtl, detail::path_stem_text(base));
}

}  // namespace vantor::model
