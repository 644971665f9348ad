#pragma once
// Writes a model as a Wavefront OBJ file with its MTL material library: de-indexed triangles
// (every corner has its own v, vt and vn line), one group per mesh and one material per model
// material. Skeleton, weights, blend shapes, hairs, colours and every UV layer but the first
// are not written.

#include <filesystem>
#include <string_view>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// Writes the OBJ text of `model` to `obj` (naming "{stem}.mtl" as its library), then the MTL
// text to `mtl`, and finishes both writers; the first failure stops the export.
Result<void> write_obj(const Model& model, BufferedFileWriter& obj, BufferedFileWriter& mtl, std::string_view stem);

// Writes `model` to `base` with extension "obj" and its library to `base` with extension
// "mtl"; both files are created before anything is written, the OBJ first. A model that breaks
// the index invariants fails before any file is created.
Result<void> save_model_obj(const std::filesystem::path& base, const Model& model);

}  // namespace vantor::model
