// Materials and textures in the FBX scene: one Lambert material per model material, with at
// most a diffuse texture and a normal map linked to its properties.

#include <algorithm>

#include "model_file_type_fbx_nodes.h"
#include "vantor/model/model_export_helpers.h"
#include "vantor/model/model_file_type_fbx.h"

namespace vantor::model::fbx_nodes {

namespace {

// Returns the first texture with the usage, in list order, or nullptr if there is none.
const MaterialTextureRef* first_with_usage(const Material& material, TextureUsage usage) {
  auto it = std::find_if(material.textures.begin(), material.textures.end(),
                         [&](const MaterialTextureRef& t) { return t.usage == usage; });
  return it == material.textures.end() ? nullptr : &*it;
}

}  // namespace

void fbx_texture_nodes(FbxDocument& doc, std::string_view file_name, std::int64_t material_id,
                       std::string_view property) {
  std::string stem = fbx_file_stem(file_name);
  // For example, "tex\\wood.png" gives the stem "wood". A name without a stem, such as "..", falls
  // back to "not_found".
  if (stem.empty()) stem = "not_found";
  FbxNode& texture = doc.objects().create_child("Texture");
  const std::int64_t id = texture.add_object_id();
  add_text(texture, object_name(stem, "Texture"));
  add_text(texture, "");
  add_text_child(texture, "Type", "TextureVideoClip");
  add_int_child(texture, "Version", 202);
  add_text_child(texture, "TextureName", object_name(stem, "Texture"));
  FbxNode& props = texture.create_child("Properties70");
  add_p(props, "CurrentTextureBlendMode", "enum", "", "").create_property('I').push_i32(0);
  add_text(add_p(props, "UVSet", "KString", "", ""), "map1");
  add_p(props, "UseMaterial", "bool", "", "").create_property('I').push_i32(1);
  add_text_child(texture, "Media", object_name(stem, "Video"));
  // FileName gets forward slashes, while RelativeFilename keeps the path exactly as given.
  std::string forward(file_name);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  add_text_child(texture, "FileName", forward);
  add_text_child(texture, "RelativeFilename", file_name);

  // Links the texture to the named material property ("OP" plus the property text), not just to
  // the material object.
  FbxNode& link = doc.connections().create_child("C");
  add_text(link, "OP");
  link.create_property('L').push_i64(id);
  link.create_property('L').push_i64(material_id);
  add_text(link, property);
}

void fbx_material_nodes(FbxDocument& doc, const Material& material, std::size_t index,
                        std::vector<std::int64_t>& material_ids) {
  FbxNode& node = doc.objects().create_child("Material");
  const std::int64_t id = node.add_object_id();
  add_text(node, object_name(sanitize_node_name(material.name), "Material"));
  add_text(node, "");
  add_int_child(node, "Version", 102);
  add_text_child(node, "ShadingModel", "Lambert");
  add_int_child(node, "MultiLayer", 0);
  // Grows the vector with zeros so that id slot j matches material j whatever the call order.
  // Unfilled slots stay 0.
  if (material_ids.size() <= index) material_ids.resize(index + 1, 0);
  material_ids[index] = id;

  const MaterialTextureRef* diffuse = first_with_usage(material, TextureUsage::Albedo);
  // Albedo is preferred over Diffuse, and only the first texture of each usage is linked.
  if (!diffuse) diffuse = first_with_usage(material, TextureUsage::Diffuse);
  if (diffuse) fbx_texture_nodes(doc, diffuse->file_name, id, "DiffuseColor");
  if (const MaterialTextureRef* normal = first_with_usage(material, TextureUsage::Normal))
    fbx_texture_nodes(doc, normal->file_name, id, "NormalMap");
}

}  // namespace vantor::model::fbx_nodes
