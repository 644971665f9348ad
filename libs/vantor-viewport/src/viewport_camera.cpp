#include "vantor/viewport/viewport_camera.h"

#include <algorithm>
#include <array>
#include <cmath>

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

// A point placed by a matrix (an affine one: the fourth row is not used).
Vector3 place(const Mat4& m, Vector3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
bool finite(Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Visits each face of a model's meshes that draws something as visit(corners, drawn), the
// corners placed by a matrix. `drawn` is the face's doubled area times the unit vector to the
// side it is drawn from, in double. Left out: faces with a corner out of range or not finite
// once placed, and faces whose `drawn` is exactly zero: placed corners on one point or one line
// (up to rounding: two corners at one point always give zero, and so do corners whose products
// cancel exactly). With finite float corners every product stays finite in double.
template <class Visit>
void for_each_face(const vantor::model::Model& model, const Mat4& m, Visit&& visit) {
  for (const vantor::model::Mesh& mesh : model.meshes) {
    const std::size_t count = mesh.vertices.len();
    for (const vantor::model::Face& face : mesh.faces) {
      if (face[0] >= count || face[1] >= count || face[2] >= count) continue;
      Vector3 p[3];
      for (int k = 0; k < 3; ++k) p[k] = place(m, mesh.vertices.vertex(face[k]).position());
      if (!finite(p[0]) || !finite(p[1]) || !finite(p[2])) continue;
      const double e1[3] = {double{p[1].x} - p[0].x, double{p[1].y} - p[0].y, double{p[1].z} - p[0].z};
      const double e2[3] = {double{p[2].x} - p[0].x, double{p[2].y} - p[0].y, double{p[2].z} - p[0].z};
      // Clockwise on the screen is the front: the side opposite the right-handed normal.
      const std::array<double, 3> drawn = {-(e1[1] * e2[2] - e1[2] * e2[1]), -(e1[2] * e2[0] - e1[0] * e2[2]),
                                           -(e1[0] * e2[1] - e1[1] * e2[0])};
      if (drawn[0] == 0.0 && drawn[1] == 0.0 && drawn[2] == 0.0) continue;
      visit(p, drawn);
    }
  }
}

// Grows a box by points placed by a matrix; points that are not finite once placed are skipped.
class BoxBuilder {
 public:
  explicit BoxBuilder(const Mat4& m) : m_(m) {}
  void add(Vector3 p) { add_placed(place(m_, p)); }
  void add_placed(Vector3 q) {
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
  for_each_face(model, model_matrix, [&](const Vector3(&p)[3], const std::array<double, 3>&) {
    for (int k = 0; k < 3; ++k) box.add_placed(p[k]);
  });
  for (const vantor::model::Hair& hair : model.hairs) {
    for (const Vector3& p : hair.particles) box.add(p);
  }
  if (box.box()) return box.box();
  for (const vantor::model::Bone& bone : model.skeleton.bones) box.add(bone.world_position);
  return box.box();
}

Facing model_facing(const vantor::model::Model& model, const Mat4& model_matrix) {
  // In double: no product of float coordinates overflows, and many small faces add up.
  double sum[3] = {0.0, 0.0, 0.0};
  double area = 0.0;
  for_each_face(model, model_matrix, [&](const Vector3(&)[3], const std::array<double, 3>& drawn) {
    const double length = std::sqrt(drawn[0] * drawn[0] + drawn[1] * drawn[1] + drawn[2] * drawn[2]);
    for (int i = 0; i < 3; ++i) sum[i] += drawn[i];
    area += length;
  });
  const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  Facing facing;
  if (!(length > 0.0) || !(area > 0.0)) return facing;
  facing.toward = {static_cast<float>(sum[0] / length), static_cast<float>(sum[1] / length),
                   static_cast<float>(sum[2] / length)};
  facing.share = static_cast<float>(std::min(length / area, 1.0));
  return facing;
}

OrbitView fitted_view(const Bounds& bounds, float width, float height, const Facing& facing) noexcept {
  const Fit fit = fit_box(bounds, width, height);
  OrbitView view;
  view.camera.distance = static_cast<float>(fit.distance);
  view.target = {static_cast<float>(fit.centre[0]), static_cast<float>(fit.centre[1]), static_cast<float>(fit.centre[2])};
  Vector3 eye;  // the way from the target to the eye
  if (facing.share >= ONE_WAY_SHARE) {
    eye = facing.toward;
  } else if (const std::optional<int> axis = flat_axis(bounds)) {
    const float along[3] = {facing.toward.x, facing.toward.y, facing.toward.z};
    const float side = along[*axis] < 0.0f ? -1.0f : 1.0f;
    eye = {*axis == 0 ? side : 0.0f, *axis == 1 ? side : 0.0f, *axis == 2 ? side : 0.0f};
  } else {
    return view;
  }
  // Straight above or below the azimuth is 0 (+X to the right); the polar angle stays off the
  // pole, further off when the eye's small sideways step is lost in the target's coordinates.
  // Beyond 45 degrees it is no view from above any more.
  OrbitView seen = view;
  seen.camera.azimuth = eye.x == 0.0f && eye.z == 0.0f ? 0.0f : std::atan2(eye.x, eye.z);
  const float polar = std::acos(std::clamp(eye.y, -1.0f, 1.0f));
  for (float off = POLE_OFFSET; off < 0.8f; off *= 2.0f) {
    seen.camera.polar = std::clamp(polar, off, PI - off);
    if (well_defined(seen)) return seen;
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
