#pragma once
// Writes a model as an xmodel_export text file, format version 6: bones with their bind pose
// (world position, local scale, world axes), one global vertex list with folded weights,
// triangles with per-corner normal, colour and UVs, one object per mesh and Phong materials.
// Vertex numbers take their 32-bit keywords from 65536 vertices on, triangles of mesh 256 and
// later the "TRI16" keyword. Blend shapes, hairs, IK handles and constraints are not written.

#include <filesystem>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// Writes the xmodel_export text of `model` to `file` and finishes it; the first failure stops it.
Result<void> write_xmodel(const Model& model, BufferedFileWriter& file);

// Writes `model` to `base` with extension "xmodel_export". A model that breaks the index
// invariants fails before the file is created.
Result<void> save_model_xmodel(const std::filesystem::path& base, const Model& model);

}  // namespace vantor::model
