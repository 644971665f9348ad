#pragma once
// The model export dispatch: one call writes a model in one of the seven model formats.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// The model formats, numbered as in the model-format setting.
enum class ModelFileType : std::uint8_t {
  Obj = 0,           // B.obj and B.mtl
  Smd = 1,           // B.smd
  XnaLara = 2,       // B.mesh.ascii
  XModelExport = 3,  // B.xmodel_export
  Cast = 4,          // B.cast
  Maya = 5,          // B.ma, and {stem}_BIND.mel when the model has bones
  Fbx = 6,           // B.fbx
};

// The extension the format sets on the base path ("obj", "mesh.ascii", ...); empty for a
// value outside the enumeration.
std::string_view model_file_extension(ModelFileType type) noexcept;

// Writes `model` in format `type` to `base` (its extension replaced by the format's) and
// returns the first failure: creating a file, a write or the final flush. The model is only
// read, so several calls may share it at the same time. A value outside the enumeration is an
// InvalidArgument error naming it.
Result<void> save_model(const Model& model, std::filesystem::path base, ModelFileType type);

}  // namespace vantor::model
