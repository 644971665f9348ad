// Materials and their diffuse and normal-map textures in the FBX scene.

#include "fbx_export_fixture.h"

namespace vantor::fbx_test {
namespace {

// Keeps, in file order, the scene objects whose type is Texture.
std::vector<SceneObject> textures_of(const std::vector<SceneObject>& objects) {
  std::vector<SceneObject> out;
  for (const auto& o : objects)
    if (o.type == "Texture") out.push_back(o);
  return out;
}

// Describes one material setup. refs are inserted into the material as given, and links lists the
// expected texture-to-material connections as (texture name, property) pairs in file order.
struct SelectionCase {
  std::vector<MaterialTextureRef> refs;
  std::vector<std::pair<std::string, std::string>> links;  // texture name, property
};

TEST(FbxMaterials, DiffuseAndNormalSelection) {
  // Case 0: with both Diffuse and Albedo present, the albedo texture becomes DiffuseColor. Case 1:
  // a lone Diffuse texture is used. Case 2: Specular and Roughness give no link and no texture.
  // Case 3: n1 and a1 win over n2 and a2, Gloss is dropped, and DiffuseColor is linked before
  // NormalMap even though the normals were inserted first.
  const std::vector<SelectionCase> cases = {
      {{{"diffuse", TextureUsage::Diffuse, "", 1}, {"albedo", TextureUsage::Albedo, "", 2}},
       {{"albedo", "DiffuseColor"}}},
      {{{"diffuse", TextureUsage::Diffuse, "", 1}}, {{"diffuse", "DiffuseColor"}}},
      {{{"spec", TextureUsage::Specular, "", 1}, {"rough", TextureUsage::Roughness, "", 2}}, {}},
      {{{"n1", TextureUsage::Normal, "", 1}, {"n2", TextureUsage::Normal, "", 2}, {"a1", TextureUsage::Albedo, "", 3},
        {"a2", TextureUsage::Albedo, "", 4}, {"gloss", TextureUsage::Gloss, "", 5}},
       {{"a1", "DiffuseColor"}, {"n1", "NormalMap"}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Model m;
    Material mat;
    mat.name = "mat";
    for (const auto& r : cases[i].refs) mat.insert_texture(r);
    m.materials.push_back(mat);
    // A distinct file name per case keeps each case's output apart.
    const auto file = export_and_walk(m, "case" + std::to_string(i));
    const auto objects = scene_objects(file);
    std::vector<std::pair<std::string, std::string>> links;
    for (const Link& l : scene_links(file)) {
      // In these files only the texture-to-material links are OP links, so the OO links are
      // skipped.
      if (l.kind != "OP") continue;
      // With no bones, the material is the first object written, so its id is 1.
      EXPECT_EQ(l.parent, 1);
      links.emplace_back(find_object(objects, l.child)->name, l.property);
    }
    EXPECT_EQ(links, cases[i].links);
    // A texture that is not picked for a slot gets no Texture object at all, so the object count
    // equals the link count.
    EXPECT_EQ(textures_of(objects).size(), cases[i].links.size());
  }
}

TEST(FbxMaterials, MaterialAndTextureObjects) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);
  // Ids follow the fixture's creation order: five skeleton objects come first, then Body_Mat at 6
  // with its two textures at 7 and 8.
  const SceneObject& material = *find_object(objects, 6);
  EXPECT_EQ(material.name, "Body_Mat");
  std::vector<std::string> order;
  for (const auto& c : material.node->children) order.push_back(c.name);
  // The child record order is compared exactly, not just which children are present.
  EXPECT_EQ(order, (std::vector<std::string>{"Version", "ShadingModel", "MultiLayer"}));
  EXPECT_EQ(material.node->child("Version")->properties.at(0).integer(), 102);
  EXPECT_EQ(material.node->child("ShadingModel")->properties.at(0).text(), "Lambert");
  EXPECT_EQ(material.node->child("MultiLayer")->properties.at(0).integer(), 0);

  const SceneObject& diffuse = *find_object(objects, 7);
  EXPECT_EQ(diffuse.name, "wood_albedo");
  order.clear();
  for (const auto& c : diffuse.node->children) order.push_back(c.name);
  EXPECT_EQ(order, (std::vector<std::string>{"Type", "Version", "TextureName", "Properties70", "Media", "FileName",
                                             "RelativeFilename"}));
  EXPECT_EQ(diffuse.node->child("Type")->properties.at(0).text(), "TextureVideoClip");
  EXPECT_EQ(diffuse.node->child("Version")->properties.at(0).integer(), 202);
  // TextureName and Media hold names that object_name builds from the texture's name together with
  // the Texture or Video class.
  EXPECT_EQ(diffuse.node->child("TextureName")->properties.at(0).text(), object_name("wood_albedo", "Texture"));
  EXPECT_EQ(diffuse.node->child("Media")->properties.at(0).text(), object_name("wood_albedo", "Video"));
  // FileName keeps forward slashes, while RelativeFilename writes the same path with backslashes.
  EXPECT_EQ(diffuse.node->child("FileName")->properties.at(0).text(), "textures/wood_albedo");
  EXPECT_EQ(diffuse.node->child("RelativeFilename")->properties.at(0).text(), "textures\\wood_albedo");
  const auto* props = diffuse.node->child("Properties70");
  // In each Properties70 entry, field 0 is the property name, field 1 its type name and field 4
  // its value.
  ASSERT_EQ(props->children.size(), 3u);
  EXPECT_EQ(props->children[0].properties.at(0).text(), "CurrentTextureBlendMode");
  EXPECT_EQ(props->children[0].properties.at(4).integer(), 0);
  EXPECT_EQ(props->children[1].properties.at(0).text(), "UVSet");
  EXPECT_EQ(props->children[1].properties.at(1).text(), "KString");
  EXPECT_EQ(props->children[1].properties.at(4).text(), "map1");
  EXPECT_EQ(props->children[2].properties.at(0).text(), "UseMaterial");
  EXPECT_EQ(props->children[2].properties.at(4).integer(), 1);

  const SceneObject& normal = *find_object(objects, 8);
  EXPECT_EQ(normal.name, "body_normal");
  // A path with no folder part is written the same way in both fields.
  EXPECT_EQ(normal.node->child("FileName")->properties.at(0).text(), "body_normal");
  EXPECT_EQ(normal.node->child("RelativeFilename")->properties.at(0).text(), "body_normal");
}

TEST(FbxMaterials, EmptyFileNameIsNotFound) {
  Model m;
  Material mat;
  mat.name = "m";
  mat.insert_texture({"", TextureUsage::Albedo, "", 0});
  m.materials.push_back(mat);
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const auto textures = textures_of(objects);
  ASSERT_EQ(textures.size(), 1u);
  // An empty path still yields one Texture object, named "not_found", while both file name fields
  // stay empty.
  EXPECT_EQ(textures[0].name, "not_found");
  EXPECT_EQ(textures[0].node->child("FileName")->properties.at(0).text(), "");
  EXPECT_EQ(textures[0].node->child("RelativeFilename")->properties.at(0).text(), "");
}

TEST(FbxMaterials, SameNamedMaterialsKeepTheirOwnObjects) {
  Model m;
  // Two materials share the name "skin", and the meshes point at them crosswise. A lookup by name
  // would therefore connect both meshes to the same material object.
  m.materials = {Material{"skin", {}, {}}, Material{"skin", {}, {}}};
  m.meshes = {simple_mesh(3, 0, 0, 0), simple_mesh(3, 0, 0, 0)};
  m.meshes[0].material = 1;
  m.meshes[1].material = 0;
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  EXPECT_EQ(find_object(objects, 1)->name, "skin");
  EXPECT_EQ(find_object(objects, 2)->name, "skin");
  // Root 3; mesh 0 model 4, geometry 5; mesh 1 model 6, geometry 7.
  const auto links = scene_links(file);
  // Link fields are kind, child, parent and property. Material 2 (the second "skin") must connect
  // to mesh 0's model 4, and material 1 to mesh 1's model 6.
  EXPECT_NE(std::find(links.begin(), links.end(), Link{"OO", 2, 4, ""}), links.end());
  EXPECT_NE(std::find(links.begin(), links.end(), Link{"OO", 1, 6, ""}), links.end());
}

}  // namespace
}  // namespace vantor::fbx_test
