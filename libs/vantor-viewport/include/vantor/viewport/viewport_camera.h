#pragma once
// The preview's two cameras: an orbit camera with a perspective projection (models and the
// empty scene) and a fixed orthographic camera that scales and centres an image. Matrices are
// 4 x 4 floats stored column by column, as the preview shader reads them; all arithmetic is
// 32-bit float. The input rules that move the orbit camera (orbit, dolly, pan) live here too,
// as pure functions of the camera and its target, and so does the view fitted to a model's box
// (worked out in double, so that no coordinate of a model overflows).

#include <array>
#include <cstdint>
#include <optional>

#include "vantor/model/math.h"
#include "vantor/model/model.h"

namespace vantor::viewport {

using vantor::model::Vector3;

// Column-major 4 x 4 matrix: element (row r, column c) is at index c * 4 + r.
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 MAT4_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

enum class CameraMode : std::uint32_t { Perspective = 0, Orthographic = 1 };

// The orbit camera; its target is kept in the camera uniform's `target_c`.
struct Camera {
  float azimuth = 1.5707964f;  // about the vertical axis through the target, radians
  float polar = 1.4137167f;    // from +Y, radians (0.45 pi)
  float distance = 100.0f;     // target to eye
  float up_sign = 1.0f;        // sign of the up vector's Y, +1 or -1

  friend bool operator==(const Camera&, const Camera&) = default;
};

// Lengths at or below this are not normalised.
inline constexpr float NORMALIZE_EPSILON = 1.1920929e-7f;
inline constexpr float NEAR_PLANE = 0.1f;

// target + distance * (sin polar sin azimuth, cos polar, sin polar cos azimuth).
Vector3 eye_position(const Camera& camera, Vector3 target) noexcept;

// The symmetric perspective projection: 65 degree vertical field of view, aspect W / H, near
// 0.1, far `far_clip`; the near plane maps to depth -1 and the far plane to 1.
Mat4 perspective_projection(float width, float height, float far_clip) noexcept;
// Maps x 0..W to -1..1, y 0..H to 1..-1 and z 1..-1 to depth 0..1.
Mat4 orthographic_projection(float width, float height) noexcept;
// Scales image pixel coordinates by `scale`, flattens z, and centres the scaled image.
Mat4 image_view_matrix(float width, float height, float image_width, float image_height, float scale) noexcept;
// The right-handed look-at matrix from `eye` towards `target` with up (0, up_sign, 0).
Mat4 look_at_view(Vector3 eye, Vector3 target, float up_sign) noexcept;

// The general inverse by cofactors; a singular matrix gives non-finite entries (not checked).
Mat4 mat4_inverse(const Mat4& m) noexcept;

// The model matrix that stands a model with the given up axis upright (+Y up).
Mat4 up_axis_matrix(vantor::model::Axis axis) noexcept;

// The zoom in percent (at most 100) that fits an iw x ih image into a W x H viewport; a zero
// image side counts as fitting any viewport.
std::uint32_t fit_zoom(float width, float height, float image_width, float image_height) noexcept;

// An axis-aligned box: the smallest and the largest coordinate on each axis.
struct Bounds {
  Vector3 min;
  Vector3 max;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// The orbit camera with its target, as one view.
struct OrbitView {
  Camera camera;
  Vector3 target;
  friend bool operator==(const OrbitView&, const OrbitView&) = default;
};

// Fitted views keep the eye at least this far from the target, so that a tiny or flat model
// stays beyond the near plane.
inline constexpr float MIN_FIT_DISTANCE = 1.0f;
// Fitted targets and distances stay within this size on each axis, so that a model with huge
// coordinates still gives finite view matrices.
inline constexpr float MAX_FIT_EXTENT = 1e18f;

// The box around what a model draws, placed by `model_matrix`: the corners of the faces of its
// meshes and its hair particles, or its bones' world positions when it has neither. A vertex no
// face uses is never drawn, and neither is a face of zero area (its corners on one line or one
// point, once placed) nor one with a corner out of range or not finite once placed: all of its
// points are left out. So are hair particles and bones that are not finite; none when no point
// is left.
std::optional<Bounds> model_bounds(const vantor::model::Model& model, const Mat4& model_matrix);

// How the faces of a model's meshes show, placed by a model matrix (model_facing).
struct Facing {
  Vector3 toward;    // the unit vector along the summed facing; zero when it sums to zero
  float share = 0;   // the summed facing's length over the summed face areas, 0 ..= 1
  // The drawn area the default eye sees over the drawn area seen along `toward` (each measured
  // as below) where the faces show one way (`share` at least ONE_WAY_SHARE); else 1.
  float seen_by_default = 1;
  Vector3 plane;     // the unit normal of the plane the drawn points lie in; zero when not flat
  friend bool operator==(const Facing&, const Facing&) = default;
};

// How a model's faces show: each face adds twice its area times the unit vector pointing to the
// side it is drawn from, -(b - a) x (c - a) (the mesh pipelines draw a face from the side where
// its corners run clockwise and cull it from the other). `share` is the length of that sum over
// the sum of the faces' doubled areas: 1 for a one-sided card, about 0 for a closed mesh, 0.5
// for a half sphere. The drawn area seen from a direction d counts each face's doubled area
// times the cosine between d and its drawn side where that is positive, occlusion left aside:
// the two sheets of a two-sided card count one at a time. `plane` is set when the points the
// model draws (the faces' corners and the hair particles) lie within FLAT_RATIO of one plane at
// any tilt, that plane being across one of the principal axes of the faces' area: their extent
// along that axis is at most FLAT_RATIO of the smaller of their extents along the other two, so
// a rod defines none, and nor does hair without faces. Hair ribbons are drawn from both
// sides and add nothing to the facing; faces of zero area (corners on one point or one line,
// once placed) and faces with a corner out of range or not finite once placed are left out of
// everything. Worked out in double: always finite.
Facing model_facing(const vantor::model::Model& model, const Mat4& model_matrix);

// From this share on (model_facing) a model's faces show one way: from the side they point to,
// the drawn faces cover at least (1 + share) / (1 - share) = twice the screen area they cover
// from the opposite side, whatever their shape (seen from far, occlusion left aside).
inline constexpr float ONE_WAY_SHARE = 1.0f / 3.0f;
// The default angles show a model whose faces show one way well enough while they see at least
// this share of the drawn area seen from the way the faces show (model_facing): within the same
// factor of two as ONE_WAY_SHARE. Seen 9 degrees up, a cap open below shows (1 + sin 9 degrees)
// / 2 = 0.58 of what it shows from straight above; a shell facing away or a terrain patch with
// gentle hills shows well under half.
inline constexpr float SEEN_BY_DEFAULT_ENOUGH = 0.5f;
// A box is flat when its thinnest side is at most this share of its largest. Seen edge-on from
// the default angles such a model is a strip of at most a twentieth of its size on the screen,
// which reads as a line; a box any thicker shows its sides from there.
inline constexpr double FLAT_RATIO = 0.05;
// How far off the pole the eye of a view from above or below stays at the least, radians: on
// the pole itself the look-at's up vector (0, 1, 0) is parallel to the view direction.
inline constexpr float POLE_OFFSET = 1e-3f;

// The view that shows all of `bounds` in a W x H viewport: the target at the box's centre and
// the eye far enough for the sphere through the box's corners (radius half the diagonal) to fit
// the smaller half field of view: radius / sin(half angle), at least MIN_FIT_DISTANCE.
// The angles are the default ones (eye on +X, 9 degrees up), except:
// - for a flat box (FLAT_RATIO) the eye lies on `facing.toward` when the faces show one way
//   (`facing.share` at least ONE_WAY_SHARE), else on the box's thinnest axis, on the side
//   `facing.toward` points to along that axis (the positive side when it is zero). Of equally
//   thin axes X comes before Z and Z before Y;
// - else for flat faces at a tilt (`facing.plane` not zero) the eye lies on `facing.toward`
//   when the faces show one way, else on the plane's normal, on the side nearer the default eye;
// - else for faces that show one way the eye lies on `facing.toward` where the default angles
//   see too little of them (`facing.seen_by_default` under SEEN_BY_DEFAULT_ENOUGH): a card or
//   shell facing away, a terrain patch seen from its side.
// Near the Y axis the eye stays POLE_OFFSET off the pole, or as far off as it takes for the
// look-at to stay well defined at the box's coordinates (straight above or below, azimuth 0:
// +X to the right). The up sign is always +1. Always finite.
OrbitView fitted_view(const Bounds& bounds, float width, float height, const Facing& facing = {}) noexcept;
// How far the far plane must reach for the fitted view to see the whole box: the fitted
// distance plus the sphere's radius, with a small margin. Always finite.
float fitted_reach(const Bounds& bounds, float width, float height) noexcept;

// Orbit by a cursor movement: azimuth and polar angles change by dx / 200 and dy / 200; the
// polar angle stays in -2 pi ..= pi and `up_sign` flips when the eye passes over a pole.
void orbit(Camera& camera, float dx, float dy) noexcept;
// Moves the eye towards the target by `amount` (distance += amount), then applies the
// dolly-through rule: at distance <= 0 the target moves 30 units forward and the distance
// becomes 30.
void dolly(Camera& camera, Vector3& target, float amount) noexcept;
// Moves the target across the view plane, faster the further the eye is.
void pan(Camera& camera, Vector3& target, float dx, float dy) noexcept;

}  // namespace vantor::viewport
