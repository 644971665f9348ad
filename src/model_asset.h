#pragma once
// The model reader: an asset's "modeldata.mdl" (skeleton, vertex streams, 16-bit index data,
// parts, bone palettes) and optional "materialmap.bin" (the material list) become a Model whose
// faces are regrouped into one mesh per material.
//
// "modeldata.mdl" opens with a 128-byte header of u32 counts and table offsets (bones at 16/24/28,
// material names at 52/56, parts at 68/72, vertex elements at 76/80/84, streams at 88/92/104,
// meshes at 96/100, index data at 112, palettes at 116/120/124). A mesh's vertices are read
// element after element from each stream; a vertex finds its bone palette through the parts
// whose faces name it.
//
// Limits, beyond the format's own checks: a face index must lie below its mesh's vertex count,
// a bone's parent must be an earlier bone, and in a model with bones every influence must name
// an existing bone (InvalidData otherwise); a stream must hold every vertex of a mesh before the
// mesh's vertices are allocated; everything the member decodes to is capped by its DecodeBudget.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <vantor/core/bulk_buffer.h>
#include <vantor/core/shared_types.h>
#include <vantor/model/model.h>

#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

struct ExportContext;
class AssetMap;

// One entry of "materialmap.bin": a material's name and the id of its material asset.
struct ModelMaterialReference {
  std::string name;
  vantor::AssetId id = 0;
  friend bool operator==(const ModelMaterialReference&, const ModelMaterialReference&) = default;
};

// A model as its members describe it, before its materials are built: bones, one mesh per mesh
// of the member (no materials yet) and the parts to regroup them by.
struct ModelGeometry {
  vantor::model::Model model;
  std::vector<vantor::model::MeshPart> parts;
  std::vector<std::string> material_names;  // the names "modeldata.mdl" lists
  // The list of "materialmap.bin", when that member was read; else the model's materials are
  // named after `material_names`.
  std::optional<std::vector<ModelMaterialReference>> material_map;
};

// Reads "modeldata.mdl" and, when present and readable, "materialmap.bin" of `entry`.
ReaderResult<ModelGeometry> read_model_geometry(const ResourceEntry& entry);

// The reader's core over member bytes; `material_map` is absent when that member is missing
// or could not be read.
ReaderResult<ModelGeometry> parse_model_geometry(vantor::BulkBytes model_data,
                                                 std::optional<vantor::BulkBytes> material_map);

// The materials of a model whose material assets are not consulted: one per entry of the
// material map (or, without one, per material name), named so, without textures or values.
std::vector<vantor::model::Material> unbuilt_materials(const ModelGeometry& geometry);

// The model of `entry` with its materials built from their material assets (in parallel on the
// worker pool). `model_folder` is the export's model folder: given, the materials' textures are
// exported as the settings ask; absent (the preview), nothing is written. The asset map is
// read-locked for the whole call.
ReaderResult<vantor::model::Model> load_model_asset(const ResourceEntry& entry, const ExportContext& context,
                                                    const std::optional<std::filesystem::path>& model_folder);

// One material per reference, in reference order: the material asset of the reference's id
// (through `export_material`, renamed after the reference), or an empty one of that name.
std::vector<vantor::model::Material> build_model_materials(
    const std::vector<ModelMaterialReference>& references, const AssetMap& assets, const ExportContext& context,
    const std::optional<std::filesystem::path>& model_folder);

// Gives the geometry its materials (in material-map order) and regroups its faces into one
// mesh per material name.
ReaderResult<vantor::model::Model> assemble_model(ModelGeometry geometry,
                                                  std::vector<vantor::model::Material> materials);

}  // namespace duskreaver
