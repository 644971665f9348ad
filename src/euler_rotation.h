#pragma once
// The game's rotations: three angles in radians about X, Y and Z, X applied first.

#include <cmath>

#include <vantor/model/math.h>

namespace duskreaver {

// The quaternion qZ * qY * qX (Hamilton product) of angles `rx`, `ry`, `rz`.
inline vantor::model::Quaternion euler_to_quaternion(float rx, float ry, float rz) {
  using vantor::model::Quaternion;
  const Quaternion qx{std::sin(rx / 2), 0, 0, std::cos(rx / 2)};
  const Quaternion qy{0, std::sin(ry / 2), 0, std::cos(ry / 2)};
  const Quaternion qz{0, 0, std::sin(rz / 2), std::cos(rz / 2)};
  return vantor::model::quaternion_multiply(vantor::model::quaternion_multiply(qz, qy), qx);
}

}  // namespace duskreaver
