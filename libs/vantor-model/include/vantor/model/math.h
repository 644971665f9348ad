#pragma once
// The small value types of models: vectors, quaternions and the up axis.

#include <cstdint>

namespace vantor::model {

struct Vector2 {
  float x = 0.0f, y = 0.0f;
  friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

// A rotation; w is the scalar part. The identity is (0, 0, 0, 1).
struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Quaternion) == 16,
              "vectors are packed floats, copied straight into files");

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

// The Hamilton product a * b (applying b first, then a).
constexpr Quaternion quaternion_multiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace vantor::model
