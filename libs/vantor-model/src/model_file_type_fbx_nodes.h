#pragma once
// The pieces of the FBX model writer shared by its source files: object names, P records, the
// null-model block, the skin of one mesh and the materials.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/fbx/fbx_document.h"
#include "vantor/model/model.h"

namespace vantor::model::fbx_nodes {

using fbx::FbxDocument;
using fbx::FbxNode;

// An object's name property: name, 0x00, 0x01, class.
std::string object_name(std::string_view name, std::string_view object_class);

// Adds an "S" property with `text`.
void add_text(FbxNode& node, std::string_view text);
// Adds a child `name` with one "I" property.
void add_int_child(FbxNode& parent, std::string_view name, std::int32_t value);
// Adds a child `name` with one "S" property.
void add_text_child(FbxNode& parent, std::string_view name, std::string_view text);
// Adds a "P" record to a Properties70 node with its four texts; the caller appends the values.
FbxNode& add_p(FbxNode& properties70, std::string_view a, std::string_view b, std::string_view c, std::string_view d);
// Adds a child `name` with a "d" array of the 16 values widened to 64-bit.
void add_matrix_child(FbxNode& parent, std::string_view name, const std::array<float, 16>& m);
// Adds an "OO" connection child -> parent.
void connect(FbxDocument& doc, std::int64_t child, std::int64_t parent);

// Appends the null-model block (version, pre-rotation -90 about X and the usual flags).
void fbx_model_node(FbxNode& model);

// Adds the skin deformer, bind pose and clusters of mesh `mesh_index` and their connections.
// Fails with InvalidFormat when an influence or one of its ancestors names no bone.
Result<void> fbx_skin_nodes(FbxDocument& doc, const Mesh& mesh, std::size_t mesh_index, std::int64_t geometry_id,
                            std::int64_t mesh_model_id, const Skeleton& skeleton,
                            const std::vector<std::int64_t>& bone_model_ids);

// Adds material `index` (a Lambert material with its diffuse and normal-map textures and their
// connections) and records its id in `material_ids[index]`.
void fbx_material_nodes(FbxDocument& doc, const Material& material, std::size_t index,
                        std::vector<std::int64_t>& material_ids);

// Adds one texture object for file name `file_name` and its "OP" connection to the material's
// property `property` ("DiffuseColor" or "NormalMap").
void fbx_texture_nodes(FbxDocument& doc, std::string_view file_name, std::int64_t material_id,
                       std::string_view property);

}  // namespace vantor::model::fbx_nodes
