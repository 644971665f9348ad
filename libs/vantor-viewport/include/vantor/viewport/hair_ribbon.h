#pragma once
// Hair strands as a mesh the preview can draw.

#include "vantor/model/hair.h"
#include "vantor/model/model.h"

namespace vantor::viewport {

// Each segment of each strand as two overlapping triangles offset by (0, 0, 0.01); 24-byte
// vertices (no UV), the hair's name and material. Only segments whose two particles exist are
// turned (a hair short of particles loses its incomplete segments).
model::Mesh to_ribbon_mesh(const model::Hair& hair);

}  // namespace vantor::viewport
