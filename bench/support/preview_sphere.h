#pragma once
// The preview benchmarks' model: a sphere of 250 x 200 quads (100,000 triangles) with 4
// influences per vertex over 64 bones, one textured material and one UV layer, the shape of a
// game model rather than random triangles; and its one 256 x 256 texture.

#include <optional>
#include <vector>

#include "vantor/model/model.h"
#include "vantor/texture/image.h"

namespace vantor::bench {

inline constexpr std::uint32_t PREVIEW_SPHERE_TRIANGLES = 100'000;

// The sphere (built once, shared).
const model::Model& preview_sphere();
// A fresh copy of its texture list (one image for its one material).
std::vector<std::optional<texture::Image>> preview_sphere_textures();

}  // namespace vantor::bench
