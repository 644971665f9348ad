/*
 * Writes a skinned or static model as a .ma text scene. write_maya_scene emits a fixed preamble of
 * cameras, layers and light links, then one transform and mesh node per mesh, with its UVs, colour
 * sets, positions, edges, normals and faces. After that come the material nodes, the links that
 * tie them to the light linker, the shading groups and the meshes, and finally one joint per bone.
 * save_model_maya validates the model, writes the scene, and, when there are bones, writes a MEL
 * bind script. The name hash links the two files: the bind script finds each mesh's transform by
 * the same hashed name.
 */
#include "vantor/model/model_file_type_maya.h"

#include <array>
#include <string>

#include <fmt/format.h>

#include "text_output.h"
#include "vantor/core/hash.h"
#include "vantor/core/path.h"
#include "vantor/model/model_export_helpers.h"
#include "vantor/model/model_file_type_maya_bind_script.h"

namespace vantor::model {

namespace {

using detail::TextOut;

// The default cameras, layers, render globals and light links of every scene (104 lines).
constexpr std::string_view PREAMBLE =
    "requires maya \"8.5\";\n"
    "currentUnit -l centimeter -a degree -t film;\n"
    "fileInfo \"application\" \"maya\";\n"
    "fileInfo \"product\" \"Maya Unlimited 8.5\";\n"
    "fileInfo \"version\" \"8.5\";\n"
    "fileInfo \"cutIdentifier\" \"200612162224-692032\";\n"
    "createNode transform -s -n \"persp\";\n"
    "\tsetAttr \".v\" no;\n"
    "\tsetAttr \".t\" -type \"double3\" 48.186233840145825 37.816674066853686 41.0540421364379;\n"
    "\tsetAttr \".r\" -type \"double3\" -29.738352729603015 49.400000000000432 0;\n"
    "createNode camera -s -n \"perspShape\" -p \"persp\";\n"
    "\tsetAttr -k off \".v\" no;\n"
    "\tsetAttr \".fl\" 34.999999999999993;\n"
    "\tsetAttr \".coi\" 73.724849603665149;\n"
    "\tsetAttr \".imn\" -type \"string\" \"persp\";\n"
    "\tsetAttr \".fcp\" 10000;\n"
    "\tsetAttr \".den\" -type \"string\" \"persp_depth\";\n"
    "\tsetAttr \".man\" -type \"string\" \"persp_mask\";\n"
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -p %camera\";\n"
    "createNode transform -s -n \"top\";\n"
    "\tsetAttr \".v\" no;\n"
    "\tsetAttr \".t\" -type \"double3\" 0 100.1 0;\n"
    "\tsetAttr \".r\" -type \"double3\" -89.999999999999986 0 0;\n"
    "createNode camera -s -n \"topShape\" -p \"top\";\n"
    "\tsetAttr -k off \".v\" no;\n"
    "\tsetAttr \".rnd\" no;\n"
    "\tsetAttr \".coi\" 100.1;\n"
    "\tsetAttr \".ow\" 30;\n"
    "\tsetAttr \".imn\" -type \"string\" \"top\";\n"
    "\tsetAttr \".den\" -type \"string\" \"top_depth\";\n"
    "\tsetAttr \".man\" -type \"string\" \"top_mask\";\n"
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -t %camera\";\n"
    "\tsetAttr \".o\" yes;\n"
    "createNode transform -s -n \"front\";\n"
    "\tsetAttr \".v\" no;\n"
    "\tsetAttr \".t\" -type \"double3\" 0 0 100.1;\n"
    "createNode camera -s -n \"frontShape\" -p \"front\";\n"
    "\tsetAttr -k off \".v\" no;\n"
    "\tsetAttr \".rnd\" no;\n"
    "\tsetAttr \".coi\" 100.1;\n"
    "\tsetAttr \".ow\" 30;\n"
    "\tsetAttr \".imn\" -type \"string\" \"front\";\n"
    "\tsetAttr \".den\" -type \"string\" \"front_depth\";\n"
    "\tsetAttr \".man\" -type \"string\" \"front_mask\";\n"
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -f %camera\";\n"
    "\tsetAttr \".o\" yes;\n"
    "createNode transform -s -n \"side\";\n"
    "\tsetAttr \".v\" no;\n"
    "\tsetAttr \".t\" -type \"double3\" 100.1 0 0;\n"
    "\tsetAttr \".r\" -type \"double3\" 0 89.999999999999986 0;\n"
    "createNode camera -s -n \"sideShape\" -p \"side\";\n"
    "\tsetAttr -k off \".v\" no;\n"
    "\tsetAttr \".rnd\" no;\n"
    "\tsetAttr \".coi\" 100.1;\n"
    "\tsetAttr \".ow\" 30;\n"
    "\tsetAttr \".imn\" -type \"string\" \"side\";\n"
    "\tsetAttr \".den\" -type \"string\" \"side_depth\";\n"
    "\tsetAttr \".man\" -type \"string\" \"side_mask\";\n"
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -s %camera\";\n"
    "\tsetAttr \".o\" yes;\n"
    "createNode lightLinker -n \"lightLinker1\";\n"
    "\tsetAttr -s 9 \".lnk\";\n"
    "\tsetAttr -s 9 \".slnk\";\n"
    "createNode displayLayerManager -n \"layerManager\";\n"
    "createNode displayLayer -n \"defaultLayer\";\n"
    "createNode renderLayerManager -n \"renderLayerManager\";\n"
    "createNode renderLayer -n \"defaultRenderLayer\";\n"
    "\tsetAttr \".g\" yes;\n"
    "createNode script -n \"sceneConfigurationScriptNode\";\n"
    "\tsetAttr \".b\" -type \"string\" \"playbackOptions -min 1 -max 24 -ast 1 -aet 48 \";\n"
    "\tsetAttr \".st\" 6;\n"
    "select -ne :time1;\n"
    "\tsetAttr \".o\" 1;\n"
    "select -ne :renderPartition;\n"
    "\tsetAttr -s 2 \".st\";\n"
    "select -ne :renderGlobalsList1;\n"
    "select -ne :defaultShaderList1;\n"
    "\tsetAttr -s 2 \".s\";\n"
    "select -ne :postProcessList1;\n"
    "\tsetAttr -s 2 \".p\";\n"
    "select -ne :lightList1;\n"
    "select -ne :initialShadingGroup;\n"
    "\tsetAttr \".ro\" yes;\n"
    "select -ne :initialParticleSE;\n"
    "\tsetAttr \".ro\" yes;\n"
    "select -ne :hardwareRenderGlobals;\n"
    "\tsetAttr \".ctrs\" 256;\n"
    "\tsetAttr \".btrs\" 512;\n"
    "select -ne :defaultHardwareRenderGlobals;\n"
    "\tsetAttr \".fn\" -type \"string\" \"im\";\n"
    "\tsetAttr \".res\" -type \"string\" \"ntsc_4d 646 485 1.333\";\n"
    "select -ne :ikSystem;\n"
    "\tsetAttr -s 4 \".sol\";\n"
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[0].llnk\";\n"
    "connectAttr \":initialShadingGroup.msg\" \"lightLinker1.lnk[0].olnk\";\n"
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[1].llnk\";\n"
    "connectAttr \":initialParticleSE.msg\" \"lightLinker1.lnk[1].olnk\";\n"
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[0].sllk\";\n"
    "connectAttr \":initialShadingGroup.msg\" \"lightLinker1.slnk[0].solk\";\n"
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[1].sllk\";\n"
    "connectAttr \":initialParticleSE.msg\" \"lightLinker1.slnk[1].solk\";\n"
    "connectAttr \"layerManager.dli[0]\" \"defaultLayer.id\";\n"
    "connectAttr \"renderLayerManager.rlmi[0]\" \"defaultRenderLayer.rlid\";\n"
    "connectAttr \"lightLinker1.msg\" \":lightList1.ln\" -na;\n";

// The shortest form of every 8-bit colour channel divided by 255 (a 32-bit float), each with a
// space in front: colour sets repeat them for every face corner.
struct ChannelTexts {
  // Each slot holds a space followed by the digits, so at most 15 digit characters fit after the
  // space.
  std::array<std::array<char, 16>, 256> text{};
  // The byte count used in text[c], including the leading space, so a channel is written as one
  // string_view with no scan for its end.
  std::array<std::uint8_t, 256> size{};
  ChannelTexts() {
    for (unsigned c = 0; c < 256; ++c) {
      text[c][0] = ' ';
      // write_shortest writes after the space and returns one past its last character; the
      // difference from the slot's start gives the length with the space counted.
      char* end = TextOut::write_shortest(text[c].data() + 1, static_cast<float>(c) / 255.0f);
      size[c] = static_cast<std::uint8_t>(end - text[c].data());
    }
  }
};

// The table is built once, on the first call; a function-local static is initialised once even
// when several threads reach it.
const ChannelTexts& channel_texts() {
  static const ChannelTexts texts;
  return texts;
}

// A bone with no name gets default_bone_name(index), and a named bone has its name passed through
// sanitize_node_name. A parent is written with this same function, so the joint and its parent
// link agree on the text.
std::string joint_name(const Skeleton& skeleton, std::size_t index) {
  const auto& name = skeleton.bones[index].name;
  return name ? sanitize_node_name(*name) : default_bone_name(index);
}

// Steps 3 to 10 of one mesh: everything after its node lines. Returns false once a write failed.
bool write_mesh_data(TextOut& out, const Mesh& mesh) {
  // Steps 3 to 10 all refer to vertices by index, and colours and normals by face corner; corners
  // counts three per triangle and sizes the colour, edge and normal lists.
  const VertexBuffer& vertices = mesh.vertices;
  const std::uint64_t n = vertices.len();
  const std::uint64_t face_count = mesh.faces.size();
  const std::uint64_t corners = 3 * face_count;
  const std::string vertex_range = format_index(n);
  const std::string corner_range = format_index(corners);

  // UVs are stored per vertex, so each layer lists one pair per vertex. The face records below
  // reuse the vertex indices as UV indices.
  for (std::size_t j = 0; j < vertices.uv_layers; ++j) {
    out << "\tsetAttr \".uvst[";
    out.num(j) << "].uvsn\" -type \"string\" \"map";
    out.num(j + 1) << "\";\n\tsetAttr -s ";
    out.num(n) << " \".uvst[";
    out.num(j) << "].uvsp[" << vertex_range << "]\" -type \"float2\"";
    for (std::uint64_t v = 0; v < n; ++v) {
      const Vector2 uv = vertices.vertex(v).uv(j);
      out << ' ';
      out.shortest(uv.x) << ' ';
      // V is flipped, so a stored v of 0.25 is written as 0.75.
      out.shortest(1.0f - uv.y);
      // The check runs after each vertex, so a failed write stops the loop within one vertex
      // rather than at the end of a large array.
      if (!out.ok()) return false;
    }
    out << ";\n";
  }
  out << "\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n"
         "\tsetAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\";\n";

  const ChannelTexts& channels = channel_texts();
  // Colour sets are written per face corner, not per vertex. The faces' "mc" records below index
  // them as 3f, 3f+1, 3f+2.
  for (std::size_t k = 0; k < vertices.colors; ++k) {
    out << "\tsetAttr \".ccls\" -type \"string\" \"colorSet";
    out.num(k + 1) << "\";\n\tsetAttr \".clst[";
    out.num(k) << "].clsn\" -type \"string\" \"colorSet";
    out.num(k + 1) << "\";\n\tsetAttr -s ";
    out.num(corners) << " \".clst[";
    out.num(k) << "].clsp\";\n\tsetAttr \".clst[";
    out.num(k) << "].clsp[" << corner_range << "]\"";
    for (const Face& face : mesh.faces) {
      // Corners are walked c, b, a, so each triangle's winding is reversed. Normals, the edges and
      // the "mu" records use the same reversed order, which keeps them aligned.
      for (std::size_t c = 3; c-- > 0;) {
        const std::uint32_t packed = vertices.vertex(face[c]).color(k);
        // The low byte comes out first; each byte indexes the precomputed channel texts, so no
        // float is formatted here.
        for (unsigned shift : {0u, 8u, 16u, 24u}) {
          const unsigned channel = (packed >> shift) & 0xFFu;
          out << std::string_view(channels.text[channel].data(), channels.size[channel]);
        }
      }
      if (!out.ok()) return false;
    }
    out << ";\n";
  }

  // The colour-set modes are written even when the mesh has no colour sets.
  out << "\tsetAttr \".covm[0]\"  0 1 1;\n\tsetAttr \".cdvm[0]\"  0 1 1;\n\tsetAttr -s ";
  out.num(n) << " \".vt\";\n\tsetAttr \".vt[" << vertex_range << "]\"";
  for (std::uint64_t v = 0; v < n; ++v) {
    const Vector3 p = vertices.vertex(v).position();
    out << ' ';
    out.shortest(p.x) << ' ';
    out.shortest(p.y) << ' ';
    out.shortest(p.z);
    if (!out.ok()) return false;
  }
  out << ";\n";

  out << "\tsetAttr -s ";
  out.num(corners) << " \".ed\";\n\tsetAttr \".ed[" << corner_range << "]\"";
  // Each face contributes its own three edges, c-b, b-a and a-c, each followed by 0. A shared edge
  // is therefore listed once per face, and the edge count equals corners.
  for (const Face& face : mesh.faces) {
    const auto [a, b, c] = face;
    out << ' ';
    out.num(c) << ' ';
    out.num(b) << " 0 ";
    out.num(b) << ' ';
    out.num(a) << " 0 ";
    out.num(a) << ' ';
    out.num(c) << " 0";
    if (!out.ok()) return false;
  }
  out << ";\n";

  out << "\tsetAttr -s ";
  out.num(corners) << " \".n\";\n\tsetAttr \".n[" << corner_range << "]\" -type \"float3\"";
  // The normals are per corner in reversed order, so normal 3f+i belongs to the same corner as
  // colour entry 3f+i.
  for (const Face& face : mesh.faces) {
    for (std::size_t c = 3; c-- > 0;) {
      const Vector3 normal = vertices.vertex(face[c]).normal();
      out << ' ';
      out.shortest(normal.x) << ' ';
      out.shortest(normal.y) << ' ';
      out.shortest(normal.z);
    }
    if (!out.ok()) return false;
  }
  out << ";\n";

  out << "\tsetAttr -s ";
  out.num(face_count) << " \".fc[" << format_index(face_count) << "]\" -type \"polyFaces\"";
  // Face f names its own edges 3f, 3f+1 and 3f+2 from the edge list above. Because UVs are per
  // vertex, its "mu" records repeat the vertex indices c, b, a.
  for (std::uint64_t f = 0; f < face_count; ++f) {
    const auto [a, b, c] = mesh.faces[f];
    out << " f 3 ";
    out.num(3 * f) << ' ';
    out.num(3 * f + 1) << ' ';
    out.num(3 * f + 2);
    for (std::size_t j = 0; j < vertices.uv_layers; ++j) {
      out << " mu ";
      out.num(j) << " 3 ";
      out.num(c) << ' ';
      out.num(b) << ' ';
      out.num(a);
    }
    // Colour entries are per corner, so face f always uses colour indices 3f to 3f+2, whatever the
    // vertices.
    for (std::size_t k = 0; k < vertices.colors; ++k) {
      out << " mc ";
      out.num(k) << " 3 ";
      out.num(3 * f) << ' ';
      out.num(3 * f + 1) << ' ';
      out.num(3 * f + 2);
    }
    if (!out.ok()) return false;
  }
  out << ";\n"
         "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 0;\n"
         "\tsetAttr \".cvd\" -type \"dataPolyComponent\" Index_Data Vertex 0;\n"
         "\tsetAttr \".hfd\" -type \"dataPolyComponent\" Index_Data Face 0;\n";
  return out.ok();
}

// Slot numbers start at 2 because the preamble already fills lnk[0], lnk[1], slnk[0] and slnk[1]
// with the initial shading and particle groups. For example, material 0 uses lnk[2] and slnk[2].
void write_material_connections(TextOut& out, std::string_view n, std::size_t slot, bool has_file) {
  const std::string k = std::to_string(slot);
  out << "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[" << k << "].llnk\";\n";
  out << "connectAttr \"" << n << "SG.msg\" \"lightLinker1.lnk[" << k << "].olnk\";\n";
  out << "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[" << k << "].sllk\";\n";
  out << "connectAttr \"" << n << "SG.msg\" \"lightLinker1.slnk[" << k << "].solk\";\n";
  // The node suffixes SG, MI, FILE and P2DT must match the names created in write_maya_scene; a
  // change to either side breaks the links.
  out << "connectAttr \"" << n << ".oc\" \"" << n << "SG.ss\";\n";
  out << "connectAttr \"" << n << "SG.msg\" \"" << n << "MI.sg\";\n";
  out << "connectAttr \"" << n << ".msg\" \"" << n << "MI.m\";\n";
  if (has_file) {
    out << "connectAttr \"" << n << "FILE.msg\" \"" << n << "MI.t\" -na;\n";
    out << "connectAttr \"" << n << "FILE.oc\" \"" << n << ".c\";\n";
    // place2dTexture output -> file input
    static constexpr std::string_view P2DT_LINKS[][2] = {
        {"c", "c"},     {"tf", "tf"},   {"rf", "rf"},   {"mu", "mu"},   {"mv", "mv"}, {"s", "s"},
        {"wu", "wu"},   {"wv", "wv"},   {"re", "re"},   {"of", "of"},   {"r", "ro"},  {"n", "n"},
        {"vt1", "vt1"}, {"vt2", "vt2"}, {"vt3", "vt3"}, {"vc1", "vc1"}, {"o", "uv"},  {"ofs", "fs"},
    };
    // Most pairs join like-named attributes. Three pairs rename: r to ro, o to uv, and ofs to fs.
    for (const auto& link : P2DT_LINKS) {
      out << "connectAttr \"" << n << "P2DT." << link[0] << "\" \"" << n << "FILE." << link[1] << "\";\n";
    }
  }
  out << "connectAttr \"" << n << "SG.pa\" \":renderPartition.st\" -na;\n";
  out << "connectAttr \"" << n << ".msg\" \":defaultShaderList1.s\" -na;\n";
  // Each material gets a P2DT node whether or not it has a texture, so this link is written every
  // time.
  out << "connectAttr \"" << n << "P2DT.msg\" \":defaultRenderUtilityList1.u\" -na;\n";
  // Only a material with a texture has a file node to list.
  if (has_file) out << "connectAttr \"" << n << "FILE.msg\" \":defaultTextureList1.tx\" -na;\n";
}

}  // namespace

// The stem of base, without directory or extension, names the root transform and the bind script.
// An empty stem falls back to a fixed name.
std::string maya_model_name(const std::filesystem::path& base) {
  std::string name = detail::path_stem_text(base);
  return name.empty() ? std::string("vantor_model") : name;
}

std::uint32_t maya_model_hash(std::string_view model_name) {
  // Only the low 32 bits of the 64-bit hash are kept.
  return static_cast<std::uint32_t>(xxh3_64(model_name));
}

std::string maya_mesh_transform_name(std::uint32_t model_hash, std::size_t index) {
  // The hash is lower-case hex padded to at least two digits: hash 0x5 with index 3 gives
  // "VantorMesh_05_3", and hash 0xabc gives "VantorMesh_abc_3".
  return fmt::format("VantorMesh_{:02x}_{}", model_hash, index);
}

Result<void> write_maya_scene(const Model& model, BufferedFileWriter& file, std::string_view model_name,
                              std::uint32_t model_hash) {
  TextOut out(file);
  out << MAYA_ASCII_BANNER << PREAMBLE;
  out << "createNode transform -n \"" << model_name << "\";\n\tsetAttr \".ove\" yes;\n";

  // Every mesh gets its transform and shape nodes, even one with no data. This keeps MeshShape_i
  // and the transform names in step with the mesh indices used for material links and by the bind
  // script.
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    const std::string transform = maya_mesh_transform_name(model_hash, i);
    const std::string shape = "MeshShape_" + std::to_string(i);
    out << "createNode transform -n \"" << transform << "\" -p \"" << model_name << "\";\n"
        << "\tsetAttr \".rp\" -type \"double3\" 0.000000 0.000000 0.000000;\n"
        << "\tsetAttr \".sp\" -type \"double3\" 0.000000 0.000000 0.000000;\n"
        << "createNode mesh -n \"" << shape << "\" -p \"" << transform << "\";\n"
        << "\tsetAttr -k off \".v\";\n\tsetAttr \".vir\" yes;\n\tsetAttr \".vif\" yes;\n\tsetAttr -s ";
    // The UV set count is written for every mesh, so an empty mesh still declares its layer count.
    out.num(mesh.vertices.uv_layers) << " \".uvst\";\n";
    // A mesh with no vertices or no faces stays an empty node. Its data lines are skipped, but it
    // keeps its place in the numbering.
    if (mesh.vertices.empty() || mesh.faces.empty()) continue;
    // On a failed write, out.finish() produces the result, so the error from the writer is what
    // the caller sees.
    if (!write_mesh_data(out, mesh)) return out.finish();
  }

  std::vector<std::string> node_names;
  node_names.reserve(model.materials.size());
  // Every material node is created before any connection line, because the connections name nodes
  // by these sanitized names.
  for (const Material& material : model.materials) {
    const std::string& n = node_names.emplace_back(sanitize_node_name(material.name));
    out << "createNode shadingEngine -n \"" << n << "SG\";\n\tsetAttr \".ihi\" 0;\n\tsetAttr \".ro\" yes;\n";
    out << "createNode materialInfo -n \"" << n << "MI\";\n";
    out << "createNode lambert -n \"" << n << "\";\n";
    out << "createNode place2dTexture -n \"" << n << "P2DT\";\n";
    if (const MaterialTextureRef* texture = detail::colour_texture(material)) {
      std::string path = texture->file_name;
      for (char& c : path) {
        // Backslashes in the texture path become forward slashes; no other character of the path
        // is changed.
        if (c == '\\') c = '/';
      }
      out << "createNode file -n \"" << n << "FILE\";\n\tsetAttr \".ftn\" -type \"string\" \"" << path << "\";\n";
    }
  }
  for (std::size_t m = 0; m < model.materials.size(); ++m) {
    // The has_file test must use the same colour_texture check as node creation, or a link would
    // name a FILE node that was never created.
    write_material_connections(out, node_names[m], m + 2, detail::colour_texture(model.materials[m]) != nullptr);
    if (!out.ok()) return out.finish();
  }
  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const Mesh& mesh = model.meshes[i];
    // A mesh is bound to its material's shading group only when it has at least one UV layer and
    // mesh_material finds its material. Any other mesh keeps no shading link.
    if (mesh.vertices.uv_layers == 0 || !detail::mesh_material(model, mesh)) continue;
    out << "connectAttr \"MeshShape_";
    out.num(i) << ".iog\" \"" << node_names[*mesh.material] << "SG.dsm\" -na;\n";
  }

  const auto& bones = model.skeleton.bones;
  if (bones.empty()) return out.finish();
  // All root joints hang under one "Joints" transform, and each joint's parent is named with the
  // same joint_name text it was created with.
  out << "createNode transform -n \"Joints\";\n\tsetAttr \".ove\" yes;\n";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& bone = bones[i];
    out << "createNode joint -n \"" << joint_name(model.skeleton, i) << "\" -p \"";
    // Any negative parent marks a root.
    out << (bone.parent < 0 ? std::string("Joints") : joint_name(model.skeleton, static_cast<std::size_t>(bone.parent)));
    out << "\";\n"
           "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -bt \"lock\" -min 0 -max 1 -at \"bool\";\n"
           "\tsetAttr \".uoc\" yes;\n"
           "\tsetAttr \".ove\" yes;\n"
           "\tsetAttr \".t\" -type \"double3\" ";
    out.shortest(bone.local_position.x) << ' ';
    out.shortest(bone.local_position.y) << ' ';
    out.shortest(bone.local_position.z);
    out << ";\n"
           "\tsetAttr \".mnrl\" -type \"double3\" -360 -360 -360;\n"
           "\tsetAttr \".mxrl\" -type \"double3\" 360 360 360;\n"
           "\tsetAttr \".radi\"   1.0;\n"
           "\tsetAttr \".r\" -type \"double3\" ";
    // The rotation is converted to XYZ Euler angles in radians, then each angle is scaled to
    // degrees for the ".r" attribute.
    const Vector3 r = rotation_to_euler_xyz(bone.local_rotation);
    out.shortest(r.x * RADIANS_TO_DEGREES) << ' ';
    out.shortest(r.y * RADIANS_TO_DEGREES) << ' ';
    out.shortest(r.z * RADIANS_TO_DEGREES);
    out << ";\n\tsetAttr \".scale\" -type \"double3\" ";
    out.shortest(bone.local_scale.x) << ' ';
    out.shortest(bone.local_scale.y) << ' ';
    out.shortest(bone.local_scale.z);
    out << ";\n";
    if (!out.ok()) return out.finish();
  }
  return out.finish();
}

Result<void> save_model_maya(const std::filesystem::path& base, const Model& model) {
  // Validation comes before either file is created, so an invalid model leaves no partial files
  // behind.
  if (auto valid = validate_model(model); !valid) return valid;
  const std::string name = maya_model_name(base);
  const std::uint32_t hash = maya_model_hash(name);
  {
    auto scene = BufferedFileWriter::create(with_extension(base, "ma"));
    if (!scene) return std::unexpected(scene.error());
    if (auto written = write_maya_scene(model, *scene, name, hash); !written) return written;
  }
  // A model without bones gets only the scene file.
  if (model.skeleton.bones.empty()) return {};
  auto script = BufferedFileWriter::create(maya_bind_script_path(base, name));
  if (!script) return std::unexpected(script.error());
  // The hash computed from the same name is passed on, so the script's procedures select the
  // transforms the scene created.
  return write_maya_bind_script(model, *script, hash);
}

}  // namespace vantor::model
