#pragma once
// Bones (a parent always before its children), IK handles and constraints.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/model/math.h"

namespace vantor::model {

struct Bone {
  std::optional<std::string> name;
  std::int32_t parent = -1;  // index of an earlier bone; negative for a root
  Vector3 local_position;
  Quaternion local_rotation;
  Vector3 local_scale{1.0f, 1.0f, 1.0f};
  Vector3 world_position;
  Quaternion world_rotation;
  Vector3 world_scale{1.0f, 1.0f, 1.0f};
  bool segment_scale_compensate = false;
};

struct IkHandle {
  std::optional<std::string> name;
  std::uint64_t start_bone = 0;
  std::uint64_t end_bone = 0;
  std::optional<std::uint64_t> target_bone;
  std::optional<std::uint64_t> pole_vector_bone;
  std::optional<std::uint64_t> pole_bone;
  std::optional<Vector3> target_offset;  // a position: scaled with the model
  bool use_target_rotation = false;
};

enum class ConstraintType : std::uint8_t { Point = 0, Orient = 1, Scale = 2 };

// The offset of a constraint: none (monostate), keep the bones' offset, a vector (a position,
// scaled with the model) or a quaternion.
struct MaintainOffset {
  friend bool operator==(const MaintainOffset&, const MaintainOffset&) = default;
};
using ConstraintOffset = std::variant<std::monostate, MaintainOffset, Vector3, Quaternion>;

struct Constraint {
  std::optional<std::string> name;
  ConstraintType constraint_type = ConstraintType::Point;
  std::uint64_t constraint_bone = 0;
  std::uint64_t target_bone = 0;
  ConstraintOffset offset;
  float weight = 1.0f;
  bool skip_x = false;
  bool skip_y = false;
  bool skip_z = false;
};

struct Skeleton {
  std::vector<Bone> bones;
  std::vector<IkHandle> ik_handles;
  std::vector<Constraint> constraints;

  // Fills every bone's world position, rotation and scale from the local ones, in list order:
  // rotation = parent rotation * local (Hamilton product), scale = parent scale * local, and
  // position = parent position + parent scale * (parent rotation applied to the local position),
  // a quaternion of any length rotating as its normalised form and the zero quaternion as the
  // identity. A parent that is not an earlier bone is an InvalidFormat error naming it; bones
  // before it are already filled.
  Result<void> compute_world_transforms();
};

// A 4 x 4 matrix of 32-bit floats stored row after row.
using RowMajorMatrix4 = std::array<float, 16>;

// The product a * b: c(i, j) = sum over k of a(i, k) * b(k, j).
RowMajorMatrix4 matrix_multiply(const RowMajorMatrix4& a, const RowMajorMatrix4& b);

}  // namespace vantor::model
