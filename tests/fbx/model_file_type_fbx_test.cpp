// The FBX scene of a model: object ids and connections, bones, root model, meshes, geometry
// arrays and layers, file naming and the invariant errors.

#include <cmath>

#include "fbx_export_fixture.h"

namespace vantor::fbx_test {
namespace {

using vantor::testing::test_output_dir;

TEST(FbxModelWriter, FixtureObjectsAndIdsInCreationOrder) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);
  // Mirrors the SceneObject fields being compared: record type, id, name, class and subtype.
  struct Expected {
    std::string type;
    std::int64_t id;
    std::string name;
    std::string object_class;
    std::string subtype;
  };
  // Creation order is as follows. The Joints null comes first, then each bone as a NodeAttribute
  // followed by its Model (ids 1 to 5). Each material follows with its selected textures (6 to 9),
  // then the root null named after the export name (10). Last, each mesh adds its Model, Geometry,
  // Skin, Pose and one Cluster per bone it uses.
  const std::vector<Expected> expected = {
      {"Model", 1, "Joints", "Model", "Null"},
      {"NodeAttribute", 2, "", "NodeAttribute", "LimbNode"},
      {"Model", 3, "Root_Bone", "Model", "LimbNode"},
      {"NodeAttribute", 4, "", "NodeAttribute", "LimbNode"},
      {"Model", 5, "vantor_bone_1", "Model", "LimbNode"},
      {"Material", 6, "Body_Mat", "Material", ""},
      {"Texture", 7, "wood_albedo", "Texture", ""},
      {"Texture", 8, "body_normal", "Texture", ""},
      {"Material", 9, "metal", "Material", ""},
      {"Model", 10, "fixture", "Model", "Null"},
      {"Model", 11, "VantorMesh0", "Model", "Mesh"},
      {"Geometry", 12, "VantorMesh0", "Geometry", "Mesh"},
      {"Deformer", 13, "VantorMesh0", "Deformer", "Skin"},
      {"Pose", 14, "Pose", "skinCluster1", "BindPose"},
      {"Deformer", 15, "VantorMesh0_Bone0", "SubDeformer", "Cluster"},
      {"Deformer", 16, "VantorMesh0_Bone1", "SubDeformer", "Cluster"},
      {"Model", 17, "VantorMesh1", "Model", "Mesh"},
      {"Geometry", 18, "VantorMesh1", "Geometry", "Mesh"},
      {"Deformer", 19, "VantorMesh1", "Deformer", "Skin"},
      {"Pose", 20, "Pose", "skinCluster2", "BindPose"},
      {"Deformer", 21, "VantorMesh1_Bone1", "SubDeformer", "Cluster"},
  };
  ASSERT_EQ(objects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(objects[i].type, expected[i].type);
    EXPECT_EQ(objects[i].id, expected[i].id);
    EXPECT_EQ(objects[i].name, expected[i].name);
    EXPECT_EQ(objects[i].object_class, expected[i].object_class);
    EXPECT_EQ(objects[i].subtype, expected[i].subtype);
  }
  // The document's RootNode is 0, which is the parent id the top-level Joints and root nulls
  // connect to.
  EXPECT_EQ(file.node("Documents")->child("Document")->child("RootNode")->properties.at(0).integer(), 0);
}

TEST(FbxModelWriter, FixtureConnectionsInOrder) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  // Each Link is kind, child, parent and property. Bones attach to Joints or to their parent bone,
  // and textures attach to the material by property. The mesh model attaches to the root; geometry
  // and material attach to the mesh model; the skin attaches to the geometry; clusters attach to
  // the skin; and each cluster's bone model attaches to its cluster. The poses and the metal
  // material (9) appear in no link.
  const std::vector<Link> expected = {
      {"OO", 1, 0, ""},  {"OO", 2, 3, ""},   {"OO", 3, 1, ""},   {"OO", 4, 5, ""},
      {"OO", 5, 3, ""},  {"OP", 7, 6, "DiffuseColor"},          {"OP", 8, 6, "NormalMap"},
      {"OO", 10, 0, ""}, {"OO", 11, 10, ""}, {"OO", 12, 11, ""}, {"OO", 6, 11, ""},
      {"OO", 13, 12, ""}, {"OO", 15, 13, ""}, {"OO", 3, 15, ""}, {"OO", 16, 13, ""},
      {"OO", 5, 16, ""}, {"OO", 17, 10, ""}, {"OO", 18, 17, ""}, {"OO", 19, 18, ""},
      {"OO", 21, 19, ""}, {"OO", 5, 21, ""},
  };
  EXPECT_EQ(scene_links(file), expected);
}

TEST(FbxModelWriter, NullModelsCarryThePreRotation) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);
  // Ids 1 and 10 are the Joints and root nulls. Both must carry the same −90 degree pre-rotation
  // about X.
  for (std::int64_t id : {1, 10}) {
    const SceneObject* o = find_object(objects, id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->node->child("Version")->properties.at(0).integer(), 232);
    EXPECT_EQ(p_values(*o->node, "PreRotation"), (std::vector<double>{-90.0, 0.0, 0.0}));
    EXPECT_EQ(p_values(*o->node, "RotationActive"), std::vector<double>{1});
    EXPECT_EQ(p_values(*o->node, "InheritType"), std::vector<double>{1});
    EXPECT_EQ(p_values(*o->node, "ScalingMax"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(p_values(*o->node, "DefaultAttributeIndex"), std::vector<double>{0});
    // The Properties70 labels are compared in order, so an extra or reordered property fails the
    // test.
    std::vector<std::string> labels;
    for (const auto& p : o->node->child("Properties70")->children) labels.push_back(p.properties.at(0).text());
    EXPECT_EQ(labels, (std::vector<std::string>{"PreRotation", "RotationActive", "InheritType", "ScalingMax",
                                                 "DefaultAttributeIndex"}));
  }
}

TEST(FbxModelWriter, BoneObjectsCarryTheirLocalTransforms) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);
  const SceneObject* attribute = find_object(objects, 2);
  ASSERT_NE(attribute, nullptr);
  // Size is compared as an exact double.
  EXPECT_EQ(p_values(*attribute->node, "Size"), std::vector<double>{33.333333333333336});
  EXPECT_EQ(attribute->node->child("TypeFlags")->properties.at(0).text(), "Skeleton");

  const SceneObject* root = find_object(objects, 3);
  ASSERT_NE(root, nullptr);
  std::vector<std::string> labels;
  for (const auto& p : root->node->child("Properties70")->children) labels.push_back(p.properties.at(0).text());
  // The root bone's list holds no PreRotation. Its local transform and lockInfluenceWeights follow
  // the four properties it shares with the null models.
  EXPECT_EQ(labels, (std::vector<std::string>{"RotationActive", "InheritType", "ScalingMax", "DefaultAttributeIndex",
                                               "Lcl Translation", "Lcl Rotation", "Lcl Scaling",
                                               "lockInfluenceWeights"}));
  // Root_Bone has no parent bone, so its local translation equals the world position (1, 2, 3)
  // from the fixture.
  EXPECT_EQ(p_values(*root->node, "Lcl Translation"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(p_values(*root->node, "Lcl Rotation"), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(p_values(*root->node, "Lcl Scaling"), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(p_values(*root->node, "lockInfluenceWeights"), std::vector<double>{0});

  const SceneObject* child = find_object(objects, 5);
  ASSERT_NE(child, nullptr);
  auto rotation = p_values(*child->node, "Lcl Rotation");
  ASSERT_EQ(rotation.size(), 3u);
  // The quarter turn about Z comes back as about (0, 0, 90) degrees. Tolerances are used because
  // the angles are converted from a quaternion.
  EXPECT_NEAR(rotation[0], 0, 1e-4);
  EXPECT_NEAR(rotation[1], 0, 1e-4);
  EXPECT_NEAR(rotation[2], 90, 1e-3);
  EXPECT_EQ(p_values(*child->node, "Lcl Scaling"), (std::vector<double>{2, 3, 4}));
}

// Holds one bone rotation and the Euler angles in degrees expected for it.
struct EulerCase {
  Quaternion rotation;
  double x, y, z;
};

TEST(FbxModelWriter, BoneRotationsAsEulerDegrees) {
  // Covers the identity, the zero quaternion (which must also give no rotation), 90 degrees about
  // X and 90 degrees about Y.
  const std::vector<EulerCase> cases = {
      {{0, 0, 0, 1}, 0, 0, 0},
      {{0, 0, 0, 0}, 0, 0, 0},
      {{QUARTER, 0, 0, QUARTER}, 90, 0, 0},
      {{0, QUARTER, 0, QUARTER}, 0, 90, 0},  // the rule's second case
  };
  Model m;
  for (const auto& c : cases) {
    Bone b;
    b.local_rotation = c.rotation;
    m.skeleton.bones.push_back(b);
  }
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // With a skeleton only, Joints is id 1 and each bone takes an attribute and a model. Bone i's
    // model is therefore 3 + 2i, so bones 0 to 3 sit at 3, 5, 7 and 9.
    const SceneObject* bone = find_object(objects, static_cast<std::int64_t>(3 + 2 * i));
    ASSERT_NE(bone, nullptr);
    auto r = p_values(*bone->node, "Lcl Rotation");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], cases[i].x, 1e-3);
    EXPECT_NEAR(r[1], cases[i].y, 1e-3);
    EXPECT_NEAR(r[2], cases[i].z, 1e-3);
  }
  // The zero angle of the second case is exactly 0.
  EXPECT_EQ(p_values(*find_object(objects, 9)->node, "Lcl Rotation")[2], 0.0);
}

TEST(FbxModelWriter, BoneNamesAreSanitizedOrDefaulted) {
  Model m;
  // Six bones are created and only the first two get names.
  m.skeleton.bones.resize(6);
  m.skeleton.bones[0].name = "spine 01";
  m.skeleton.bones[1].name = "3rd";
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  // A space becomes an underscore, and a leading digit gets an underscore prefix. Bone 5 has no
  // name and takes the default vantor_bone_5, at id 3 + 2·5 = 13.
  EXPECT_EQ(find_object(objects, 3)->name, "spine_01");
  EXPECT_EQ(find_object(objects, 5)->name, "_3rd");
  EXPECT_EQ(find_object(objects, 13)->name, "vantor_bone_5");
}

TEST(FbxModelWriter, GeometryArraysHoldThePinnedValues) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  const auto objects = scene_objects(file);
  const FbxWalkedNode& g0 = *find_object(objects, 12)->node;
  EXPECT_EQ(g0.child("GeometryVersion")->properties.at(0).integer(), 124);
  EXPECT_TRUE(g0.child("Properties70")->children.empty());
  // 'd' marks a double array. It holds four positions of x, y and z each.
  EXPECT_EQ(g0.child("Vertices")->properties.at(0).code, 'd');
  EXPECT_EQ(g0.child("Vertices")->properties.at(0).reals(),
            (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
  const auto& indices = g0.child("PolygonVertexIndex")->properties.at(0);
  EXPECT_EQ(indices.code, 'i');
  // Each face is written in reverse corner order, with its last index stored as the bitwise
  // complement (−i − 1). Face (0, 1, 2) becomes 2, 1, −1, and face (1, 3, 2) becomes 2, 3, −2.
  EXPECT_EQ(indices.integers(), (std::vector<std::int64_t>{2, 1, -1, 2, 3, -2}));

  const FbxWalkedNode* normals = g0.child("LayerElementNormal");
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->properties.at(0).integer(), 0);
  std::vector<std::string> order;
  for (const auto& c : normals->children) order.push_back(c.name);
  // Here Version comes before Name, while the UV element below has Name before Version. Both
  // orders are checked exactly.
  EXPECT_EQ(order, (std::vector<std::string>{"Version", "Name", "MappingInformationType", "ReferenceInformationType",
                                             "Normals"}));
  // ByVertice with Direct means one normal per vertex stored in place: four copies of (0, 0, 1).
  EXPECT_EQ(normals->child("MappingInformationType")->properties.at(0).text(), "ByVertice");
  EXPECT_EQ(normals->child("ReferenceInformationType")->properties.at(0).text(), "Direct");
  EXPECT_EQ(normals->child("Normals")->properties.at(0).reals(),
            (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));

  const FbxWalkedNode* uv = g0.child("LayerElementUV");
  ASSERT_NE(uv, nullptr);
  order.clear();
  for (const auto& c : uv->children) order.push_back(c.name);
  EXPECT_EQ(order, (std::vector<std::string>{"Name", "Version", "MappingInformationType", "ReferenceInformationType",
                                             "UV"}));
  EXPECT_EQ(uv->child("Name")->properties.at(0).text(), "map1");
  const auto uvs = uv->child("UV")->properties.at(0).reals();
  ASSERT_EQ(uvs.size(), 8u);
  EXPECT_EQ(uvs[0], 0.25);
  EXPECT_EQ(uvs[1], 0.25);  // 1 - 0.75
  // V is stored as 1 − v computed in double from the float value, so the expected value widens
  // 0.5f first.
  EXPECT_EQ(uvs[3], 1.0 - static_cast<double>(0.5f));
  // U is the float widened to double, so it is compared against the widened 0.1f, not the decimal
  // 0.1.
  EXPECT_EQ(uvs[2], static_cast<double>(0.1f));

  const FbxWalkedNode* color = g0.child("LayerElementColor");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->child("Name")->properties.at(0).text(), "colorSet0");
  const auto colors = color->child("Colors")->properties.at(0).reals();
  ASSERT_EQ(colors.size(), 16u);
  // Colours take four values per vertex, each byte divided by 255. Vertex 0's bytes (255, 0, 128,
  // 255) give 1.0, 0.0, 128/255 and 1.0.
  EXPECT_EQ(std::vector<double>(colors.begin(), colors.begin() + 4),
            (std::vector<double>{1.0, 0.0, 0.5019607843137255, 1.0}));

  const FbxWalkedNode* material = g0.child("LayerElementMaterial");
  ASSERT_NE(material, nullptr);
  // AllSame with the single index 0 means the whole mesh uses material slot 0.
  EXPECT_EQ(material->child("MappingInformationType")->properties.at(0).text(), "AllSame");
  EXPECT_EQ(material->child("ReferenceInformationType")->properties.at(0).text(), "IndexToDirect");
  EXPECT_EQ(material->child("Materials")->properties.at(0).code, 'i');
  EXPECT_EQ(material->child("Materials")->properties.at(0).integers(), std::vector<std::int64_t>{0});

  const FbxWalkedNode& g1 = *find_object(objects, 18)->node;
  // The second face ends in −8, the complement of 7, so it is the face (7, 8, 9) reversed.
  EXPECT_EQ(g1.child("PolygonVertexIndex")->properties.at(0).integers(),
            (std::vector<std::int64_t>{2, 1, -1, 9, 8, -8}));
  // Mesh 1 has no material layer. Its two UV channels become two LayerElementUV records, named
  // map1 and map2 in channel order.
  EXPECT_EQ(g1.child("LayerElementMaterial"), nullptr);
  std::vector<std::string> uv_names;
  for (const auto* l : g1.children_named("LayerElementUV")) uv_names.push_back(l->child("Name")->properties.at(0).text());
  EXPECT_EQ(uv_names, (std::vector<std::string>{"map1", "map2"}));
}

TEST(FbxModelWriter, LargeMeshArraysMatchTheVerticesAcrossWritePieces) {
  // Enough vertices that the arrays are written in several pieces that split vertices.
  constexpr std::size_t N = 5003;
  Model m;
  Mesh mesh;
  mesh.vertices = VertexBuffer::with_capacity(N, 1, 0, 1);
  for (std::size_t i = 0; i < N; ++i) {
    VertexMut v = mesh.vertices.create_vertex();
    const float f = static_cast<float>(i);
    v.set_position({f, f + 0.5f, -f});
    v.set_normal({0.25f, f, 1});
    v.set_uv(0, {f / 8, f / 16});
    // Red and green take the low and high bytes of i, so neighbouring vertices differ and a
    // misplaced piece shows up. For example, vertex 300 is (44, 1, 7, 255).
    v.set_color(0, rgba(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7, 255));
  }
  // 5003 vertices give 1667 faces over the first 5001. The last two vertices belong to no face,
  // yet the size checks below still expect their data.
  for (std::uint32_t i = 0; i + 2 < N; i += 3) mesh.faces.push_back({i, i + 1, i + 2});
  m.meshes.push_back(std::move(mesh));
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  const FbxWalkedNode& g = *find_object(objects, 3)->node;
  const auto positions = g.child("Vertices")->properties.at(0).reals();
  const auto normals = g.child("LayerElementNormal")->child("Normals")->properties.at(0).reals();
  const auto uvs = g.child("LayerElementUV")->child("UV")->properties.at(0).reals();
  const auto colors = g.child("LayerElementColor")->child("Colors")->properties.at(0).reals();
  const auto indices = g.child("PolygonVertexIndex")->properties.at(0).integers();
  ASSERT_EQ(positions.size(), 3 * N);
  ASSERT_EQ(normals.size(), 3 * N);
  ASSERT_EQ(uvs.size(), 2 * N);
  ASSERT_EQ(colors.size(), 4 * N);
  // 3 * (5003 / 3) = 5001 indices, three per face.
  ASSERT_EQ(indices.size(), 3 * (N / 3));
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const float f = static_cast<float>(i);
    // The expected values use the same float arithmetic before widening, for example 1.0 −
    // double(f / 16), so exact double comparison holds.
    const std::vector<double> expected = {f, f + 0.5f, -f, 0.25f, f, 1, f / 8, 1.0 - double(f / 16),
                                          double(i & 0xFF) / 255.0, double((i >> 8) & 0xFF) / 255.0, 7 / 255.0, 1};
    const std::vector<double> actual = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2],
                                        normals[3 * i],   normals[3 * i + 1],   normals[3 * i + 2],
                                        uvs[2 * i],       uvs[2 * i + 1],       colors[4 * i],
                                        colors[4 * i + 1], colors[4 * i + 2],   colors[4 * i + 3]};
    // Every mismatch is counted, but only the first four are reported, to keep the output short.
    if (actual != expected && ++mismatches < 5) ADD_FAILURE() << "vertex " << i;
  }
  EXPECT_EQ(mismatches, 0u);
  for (std::size_t k = 0; k < N / 3; ++k) {
    const auto i = static_cast<std::int64_t>(3 * k);
    // ASSERT stops at the first wrong index instead of reporting thousands of failures.
    ASSERT_EQ(indices[3 * k], i + 2);
    ASSERT_EQ(indices[3 * k + 1], i + 1);
    ASSERT_EQ(indices[3 * k + 2], -i - 1);
  }
}

// The layer entries of a geometry: per "Layer", its index and its (type, typed index) list.
std::vector<std::pair<std::int64_t, std::vector<std::pair<std::string, std::int64_t>>>> layers_of(
    const FbxWalkedNode& geometry) {
  std::vector<std::pair<std::int64_t, std::vector<std::pair<std::string, std::int64_t>>>> out;
  for (const auto* layer : geometry.children_named("Layer")) {
    // Each Layer record must be version 100. The helper checks this as it collects the layers.
    EXPECT_EQ(layer->child("Version")->properties.at(0).integer(), 100);
    std::vector<std::pair<std::string, std::int64_t>> entries;
    for (const auto* e : layer->children_named("LayerElement"))
      entries.emplace_back(e->child("Type")->properties.at(0).text(), e->child("TypedIndex")->properties.at(0).integer());
    // The Layer record's first property is its layer number, and each entry pairs an element type
    // with that element's channel index.
    out.emplace_back(layer->properties.at(0).integer(), entries);
  }
  return out;
}

TEST(FbxModelWriter, LayersBindTheLayerElements) {
  Model m;
  m.materials.push_back(Material{"m", {}, {}});
  m.meshes.push_back(simple_mesh(3, 0, 0, 0));
  m.meshes.push_back(simple_mesh(3, 0, 0, 0));
  m.meshes[1].material = 0;
  // Mesh 2 has material 0, two UV channels and one colour set. Mesh 3 has one UV channel and three
  // colour sets.
  m.meshes.push_back(simple_mesh(3, 2, 0, 1));
  m.meshes[2].material = 0;
  m.meshes.push_back(simple_mesh(3, 1, 0, 3));
  const auto file = export_and_walk(m);
  std::vector<const FbxWalkedNode*> geometries;
  for (const auto& o : scene_objects(file))
    if (o.type == "Geometry") geometries.push_back(o.node);
  ASSERT_EQ(geometries.size(), 4u);
  using Entries = std::vector<std::pair<std::string, std::int64_t>>;
  using Layers = std::vector<std::pair<std::int64_t, Entries>>;
  // Layer 0 takes the normal, then the material, UV and colour when they are present. Each further
  // UV or colour channel gets a layer of its own, with its channel number as the typed index.
  EXPECT_EQ(layers_of(*geometries[0]), (Layers{{0, {{"LayerElementNormal", 0}}}}));
  EXPECT_EQ(layers_of(*geometries[1]), (Layers{{0, {{"LayerElementNormal", 0}, {"LayerElementMaterial", 0}}}}));
  EXPECT_EQ(layers_of(*geometries[2]),
            (Layers{{0, {{"LayerElementNormal", 0}, {"LayerElementMaterial", 0}, {"LayerElementUV", 0},
                         {"LayerElementColor", 0}}},
                    {1, {{"LayerElementUV", 1}}}}));
  EXPECT_EQ(layers_of(*geometries[3]),
            (Layers{{0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}, {"LayerElementColor", 0}}},
                    {1, {{"LayerElementColor", 1}}},
                    {2, {{"LayerElementColor", 2}}}}));
  std::vector<std::string> color_names;
  for (const auto* l : geometries[3]->children_named("LayerElementColor"))
    color_names.push_back(l->child("Name")->properties.at(0).text());
  // Colour sets are named colorSet0, colorSet1 and so on, in channel order.
  EXPECT_EQ(color_names, (std::vector<std::string>{"colorSet0", "colorSet1", "colorSet2"}));
}

TEST(FbxModelWriter, MeshModelBlock) {
  const auto file = export_and_walk(two_bone_two_mesh_model(), "fixture");
  // Id 17 is mesh 1's model in the fixture.
  const FbxWalkedNode& mesh = *find_object(scene_objects(file), 17)->node;
  std::vector<std::string> order;
  for (const auto& c : mesh.children) order.push_back(c.name);
  EXPECT_EQ(order, (std::vector<std::string>{"Version", "Properties70", "MultiLayer", "MultiTake", "Shading",
                                             "Culling"}));
  EXPECT_EQ(p_values(mesh, "Lcl Rotation"), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(p_values(mesh, "DefaultAttributeIndex"), std::vector<double>{0});
  EXPECT_EQ(p_values(mesh, "InheritType"), std::vector<double>{1});
  // 'C' is the one-byte boolean type code, and Shading is written as true.
  EXPECT_EQ(mesh.child("Shading")->properties.at(0).code, 'C');
  EXPECT_EQ(mesh.child("Shading")->properties.at(0).integer(), 1);
  EXPECT_EQ(mesh.child("Culling")->properties.at(0).text(), "CullingOff");
}

TEST(FbxModelWriter, ModelWithoutBonesStartsWithItsMaterialOrRoot) {
  Model with_material;
  with_material.materials.push_back(Material{"m", {}, {}});
  const auto file_a = export_and_walk(with_material, "a");
  auto objects = scene_objects(file_a);
  ASSERT_FALSE(objects.empty());
  // Without bones no Joints null is written, so the first material takes id 1.
  EXPECT_EQ(objects[0].type, "Material");
  EXPECT_EQ(objects[0].id, 1);

  Model bare;
  bare.meshes.push_back(simple_mesh(3, 0, 0, 0));
  const auto file = export_and_walk(bare, "b");
  objects = scene_objects(file);
  // A bare mesh without influences yields only the root null, the mesh model and the geometry: no
  // skin, pose or clusters.
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].type, "Model");
  EXPECT_EQ(objects[0].name, "b");
  EXPECT_EQ(objects[0].id, 1);
  for (const auto& o : objects) EXPECT_NE(o.subtype, "LimbNode");
  // The chain is root to document 0, mesh model to root, and geometry to mesh model.
  EXPECT_EQ(scene_links(file), (std::vector<Link>{{"OO", 1, 0, ""}, {"OO", 2, 1, ""}, {"OO", 3, 2, ""}}));
}

TEST(FbxModelWriter, ModelWithoutMeshesHoldsSkeletonMaterialsAndRoot) {
  Model m = two_bone_two_mesh_model();
  m.meshes.clear();
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  // Five skeleton objects, four material and texture objects and the root null give 10. The root
  // comes last, and with no name given it is named "model".
  ASSERT_EQ(objects.size(), 10u);
  EXPECT_EQ(objects.back().name, "model");
  EXPECT_EQ(objects.back().subtype, "Null");
}

TEST(FbxModelWriter, MaterialIndexBeyondTheListKeepsTheLayerButNoConnection) {
  Model m;
  m.materials.push_back(Material{"only", {}, {}});
  m.meshes.push_back(simple_mesh(3, 0, 0, 0));
  // Index 7 points past the single material.
  m.meshes[0].material = 7;
  const auto file = export_and_walk(m);
  const auto objects = scene_objects(file);
  // Ids are material 1, root 2, mesh model 3 and geometry 4.
  const FbxWalkedNode& geometry = *find_object(objects, 4)->node;
  EXPECT_NE(geometry.child("LayerElementMaterial"), nullptr);
  // Layer 0 still lists both the normal and the material element.
  EXPECT_EQ(layers_of(geometry)[0].second.size(), 2u);
  // No link may have the material as its child, so the out-of-range index does not fall back to
  // the only material.
  for (const Link& l : scene_links(file)) EXPECT_NE(l.child, 1) << "the material is connected";
}

struct StemCase {
  std::string path;
  std::string stem;
};

TEST(FbxModelWriter, FileStems) {
  // Only the last extension is removed, and a leading-dot name is kept whole. A trailing slash or
  // "." falls back to the folder name, while ".." and the empty path give an empty stem. Both
  // kinds of separator split folders. The last two cases pass bytes that are not valid UTF-8, and
  // each bad run comes out as the same three-byte sequence.
  const std::vector<StemCase> cases = {
      {"out/gun", "gun"},
      {"out/gun.old", "gun"},
      {"out\\tex\\wood_albedo.png", "wood_albedo"},
      {"wood_albedo", "wood_albedo"},
      {"dir/.hidden", ".hidden"},
      {"dir/a.b.c", "a.b"},
      {"dir/name.", "name"},
      {"dir/sub/", "sub"},
      {"dir/sub/.", "sub"},
      {"", ""},
      {"dir/..", ""},
      {"bad\xFFname", "bad\xEF\xBF\xBDname"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(fbx_file_stem(c.path), c.stem) << c.path;
}

TEST(FbxModelWriter, OutputPathGetsTheFbxExtensionAndNamesTheRoot) {
  const auto dir = test_output_dir();
  Model m;
  // An empty model still saves, and ".fbx" is added to the path that has no extension.
  ASSERT_TRUE(save_model_fbx(dir / "gun", m).has_value());
  ASSERT_TRUE(std::filesystem::exists(dir / "gun.fbx"));
  const auto gun = vantor::testing::walk_fbx_file(dir / "gun.fbx");
  EXPECT_TRUE(gun.problems.empty()) << vantor::testing::fbx_problems_text(gun);
  auto objects = scene_objects(gun);
  // The only object is the root null, named after the stem.
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].name, "gun");

  // Removing the first file makes the exists check below prove that the second save wrote gun.fbx.
  std::filesystem::remove(dir / "gun.fbx");
  // ".old" is replaced by ".fbx" rather than having ".fbx" appended, and nothing is written at the
  // given path itself.
  ASSERT_TRUE(save_model_fbx(dir / "gun.old", m).has_value());
  EXPECT_TRUE(std::filesystem::exists(dir / "gun.fbx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "gun.old"));
  auto walked = vantor::testing::walk_fbx_file(dir / "gun.fbx");
  EXPECT_TRUE(walked.problems.empty()) << vantor::testing::fbx_problems_text(walked);
  EXPECT_EQ(scene_objects(walked).at(0).name, "gun");
}

TEST(FbxModelWriter, UnwritableFolderIsAnIoError) {
  // Saving into a folder that does not exist gives no value and an Io error.
  auto saved = save_model_fbx(test_output_dir() / "missing" / "model", Model{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, ErrorKind::Io);
}

// `what` labels the case in failure output, `build` makes the model, and `value` is the bone index
// the error must report.
struct InvariantCase {
  const char* what;
  Model (*build)();
  std::uint64_t value;
};

TEST(FbxModelWriter, BrokenBoneIndicesFailWithoutAFile) {
  const std::vector<InvariantCase> cases = {
      {"parent after its child",
       [] {
         Model m;
         m.skeleton.bones.resize(2);
         // Bone 0 names bone 1 as its parent, which is listed after it, so the error reports 1.
         m.skeleton.bones[0].parent = 1;
         return m;
       },
       1},
      {"bone its own parent",
       [] {
         Model m;
         m.skeleton.bones.resize(1);
         // A bone that is its own parent is rejected with its own index, 0.
         m.skeleton.bones[0].parent = 0;
         return m;
       },
       0},
      {"influence beyond the bones",
       [] {
         Model m = two_bone_two_mesh_model();
         // Bone index 9 where the fixture has only two bones, so the error reports 9.
         m.meshes[1].vertices.vertex_mut(3).set_weight(0, {9, 1.0f});
         return m;
       },
       9},
      {"influences without bones",
       [] {
         Model m;
         // An influence slot with no bones at all is rejected, reporting bone 0.
         m.meshes.push_back(simple_mesh(3, 0, 1, 0));
         return m;
       },
       0},
  };
  for (const auto& c : cases) {
    const auto path = test_output_dir() / "broken";
    // The old file is removed first, so the existence check below shows that the failing save left
    // no file.
    std::filesystem::remove(test_output_dir() / "broken.fbx");
    auto saved = save_model_fbx(path, c.build());
    ASSERT_FALSE(saved.has_value()) << c.what;
    EXPECT_EQ(saved.error().kind, ErrorKind::InvalidFormat) << c.what;
    // value carries the offending bone index, so each invariant is told apart by its number and
    // not just by the error kind.
    EXPECT_EQ(saved.error().value, c.value) << c.what;
    EXPECT_FALSE(std::filesystem::exists(test_output_dir() / "broken.fbx")) << c.what;
  }
}

}  // namespace
}  // namespace vantor::fbx_test
