#pragma once
// Writes a model as a binary FBX 7.4 file: the skeleton as "LimbNode" models under a "Joints"
// null, one Lambert material per material with its diffuse and normal-map texture, and per mesh
// a "Mesh" model and geometry (positions, triangles, normals, every UV and colour layer, the
// material layer) under a root null named after the file, with a skin deformer, one cluster per
// influencing bone and a bind pose for skinned meshes.
//
// Not written: hairs, blend shapes, IK handles, constraints, mesh names (meshes are numbered),
// material values and the up axis (both null models carry a pre-rotation of -90 degrees about
// X instead). Limits: those of the FBX document (a file below 4 GiB).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "vantor/core/error.h"
#include "vantor/model/model.h"

namespace vantor::model {

// Writes `model` to `path` with its extension set to "fbx"; the root null is named after the
// path's file stem ("VantorModel" when it has none). Fails with InvalidFormat, creating no
// file, when a bone's parent is not an earlier bone or an influence names no bone (also in a
// model without bones); with TooLarge when the file would pass 4 GiB; otherwise returns the
// first I/O failure. The model is only read.
Result<void> save_model_fbx(std::filesystem::path path, const Model& model);

// The bind matrix of a bone from its world rotation, position and scale, 16 values in the
// order they are written: for k = 0..2 column k of the rotation times (sx, sy, sz) and a 0,
// then the position and 1. Computed in 32-bit floats.
std::array<float, 16> fbx_bone_matrix(const Bone& bone);

// The general 4 x 4 inverse of 16 values in that order (adjugate over determinant, in 32-bit
// floats). A singular matrix gives infinities or NaN as the division does.
std::array<float, 16> fbx_matrix_inverse(const std::array<float, 16>& m);

// The file stem of `path` as the FBX writer names things: the last component (separated by
// '/' or '\\'), up to its last dot unless that dot is its first character, with invalid UTF-8
// replaced by U+FFFD; empty when there is none (an empty path, or one ending in "..").
std::string fbx_file_stem(std::string_view path);

}  // namespace vantor::model
