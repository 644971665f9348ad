/*
 * Writes a MEL script that skins each mesh of the scene to its bones. For each mesh,
 * write_bind_function lists the bones its influences name and selects the transform and those
 * bones. It then creates a skin cluster and, when two or more bones are listed, writes a matrix of
 * per-vertex weights that is copied into the cluster. A bone-to-column table is shared across all
 * meshes and cleared after each one. The fixed tail then defines a procedure that strips
 * namespaces, calls it, and runs each mesh's procedure.
 */
#include "vantor/model/model_file_type_maya_bind_script.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "text_output.h"
#include "vantor/model/model_export_helpers.h"
#include "vantor/model/model_file_type_maya.h"

namespace vantor::model {

namespace {

using detail::TextOut;

constexpr std::string_view TAIL =
    "global proc NamespacePurge()\n"
    "{\n"
    "\tstring $allNodes[] = `ls`;\n"
    "\tfor($node in $allNodes) {\n"
    "\t\tstring $buffer[];\n"
    "\t\ttokenize $node \":\" $buffer;\n"
    "\t\tstring $newName = $buffer[size($buffer)-1];\n"
    "\t\tcatchQuiet(`rename $node $newName`);\n"
    "\t}\n"
    "}\n"
    "\n"
    "print(\"Currently binding the current model, please wait...\\n\");\n"
    "NamespacePurge();\n"
    "RunAdvancedScript();\n"
    "print(\"The model has been binded.\\n\");\n";

// Marks a bone not yet given a column in the current mesh's weight matrix.
constexpr std::int32_t NOT_LISTED = -1;

// Writes one skinning procedure; false once a write failed.
bool write_bind_function(TextOut& out, const Model& model, const Mesh& mesh, const std::string& transform,
                         std::vector<std::int32_t>& position_of_bone) {
  const VertexBuffer& vertices = mesh.vertices;
  const std::size_t count = vertices.len();
  const std::size_t influences = vertices.maximum_influence;

  // The bones the influences name, in first-seen order (empty slots count too).
  std::vector<std::uint16_t> listed;
  // A bone gets its column the first time any influence slot names it, weight-0 slots included.
  // For example, influences naming bones 7, 4, 7 give bone 7 column 0 and bone 4 column 1.
  for (std::size_t v = 0; v < count; ++v) {
    const Vertex vertex = vertices.vertex(v);
    for (std::size_t j = 0; j < influences; ++j) {
      const std::uint16_t bone = vertex.weight(j).bone;
      if (position_of_bone[bone] == NOT_LISTED) {
        position_of_bone[bone] = static_cast<std::int32_t>(listed.size());
        listed.push_back(bone);
      }
    }
  }

  out << "global proc " << transform << "_BindFunc()\n{\n\tselect -r " << transform << ";\n";
  for (std::uint16_t bone : listed) {
    // A bone past the list (a model that skipped validation) keeps its default name.
    const auto& bones = model.skeleton.bones;
    const bool named = bone < bones.size() && bones[bone].name;
    out << "\tselect -add " << (named ? sanitize_node_name(*bones[bone].name) : default_bone_name(bone)) << ";\n";
  }
  out << "\tnewSkinCluster \"-toSelectedBones -mi ";
  out.num(influences) << " -omi true -dr 5.0 -rui false\";\n";
  out << "\tstring $clu = findRelatedSkinCluster(\"" << transform << "\");\n";

  const std::size_t listed_count = listed.size();
  // With fewer than two listed bones, no weight matrix or setAttr loop is written; the procedure
  // only selects the bones and creates the cluster.
  if (listed_count >= 2) {
    out << "\tmatrix $WM[";
    out.num(count) << "][";
    out.num(listed_count) << "] = <<";
    std::vector<float> row(listed_count);
    for (std::size_t v = 0; v < count; ++v) {
      if (v > 0) out << ';';
      std::fill(row.begin(), row.end(), 0.0f);
      const Vertex vertex = vertices.vertex(v);
      for (std::size_t j = 0; j < influences; ++j) {
        const VertexWeight w = vertex.weight(j);
        // Weights of repeated bones in one vertex are summed into that bone's column. For example,
        // (bone 4, 0.5), (bone 4, 0.25) and (bone 7, 0.25) with bone 4 at column 0 give the row
        // {0.75, 0.25}.
        row[static_cast<std::size_t>(position_of_bone[w.bone])] += w.value;
      }
      for (std::size_t p = 0; p < listed_count; ++p) {
        if (p > 0) out << ',';
        // Most entries are a plain zero.
        if (std::bit_cast<std::uint32_t>(row[p]) == 0) {
          // Only the all-zero bit pattern, +0.0, takes this short path; -0.0 goes through
          // shortest.
          out << '0';
        } else {
          out.shortest(row[p]);
        }
      }
      if (!out.ok()) return false;
    }
    out << ">>;\n\tfor ($i = 0; $i < ";
    out.num(count) << "; $i++) { setAttr($clu + \".weightList[\" + $i + \"].weights[" << format_index(listed_count)
                   << "]\")";
    for (std::size_t p = 0; p < listed_count; ++p) {
      out << " $WM[$i][";
      out.num(p) << ']';
    }
    out << "; }\n";
  }
  out << "}\n\n";
  // The table is cleared entry by entry for the listed bones only, so the next mesh starts from an
  // all-NOT_LISTED table without refilling all 65536 entries.
  for (std::uint16_t bone : listed) position_of_bone[bone] = NOT_LISTED;
  return out.ok();
}

}  // namespace

std::filesystem::path maya_bind_script_path(const std::filesystem::path& base, std::string_view model_name) {
  std::filesystem::path path = base;
  // The directory of base is kept and only its last component is replaced. For example, base
  // "out/hero" with name "hero" gives "out/hero_BIND.mel".
  path.replace_filename(std::string(model_name) + "_BIND.mel");
  return path;
}

Result<void> write_maya_bind_script(const Model& model, BufferedFileWriter& file, std::uint32_t model_hash) {
  TextOut out(file);
  out << MEL_BIND_SCRIPT_BANNER;
  // There is one entry per possible 16-bit bone index, so any bone value read from an influence
  // indexes inside the table.
  std::vector<std::int32_t> position_of_bone(std::size_t{1} << 16, NOT_LISTED);
  std::vector<std::string> transforms;
  transforms.reserve(model.meshes.size());
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    transforms.push_back(maya_mesh_transform_name(model_hash, i));
    if (!write_bind_function(out, model, model.meshes[i], transforms.back(), position_of_bone)) return out.finish();
  }
  out << "global proc RunAdvancedScript()\n{\n";
  // Each mesh's procedure runs inside catch, so a failure on one mesh does not stop the binding of
  // the meshes after it.
  for (const std::string& transform : transforms) out << "\tcatch(" << transform << "_BindFunc());\n";
  out << "}\n\n" << TAIL;
  return out.finish();
}

}  // namespace vantor::model
