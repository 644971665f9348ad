#pragma once
// Writes a model in the XNALara "mesh.ascii" text format: the bones (name, parent, world
// position), then each mesh with one texture slot per UV layer, its vertices (position, normal,
// colour, UVs and, when the model has bones, the four largest weights renormalised) and its
// triangles. No banner. Blend shapes, hairs, IK handles and constraints are not written.

#include <array>
#include <cstdint>
#include <filesystem>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// The four influences XNALara keeps for one vertex.
struct XnaWeights {
  std::array<std::uint16_t, 4> bones{};
  std::array<float, 4> weights{};
};

// The four largest positive weights of `vertex` in descending order (an earlier influence
// before a later one of equal weight), divided by their sum when that exceeds 2^-23.
XnaWeights select_xna_weights(const Vertex& vertex, std::size_t influences);

// Writes the mesh.ascii text of `model` to `file` and finishes it; the first failure stops it.
Result<void> write_xna(const Model& model, BufferedFileWriter& file);

// Writes `model` to `base` with extension "mesh.ascii". A model that breaks the index
// invariants fails before the file is created.
Result<void> save_model_xna(const std::filesystem::path& base, const Model& model);

}  // namespace vantor::model
