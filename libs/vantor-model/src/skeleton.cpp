/*
 * Derives a skeleton's world transforms from its local ones in one forward pass over the bones,
 * and multiplies row-major 4x4 matrices.
 */
#include "vantor/model/skeleton.h"

#include <fmt/format.h>

namespace vantor::model {
namespace {

// `v` rotated by `q` taken as its normalised form; the zero quaternion leaves `v` alone.
Vector3 rotate(const Quaternion& q, const Vector3& v) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  // Using 2/n instead of 2 divides out the quaternion's length, so an unnormalised quaternion
  // rotates like its unit form. An n of zero makes s zero and the rotation the identity.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  return {(1.0f - s * (y * y + z * z)) * v.x + s * (x * y - w * z) * v.y + s * (x * z + w * y) * v.z,
          s * (x * y + w * z) * v.x + (1.0f - s * (x * x + z * z)) * v.y + s * (y * z - w * x) * v.z,
          s * (x * z - w * y) * v.x + s * (y * z + w * x) * v.y + (1.0f - s * (x * x + y * y)) * v.z};
}

}  // namespace

Result<void> Skeleton::compute_world_transforms() {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    Bone& bone = bones[i];
    // A negative parent marks a root, whose world values are its local ones.
    if (bone.parent < 0) {
      bone.world_position = bone.local_position;
      bone.world_rotation = bone.local_rotation;
      bone.world_scale = bone.local_scale;
      continue;
    }
    // Parents must come before their children. The first bone that breaks this rule fails the
    // call, and every earlier bone has already been updated.
    if (static_cast<std::size_t>(bone.parent) >= i)
      return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(bone.parent), fmt::format("parent of bone {}", i));
    const Bone& parent = bones[static_cast<std::size_t>(bone.parent)];
    bone.world_rotation = quaternion_multiply(parent.world_rotation, bone.local_rotation);
    bone.world_scale = {parent.world_scale.x * bone.local_scale.x, parent.world_scale.y * bone.local_scale.y,
                        parent.world_scale.z * bone.local_scale.z};
    const Vector3 r = rotate(parent.world_rotation, bone.local_position);
    // The rotated local position is scaled per axis by the parent's world scale. A parent at (1,
    // 0, 0) with scale 2 and no rotation, and a local position of (0, 1, 0), gives (1, 2, 0).
    bone.world_position = {parent.world_position.x + parent.world_scale.x * r.x,
                           parent.world_position.y + parent.world_scale.y * r.y,
                           parent.world_position.z + parent.world_scale.z * r.z};
  }
  return {};
}

RowMajorMatrix4 matrix_multiply(const RowMajorMatrix4& a, const RowMajorMatrix4& b) {
  RowMajorMatrix4 c{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      float sum = 0.0f;
      // Element (i, j) sits at i * 4 + j; c(i, j) is row i of a times column j of b.
      for (std::size_t k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      c[i * 4 + j] = sum;
    }
  }
  return c;
}

}  // namespace vantor::model
