#pragma once
// Hair strands: strand k owns segments[k] + 1 consecutive particles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantor/model/math.h"

namespace vantor::model {

struct Hair {
  std::optional<std::string> name;
  std::vector<std::uint32_t> segments;  // one count per strand
  std::vector<Vector3> particles;       // all strands, strand after strand
  std::optional<std::size_t> material;  // index into Model::materials

  // The particle count the strands promise: the sum of (segments + 1).
  std::uint64_t expected_particle_count() const;
};

}  // namespace vantor::model
