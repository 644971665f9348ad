/*
 * Gives the particle count a hair needs: each segment entry s adds s + 1, summed in 64 bits.
 */
#include "vantor/model/hair.h"

namespace vantor::model {

std::uint64_t Hair::expected_particle_count() const {
  std::uint64_t n = 0;
  for (std::uint32_t s : segments) n += std::uint64_t{s} + 1;
  return n;
}

}  // namespace vantor::model
