#include "vantor/viewport/viewport_camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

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

// Visits each hair particle of a model that is finite once placed by a matrix.
template <class Visit>
void for_each_hair_point(const vantor::model::Model& model, const Mat4& m, Visit&& visit) {
  for (const vantor::model::Hair& hair : model.hairs) {
    for (const Vector3& p : hair.particles) {
      const Vector3 q = place(m, p);
      if (finite(q)) visit(q);
    }
  }
}

using Vector3d = std::array<double, 3>;
double dot3(const Vector3d& a, const Vector3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The way from the target to the eye of the default angles.
Vector3 default_eye() { return direction(Camera{}); }

// The eigenvalues of a symmetric 3 x 3 matrix with their unit eigenvectors, by cyclic Jacobi
// rotations.
struct Eigen {
  Vector3d values;
  std::array<Vector3d, 3> vectors;
};
Eigen eigen(std::array<Vector3d, 3> a) {
  std::array<Vector3d, 3> v = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // columns: the vectors
  for (int sweep = 0; sweep < 32; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    if (!(off > diagonal * 1e-30)) break;
    for (const auto& [p, q] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
      if (a[p][q] == 0.0) continue;
      // The rotation in the (p, q) plane that clears a[p][q].
      const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
      const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
      const double c = 1.0 / std::sqrt(t * t + 1.0);
      const double s = t * c;
      for (int k = 0; k < 3; ++k) {
        const double kp = a[k][p], kq = a[k][q];
        a[k][p] = c * kp - s * kq;
        a[k][q] = s * kp + c * kq;
      }
      for (int k = 0; k < 3; ++k) {
        const double pk = a[p][k], qk = a[q][k];
        a[p][k] = c * pk - s * qk;
        a[q][k] = s * pk + c * qk;
      }
      for (int k = 0; k < 3; ++k) {
        const double kp = v[k][p], kq = v[k][q];
        v[k][p] = c * kp - s * kq;
        v[k][q] = s * kp + c * kq;
      }
    }
  }
  Eigen out;
  for (int i = 0; i < 3; ++i) {
    const double length = std::sqrt(v[0][i] * v[0][i] + v[1][i] * v[1][i] + v[2][i] * v[2][i]);
    out.values[i] = a[i][i];
    out.vectors[i] = {v[0][i] / length, v[1][i] / length, v[2][i] / length};
  }
  return out;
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

// Whether the points a model draws lie flat, at any tilt (model_facing's `plane`). First the
// faces' area is gathered (its covariance, about the first corner so that models far out keep
// their precision) and the box around every point; then, where the spread of the area leaves
// room for it, the extents of every point along the area's principal axes.
class Flatness {
 public:
  // Adds a triangle of placed, finite corners with its (doubled) area.
  void add_face(const Vector3 (&p)[3], double area) {
    if (weight_ == 0.0) origin_ = {p[0].x, p[0].y, p[0].z};
    const Vector3d d[3] = {relative(p[0]), relative(p[1]), relative(p[2])};
    const Vector3d corners = {d[0][0] + d[1][0] + d[2][0], d[0][1] + d[1][1] + d[2][1], d[0][2] + d[1][2] + d[2][2]};
    weight_ += area;
    // Over a triangle, the mean of x is the corners' sum / 3 and the mean of x x^T is
    // (the sum of the corners' c c^T + sum sum^T) / 12; the divisions wait for fix_axes.
    for (int i = 0; i < 3; ++i) sum_[i] += area * corners[i];
    for (int k = 0; k < 6; ++k) {
      const int i = UPPER[k][0], j = UPPER[k][1];
      square_[k] += area * (d[0][i] * d[0][j] + d[1][i] * d[1][j] + d[2][i] * d[2][j] + corners[i] * corners[j]);
    }
    for (const Vector3& corner : p) widen(corner);
  }
  // Adds a point drawn without area (a hair particle), placed and finite.
  void add_point(Vector3 p) { widen(p); }

  // Fixes the principal axes of the area, where the points may still prove flat along one of
  // them; returns whether they may.
  bool fix_axes() {
    if (!(weight_ > 0.0)) return false;
    std::array<Vector3d, 3> covariance;
    double largest = 0.0;
    for (int k = 0; k < 6; ++k) {
      const int i = UPPER[k][0], j = UPPER[k][1];
      const double value = square_[k] / (12.0 * weight_) - (sum_[i] / (3.0 * weight_)) * (sum_[j] / (3.0 * weight_));
      covariance[i][j] = covariance[j][i] = value;
      largest = std::max(largest, std::abs(value));
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    for (Vector3d& row : covariance) {
      for (double& value : row) value /= largest;
    }
    const Eigen axes = eigen(covariance);
    // Along any axis the area's variance is at most (extent / 2)^2, and no extent is longer than
    // the box's diagonal: points flat within FLAT_RATIO have a least variance of at most
    // (FLAT_RATIO * diagonal / 2)^2. Twice that spread still goes on, for rounding.
    const double sides[3] = {double{box_max_.x} - box_min_.x, double{box_max_.y} - box_min_.y,
                             double{box_max_.z} - box_min_.z};
    const double diagonal = sides[0] * sides[0] + sides[1] * sides[1] + sides[2] * sides[2];
    const double least = std::max(0.0, std::min({axes.values[0], axes.values[1], axes.values[2]}) * largest);
    if (std::sqrt(least) > FLAT_RATIO * std::sqrt(diagonal)) return false;
    axes_ = axes.vectors;
    low_.fill(std::numeric_limits<double>::infinity());
    high_.fill(-std::numeric_limits<double>::infinity());
    return true;
  }
  // Widens the extents along the axes by a point; nothing before the axes are fixed.
  void reach(Vector3 p) {
    if (!axes_) return;
    const Vector3d d = relative(p);
    for (int i = 0; i < 3; ++i) {
      const double along = dot3(d, (*axes_)[i]);
      low_[i] = std::min(low_[i], along);
      high_[i] = std::max(high_[i], along);
    }
  }
  // The axis the points are flat across (FLAT_RATIO of the smaller of the other two extents).
  std::optional<Vector3d> normal() const {
    if (!axes_) return std::nullopt;
    std::array<int, 3> order = {0, 1, 2};
    const auto extent = [&](int i) { return high_[i] - low_[i]; };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return extent(a) < extent(b); });
    const double thin = extent(order[0]);
    const double middle = extent(order[1]);
    if (!(middle > 0.0) || !(thin <= middle * FLAT_RATIO)) return std::nullopt;
    return (*axes_)[order[0]];
  }

 private:
  Vector3d relative(Vector3 p) const { return {p.x - origin_[0], p.y - origin_[1], p.z - origin_[2]}; }
  void widen(Vector3 p) {
    box_min_ = {std::min(box_min_.x, p.x), std::min(box_min_.y, p.y), std::min(box_min_.z, p.z)};
    box_max_ = {std::max(box_max_.x, p.x), std::max(box_max_.y, p.y), std::max(box_max_.z, p.z)};
  }

  // The entries of a symmetric 3 x 3 matrix on and above the diagonal.
  static constexpr int UPPER[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};

  double weight_ = 0.0;
  static constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
  Vector3 box_min_{UNBOUNDED, UNBOUNDED, UNBOUNDED}, box_max_{-UNBOUNDED, -UNBOUNDED, -UNBOUNDED};  // around every point
  Vector3d origin_{};
  Vector3d sum_{};
  std::array<double, 6> square_{};
  std::optional<std::array<Vector3d, 3>> axes_;
  Vector3d low_{}, high_{};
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
  for_each_face(model, model_matrix, [&](const Vector3(&p)[3], const Vector3d&) {
    for (int k = 0; k < 3; ++k) box.add_placed(p[k]);
  });
  for_each_hair_point(model, model_matrix, [&](Vector3 p) { box.add_placed(p); });
  if (box.box()) return box.box();
  for (const vantor::model::Bone& bone : model.skeleton.bones) box.add(bone.world_position);
  return box.box();
}

Facing model_facing(const vantor::model::Model& model, const Mat4& model_matrix) {
  // In double: no product of float coordinates overflows, and many small faces add up.
  const Vector3 default_way = default_eye();
  const Vector3d eye = {default_way.x, default_way.y, default_way.z};
  Vector3d sum = {0.0, 0.0, 0.0};
  double area = 0.0;
  double seen = 0.0;  // by the default eye
  Flatness flatness;
  for_each_face(model, model_matrix, [&](const Vector3(&p)[3], const Vector3d& drawn) {
    const double doubled_area = std::sqrt(dot3(drawn, drawn));
    for (int i = 0; i < 3; ++i) sum[i] += drawn[i];
    area += doubled_area;
    seen += std::max(0.0, dot3(drawn, eye));
    flatness.add_face(p, doubled_area);
  });
  for_each_hair_point(model, model_matrix, [&](Vector3 p) { flatness.add_point(p); });

  Facing facing;
  const double length = std::sqrt(dot3(sum, sum));
  if (length > 0.0 && area > 0.0) {
    facing.toward = {static_cast<float>(sum[0] / length), static_cast<float>(sum[1] / length),
                     static_cast<float>(sum[2] / length)};
    facing.share = static_cast<float>(std::min(length / area, 1.0));
  }
  // A second walk where it can tell something: along the summed facing where the faces show one
  // way, and the extents where they may lie flat.
  const bool one_way = facing.share >= ONE_WAY_SHARE;
  const bool may_be_flat = flatness.fix_axes();
  if (!one_way && !may_be_flat) return facing;
  double seen_along = 0.0;
  for_each_face(model, model_matrix, [&](const Vector3(&p)[3], const Vector3d& drawn) {
    seen_along += std::max(0.0, dot3(drawn, sum));
    for (int k = 0; k < 3; ++k) flatness.reach(p[k]);
  });
  for_each_hair_point(model, model_matrix, [&](Vector3 p) { flatness.reach(p); });
  if (const std::optional<Vector3d> normal = flatness.normal()) {
    facing.plane = {static_cast<float>((*normal)[0]), static_cast<float>((*normal)[1]), static_cast<float>((*normal)[2])};
  }
  // seen_along is the area seen along the sum times its length, and at least its length squared.
  if (one_way) facing.seen_by_default = static_cast<float>(seen * length / seen_along);
  return facing;
}

OrbitView fitted_view(const Bounds& bounds, float width, float height, const Facing& facing) noexcept {
  const Fit fit = fit_box(bounds, width, height);
  OrbitView view;
  view.camera.distance = static_cast<float>(fit.distance);
  view.target = {static_cast<float>(fit.centre[0]), static_cast<float>(fit.centre[1]), static_cast<float>(fit.centre[2])};
  const bool one_way = facing.share >= ONE_WAY_SHARE;
  const std::optional<int> axis = flat_axis(bounds);
  const bool flat = axis || facing.plane != Vector3{};
  Vector3 eye;  // the way from the target to the eye
  if (flat && one_way) {
    eye = facing.toward;
  } else if (axis) {
    const float along[3] = {facing.toward.x, facing.toward.y, facing.toward.z};
    const float side = along[*axis] < 0.0f ? -1.0f : 1.0f;
    eye = {*axis == 0 ? side : 0.0f, *axis == 1 ? side : 0.0f, *axis == 2 ? side : 0.0f};
  } else if (flat) {
    // Not by the summed facing: for two sheets back to back it is rounding noise.
    eye = dot(default_eye(), facing.plane) < 0.0f ? mul(facing.plane, -1.0f) : facing.plane;
  } else if (one_way && facing.seen_by_default < SEEN_BY_DEFAULT_ENOUGH) {
    eye = facing.toward;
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
