#pragma once
// Writes a model as a Valve SMD reference file: the bone list, one bind frame (local positions
// and XYZ Euler angles in radians) and the skinned triangles with their folded bone weights.
// Blend shapes, hairs, colours, every UV layer but the first, IK handles and constraints are
// not written.

#include <filesystem>
#include <string>
#include <string_view>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// The SMD name of a bone: trimmed, with line breaks and " * / : < > ? \ | replaced by '_'.
std::string smd_bone_name(std::string_view name);

// Writes the SMD text of `model` to `file` and finishes it; the first failure stops it.
Result<void> write_smd(const Model& model, BufferedFileWriter& file);

// Writes `model` to `base` with extension "smd". A model that breaks the index invariants
// fails before the file is created.
Result<void> save_model_smd(const std::filesystem::path& base, const Model& model);

}  // namespace vantor::model
