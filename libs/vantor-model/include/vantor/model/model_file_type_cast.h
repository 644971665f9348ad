#pragma once
// Writes a model as a Cast file: skeleton with IK handles and constraints, materials with their
// texture files and colours, meshes with every vertex attribute and blend shapes, and hairs.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// Writes `model` to `path` with its extension set to "cast". Fails without creating the file
// on a model that breaks the index invariants or does not fit the format's 32-bit fields;
// otherwise returns the first I/O failure. The model is only read.
Result<void> save_model_cast(std::filesystem::path path, const Model& model);

// The up axis as Cast's Meta node writes it: "x", "y" or "z".
const char* cast_axis_letter(Axis axis);

// The property name under which a material references a texture or colour of `usage`: the
// usage's fixed slot name, or "extra{counter}" for Unknown/Count and for a name already used.
std::string cast_material_slot(std::uint32_t& extra_counter, std::set<std::string>& used, TextureUsage usage);

}  // namespace vantor::model
