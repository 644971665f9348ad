#include "vantor/viewport/viewport_camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantor::viewport {
namespace {

Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 mul(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length only when it exceeds the epsilon. Each component is divided: multiplying
// by the reciprocal of the length can land one bit off.
Vector3 normalize_or_keep(Vector3 v) {
  const float length = std::sqrt(dot(v, v));
  return length > NORMALIZE_EPSILON ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}
Vector3 direction(const Camera& c) {
  return {std::sin(c.polar) * std::sin(c.azimuth), std::cos(c.polar), std::sin(c.polar) * std::cos(c.azimuth)};
}

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

constexpr float HALF_PI = 1.5707964f;

// A point placed by a matrix (an affine one: the fourth row is not used).
Vector3 place(const Mat4& m, Vector3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
bool finite(Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The vertices of a mesh that its faces use; corners out of range are left out.
std::vector<bool> used_vertices(const vantor::model::Mesh& mesh) {
  std::vector<bool> used(mesh.vertices.len(), false);
  for (const vantor::model::Face& face : mesh.faces) {
    for (const std::uint32_t corner : face) {
      if (corner < used.size()) used[corner] = true;
    }
  }
  return used;
}

// Grows a box by points placed by a matrix; points that are not finite once placed are skipped.
class BoxBuilder {
 public:
  explicit BoxBuilder(const Mat4& m) : m_(m) {}
  void add(Vector3 p) {
    const Vector3 q = place(m_, p);
    if (!finite(q)) return;
    if (!box_) {
      box_ = Bounds{q, q};
      return;
    }
    box_->min = {std::min(box_->min.x, q.x), std::min(box_->min.y, q.y), std::min(box_->min.z, q.z)};
    box_->max = {std::max(box_->max.x, q.x), std::max(box_->max.y, q.y), std::max(box_->max.z, q.z)};
  }
  const std::optional<Bounds>& box() const { return box_; }

 private:
  const Mat4& m_;
  std::optional<Bounds> box_;
};

// The fit of a box, in double precision so that no sum or square of float coordinates
// overflows; every value is clamped into MAX_FIT_EXTENT.
struct Fit {
  double centre[3];
  double radius;
  double distance;
};

double limit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -double{MAX_FIT_EXTENT}, double{MAX_FIT_EXTENT}); }

Fit fit_box(const Bounds& b, float width, float height) {
  // The tangent of the vertical half angle (32.5 degrees, as the projection); the horizontal
  // half angle is the smaller one when the viewport is narrower than tall.
  constexpr double TAN_HALF_VERTICAL = 0.6370703;
  double aspect = static_cast<double>(width) / static_cast<double>(height);
  if (!(aspect < 1.0)) aspect = 1.0;  // also NaN
  if (!(aspect > 1e-3)) aspect = 1e-3;
  const double t = TAN_HALF_VERTICAL * aspect;
  const double sin_half = t / std::sqrt(1.0 + t * t);

  const double lo[3] = {b.min.x, b.min.y, b.min.z};
  const double hi[3] = {b.max.x, b.max.y, b.max.z};
  Fit fit{};
  double square = 0.0;
  for (int i = 0; i < 3; ++i) {
    fit.centre[i] = limit((lo[i] + hi[i]) * 0.5);
    const double side = hi[i] - lo[i];
    square += side * side;
  }
  fit.radius = std::isnan(square) ? 0.0 : std::min(std::sqrt(square) * 0.5, double{MAX_FIT_EXTENT});
  fit.distance = std::clamp(fit.radius / sin_half, double{MIN_FIT_DISTANCE}, double{MAX_FIT_EXTENT});
  return fit;
}

// The axis (0 x, 1 y, 2 z) a flat box is thin along; none for any other box.
std::optional<int> flat_axis(const Bounds& b) {
  const double side[3] = {double{b.max.x} - b.min.x, double{b.max.y} - b.min.y, double{b.max.z} - b.min.z};
  const double largest = std::max({side[0], side[1], side[2]});
  if (!(largest > 0.0)) return std::nullopt;  // a point
  int thin = 0;
  for (const int axis : {2, 1}) {  // ties keep the eye level: X, then Z, then Y
    if (side[axis] < side[thin]) thin = axis;
  }
  if (!(side[thin] <= largest * FLAT_RATIO)) return std::nullopt;
  return thin;
}

// Whether the look-at of a view has a side vector: it has none when the eye lies on the
// vertical through the target (as far as float coordinates tell them apart).
bool well_defined(const OrbitView& view) {
  const Mat4 m = look_at_view(eye_position(view.camera, view.target), view.target, view.camera.up_sign);
  const float side = m[0] * m[0] + m[4] * m[4] + m[8] * m[8];
  return side > 0.5f && side < 2.0f;
}

}  // namespace

Vector3 eye_position(const Camera& camera, Vector3 target) noexcept {
  return add(target, mul(direction(camera), camera.distance));
}

Mat4 perspective_projection(float width, float height, float far_clip) noexcept {
  constexpr float top = 0.06370703f;  // 0.1 * tan(32.5 degrees)
  const float right = (width / height) * top;
  const float f = far_clip;
  Mat4 m{};
  m[0] = 0.2f / (right + right);
  m[5] = 1.5696855f;  // 0.2 / (2 * top)
  m[8] = (right - right) / (right + right);
  m[10] = -(f + 0.1f) / (f - 0.1f);
  m[11] = -1.0f;
  m[14] = (2.0f * f * -0.1f) / (f - 0.1f);
  return m;
}

Mat4 orthographic_projection(float width, float height) noexcept {
  Mat4 m{};
  m[0] = 2.0f / width;
  m[5] = 2.0f / (0.0f - height);
  m[10] = -0.5f;
  m[12] = width / (0.0f - width);
  m[13] = height / height;
  m[14] = 0.5f;
  m[15] = 1.0f;
  return m;
}

Mat4 image_view_matrix(float width, float height, float image_width, float image_height, float scale) noexcept {
  Mat4 m{};
  m[0] = scale;
  m[5] = scale;
  m[12] = (width - image_width * scale) * 0.5f;
  m[13] = (height - image_height * scale) * 0.5f;
  m[15] = 1.0f;
  return m;
}

Mat4 look_at_view(Vector3 eye, Vector3 target, float up_sign) noexcept {
  const Vector3 b = normalize_or_keep(sub(eye, target));
  const Vector3 s = normalize_or_keep(cross(Vector3{0.0f, up_sign, 0.0f}, b));
  const Vector3 u = cross(b, s);
  return {s.x, u.x, b.x, 0.0f,  //
          s.y, u.y, b.y, 0.0f,  //
          s.z, u.z, b.z, 0.0f,  //
          -dot(s, eye), -dot(u, eye), -dot(b, eye), 1.0f};
}

Mat4 mat4_inverse(const Mat4& m) noexcept {
  // Adjugate over determinant; the formula holds for either storage order.
  Mat4 inv;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  for (float& v : inv) v /= det;
  return inv;
}

Mat4 up_axis_matrix(vantor::model::Axis axis) noexcept {
  switch (axis) {
    case vantor::model::Axis::X:
      return {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    case vantor::model::Axis::Z:
      return {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    case vantor::model::Axis::Y:
      break;
  }
  return MAT4_IDENTITY;
}

std::uint32_t fit_zoom(float width, float height, float image_width, float image_height) noexcept {
  // fmin drops a NaN side (0 / 0) in favour of the other ratio.
  const float ratio = std::fmin(width / image_width, height / image_height);
  const float percent = ratio * 100.0f;
  std::uint32_t zoom;
  if (!(percent > 0.0f)) {
    zoom = 0;  // negative or NaN
  } else if (percent > 4294967040.0f) {
    zoom = 4294967295u;
  } else {
    zoom = static_cast<std::uint32_t>(percent);
  }
  return zoom < 100u ? zoom : 100u;
}

std::optional<Bounds> model_bounds(const vantor::model::Model& model, const Mat4& model_matrix) {
  BoxBuilder box(model_matrix);
  for (const vantor::model::Mesh& mesh : model.meshes) {
    const std::vector<bool> used = used_vertices(mesh);
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (used[i]) box.add(mesh.vertices.vertex(i).position());
    }
  }
  for (const vantor::model::Hair& hair : model.hairs) {
    for (const Vector3& p : hair.particles) box.add(p);
  }
  if (box.box()) return box.box();
  for (const vantor::model::Bone& bone : model.skeleton.bones) box.add(bone.world_position);
  return box.box();
}

Vector3 model_front(const vantor::model::Model& model, const Mat4& model_matrix) {
  // In double: no product of float coordinates overflows, and many small faces add up.
  double sum[3] = {0.0, 0.0, 0.0};
  for (const vantor::model::Mesh& mesh : model.meshes) {
    const std::size_t count = mesh.vertices.len();
    for (const vantor::model::Face& face : mesh.faces) {
      if (face[0] >= count || face[1] >= count || face[2] >= count) continue;
      Vector3 p[3];
      for (int k = 0; k < 3; ++k) p[k] = place(model_matrix, mesh.vertices.vertex(face[k]).position());
      if (!finite(p[0]) || !finite(p[1]) || !finite(p[2])) continue;
      const double e1[3] = {double{p[1].x} - p[0].x, double{p[1].y} - p[0].y, double{p[1].z} - p[0].z};
      const double e2[3] = {double{p[2].x} - p[0].x, double{p[2].y} - p[0].y, double{p[2].z} - p[0].z};
      // Clockwise on the screen is the front: the side opposite the right-handed normal.
      sum[0] -= e1[1] * e2[2] - e1[2] * e2[1];
      sum[1] -= e1[2] * e2[0] - e1[0] * e2[2];
      sum[2] -= e1[0] * e2[1] - e1[1] * e2[0];
    }
  }
  return {static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
}

OrbitView fitted_view(const Bounds& bounds, float width, float height, Vector3 front) noexcept {
  const Fit fit = fit_box(bounds, width, height);
  OrbitView view;
  view.camera.distance = static_cast<float>(fit.distance);
  view.target = {static_cast<float>(fit.centre[0]), static_cast<float>(fit.centre[1]), static_cast<float>(fit.centre[2])};
  const std::optional<int> axis = flat_axis(bounds);
  if (!axis) return view;
  const float along[3] = {front.x, front.y, front.z};
  const bool positive = !(along[*axis] < 0.0f);
  OrbitView flat = view;
  if (*axis == 0) {
    flat.camera.azimuth = positive ? HALF_PI : -HALF_PI;
    flat.camera.polar = HALF_PI;
    return flat;
  }
  if (*axis == 2) {
    flat.camera.azimuth = positive ? 0.0f : PI;
    flat.camera.polar = HALF_PI;
    return flat;
  }
  // Above or below: just off the pole, further off when the eye's small sideways step is lost
  // in the target's coordinates; beyond 45 degrees it is no view from above any more.
  flat.camera.azimuth = 0.0f;
  for (float off = POLE_OFFSET; off < 0.8f; off *= 2.0f) {
    flat.camera.polar = positive ? off : PI - off;
    if (well_defined(flat)) return flat;
  }
  return view;
}

float fitted_reach(const Bounds& bounds, float width, float height) noexcept {
  const Fit fit = fit_box(bounds, width, height);
  return static_cast<float>((fit.distance + fit.radius) * 1.01);
}

void orbit(Camera& c, float dx, float dy) noexcept {
  c.azimuth = c.up_sign > 0.0f ? c.azimuth + dx / 200.0f : c.azimuth - dx / 200.0f;
  c.polar = c.polar + dy / 200.0f;
  if (c.polar > PI) {
    c.polar -= TWO_PI;
  } else if (c.polar < -TWO_PI) {
    c.polar += TWO_PI;
  }
  const bool upright = (c.polar > 0.0f && c.polar < PI) || (c.polar > -TWO_PI && c.polar < -PI);
  c.up_sign = upright ? 1.0f : -1.0f;
}

void dolly(Camera& c, Vector3& target, float amount) noexcept {
  c.distance = c.distance + amount;
  if (c.distance <= 0.0f) {
    c.distance = 30.0f;
    const Vector3 eye = add(target, mul(direction(c), 30.0f));
    const Vector3 forward = normalize_or_keep(sub(target, eye));
    target = add(target, mul(forward, 30.0f));
  }
}

void pan(Camera& c, Vector3& target, float dx, float dy) noexcept {
  const float px = dx * 0.1f;
  const float py = dy * 0.1f;
  const Vector3 eye = eye_position(c, target);
  const Vector3 f = normalize_or_keep(sub(target, eye));
  const Vector3 r = cross(f, Vector3{0.0f, c.up_sign, 0.0f});
  const Vector3 v = cross(f, r);
  target = add(target, mul(add(mul(r, px), mul(v, py)), c.distance * 0.01f));
}

}  // namespace vantor::viewport
