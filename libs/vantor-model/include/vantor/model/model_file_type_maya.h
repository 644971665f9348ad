#pragma once
// Writes a model as a Maya ASCII 8.5 scene: a fixed preamble with the four default cameras,
// a transform and polygon mesh per mesh (UV sets, colour sets, vertices, unshared edges,
// per-corner normals, faces), a Lambert network per material and the joint hierarchy under a
// "Joints" transform. Skin weights are not part of the scene: a model with bones also gets a
// MEL bind script next to it (model_file_type_maya_bind_script.h). Mesh names, blend shapes,
// hairs, IK handles and constraints are not written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// The model name of a scene: the stem of `base` as UTF-8 text (invalid bytes as U+FFFD), or
// "vantor_model" when it has none.
std::string maya_model_name(const std::filesystem::path& base);
// The low 32 bits of XXH3-64 (seed 0) of the model name's bytes.
std::uint32_t maya_model_hash(std::string_view model_name);
// "VantorMesh_{hash:02x}_{index}": the transform node of mesh `index`.
std::string maya_mesh_transform_name(std::uint32_t model_hash, std::size_t index);

// Writes the scene text of `model` to `file` and finishes it; the first failure stops it.
Result<void> write_maya_scene(const Model& model, BufferedFileWriter& file, std::string_view model_name,
                              std::uint32_t model_hash);

// Writes `model` to `base` with extension "ma" and, when it has bones, the bind script
// "{model name}_BIND.mel" in the same folder once the scene is complete. A model that breaks
// the index invariants fails before any file is created.
Result<void> save_model_maya(const std::filesystem::path& base, const Model& model);

}  // namespace vantor::model
