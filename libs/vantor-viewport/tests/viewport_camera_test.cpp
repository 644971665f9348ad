#include "vantor/viewport/viewport_camera.h"

#include <cmath>

#include <gtest/gtest.h>

namespace vantor::viewport {
namespace {

using model::Axis;

Vector3 transform_point(const Mat4& m, Vector3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void expect_near(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct FitCase {
  float width, height, image_width, image_height;
  std::uint32_t zoom;
};

TEST(FitZoom, FitsLargeImagesAndNeverEnlarges) {
  const FitCase cases[] = {
      {256, 256, 512, 256, 50},     // ratios 0.5 and 1.0
      {980, 600, 100, 50, 100},     // smaller than the viewport: shown at 100
      {256, 256, 1, 100000, 0},     // ratio 0.00256 truncates to 0
      {256, 256, 0, 0, 100},        // empty material / non-previewable entry
      {256, 256, 0, 512, 50},       // a zero side counts as fitting
      {256, 256, 258, 1, 99},       // 99.22 truncated
      {256, 256, 261, 1, 98},       // 98.08 truncated
      {1, 1, 4294967295.0f, 1, 0},  // tiny ratio
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(fit_zoom(c.width, c.height, c.image_width, c.image_height), c.zoom)
        << c.width << " x " << c.height << " viewport, " << c.image_width << " x " << c.image_height << " image";
  }
}

TEST(ImageCamera, CentresTheScaledImage) {
  // 512 x 256 in 256 x 256: zoom 50, scale 0.5, offset (0, 64).
  Mat4 view = image_view_matrix(256, 256, 512, 256, 0.5f);
  EXPECT_EQ((std::array<float, 4>{view[12], view[13], view[14], view[15]}), (std::array<float, 4>{0, 64, 0, 1}));
  EXPECT_EQ(view[0], 0.5f);
  EXPECT_EQ(view[5], 0.5f);
  EXPECT_EQ(view[10], 0.0f);  // z is flattened
  // 100 x 50 in 980 x 600 at zoom 100: offset (440, 275).
  view = image_view_matrix(980, 600, 100, 50, 1.0f);
  EXPECT_EQ(view[12], 440.0f);
  EXPECT_EQ(view[13], 275.0f);
}

TEST(ImageCamera, OrthographicProjectionMapsPixelsTopLeftFirst) {
  const Mat4 p = orthographic_projection(256, 128);
  const Mat4 expected = {2.0f / 256, 0, 0, 0, 0, -2.0f / 128, 0, 0, 0, 0, -0.5f, 0, -1, 1, 0.5f, 1};
  EXPECT_EQ(p, expected);
  expect_near(transform_point(p, {0, 0, 0}), {-1, 1, 0.5f});
  expect_near(transform_point(p, {256, 128, 1}), {1, -1, 0});
  expect_near(transform_point(p, {256, 128, -1}), {1, -1, 1});
}

TEST(PerspectiveCamera, ProjectionEntries) {
  const Mat4 square = perspective_projection(256, 256, 10000.0f);
  EXPECT_FLOAT_EQ(square[0], 1.5696855f);
  EXPECT_EQ(square[5], 1.5696855f);
  EXPECT_EQ(square[8], 0.0f);
  EXPECT_EQ(square[10], -(10000.0f + 0.1f) / (10000.0f - 0.1f));
  EXPECT_EQ(square[11], -1.0f);
  EXPECT_EQ(square[14], (2.0f * 10000.0f * -0.1f) / (10000.0f - 0.1f));
  EXPECT_EQ(square[15], 0.0f);
  const Mat4 wide = perspective_projection(512, 256, 10000.0f);
  EXPECT_FLOAT_EQ(wide[0], 1.5696855f / 2.0f);
  EXPECT_EQ(wide[5], 1.5696855f);
}

TEST(PerspectiveCamera, InitialEyeLooksAtTheOriginFromPlusX) {
  const Camera camera;
  const Vector3 eye = eye_position(camera, {0, 0, 0});
  expect_near(eye, {98.76883f, 15.643447f, 0.0f}, 1e-3f);
  const Mat4 view = look_at_view(eye, {0, 0, 0}, camera.up_sign);
  // The target lies straight ahead, 100 units down the -Z axis of the camera.
  expect_near(transform_point(view, {0, 0, 0}), {0, 0, -100}, 1e-3f);
  // The inverse view's fourth column is the eye.
  const Mat4 inverse = mat4_inverse(view);
  expect_near({inverse[12], inverse[13], inverse[14]}, eye, 1e-3f);
}

TEST(PerspectiveCamera, UpsideDownCameraFlipsScreenUp) {
  Camera camera;
  camera.up_sign = -1.0f;
  const Vector3 eye = eye_position(camera, {0, 0, 0});
  const Mat4 view = look_at_view(eye, {0, 0, 0}, camera.up_sign);
  // A point above the target appears below the screen centre.
  EXPECT_LT(transform_point(view, {0, 10, 0}).y, 0.0f);
}

TEST(Mat4Inverse, InvertsAndLeavesSingularMatricesNonFinite) {
  const Mat4 m = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
  const Mat4 inverse = mat4_inverse(m);
  expect_near(transform_point(inverse, transform_point(m, {5, -6, 7})), {5, -6, 7});
  EXPECT_EQ(mat4_inverse(MAT4_IDENTITY), MAT4_IDENTITY);
  // The image view matrix flattens z: its inverse is not finite (and nobody reads it).
  const Mat4 singular = mat4_inverse(image_view_matrix(256, 256, 16, 16, 1.0f));
  bool all_finite = true;
  for (float v : singular) all_finite = all_finite && std::isfinite(v);
  EXPECT_FALSE(all_finite);
}

TEST(UpAxisMatrix, StandsModelsUpright) {
  struct Case {
    Axis axis;
    Vector3 in, out;
  };
  const Case cases[] = {
      {Axis::Y, {1, 2, 3}, {1, 2, 3}},
      {Axis::Z, {0, 0, 1}, {0, 1, 0}},   // +Z along +Y
      {Axis::Z, {0, 1, 0}, {0, 0, -1}},  // +Y along -Z
      {Axis::X, {1, 0, 0}, {0, -1, 0}},  // +X along -Y
      {Axis::X, {0, 1, 0}, {1, 0, 0}},   // +Y along +X
  };
  for (const Case& c : cases) {
    expect_near(transform_point(up_axis_matrix(c.axis), c.in), c.out);
  }
  EXPECT_EQ(up_axis_matrix(Axis::X), (Mat4{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(up_axis_matrix(Axis::Z), (Mat4{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
}

struct OrbitCase {
  const char* what;
  float polar, dx, dy;
  float expected_polar, expected_up_sign;
};

TEST(Orbit, WrapsThePolarAngleAndFlipsUpOverThePoles) {
  const OrbitCase cases[] = {
      {"plain step", 1.0f, 0, 20, 1.1f, 1.0f},
      {"past pi wraps", 3.0f, 0, 40, 3.2f - 6.2831855f, -1.0f},
      {"below -pi stays, upright", -3.0f, 0, -40, -3.2f, 1.0f},
      {"over the top", 0.05f, 0, -20, -0.05f, -1.0f},
      {"back over the top", -0.05f, 0, 20, 0.05f, 1.0f},
      {"below -2pi wraps", -6.2f, 0, -40, -6.4f + 6.2831855f, -1.0f},
  };
  for (const OrbitCase& c : cases) {
    Camera camera;
    camera.polar = c.polar;
    orbit(camera, c.dx, c.dy);
    EXPECT_NEAR(camera.polar, c.expected_polar, 1e-5f) << c.what;
    EXPECT_EQ(camera.up_sign, c.expected_up_sign) << c.what;
  }
}

TEST(Orbit, HorizontalDragsTurnTheOtherWayUpsideDown) {
  Camera camera;
  orbit(camera, 20, 0);
  EXPECT_FLOAT_EQ(camera.azimuth, 1.5707964f + 0.1f);
  camera.up_sign = -1.0f;
  camera.polar = -0.5f;
  orbit(camera, 20, 0);
  EXPECT_FLOAT_EQ(camera.azimuth, 1.5707964f);
  // The azimuth is never wrapped.
  Camera spin;
  for (int i = 0; i < 100; ++i) orbit(spin, 200, 0);
  EXPECT_NEAR(spin.azimuth, 1.5707964f + 100.0f, 1e-3f);
}

TEST(Dolly, MovesTheEyeAndGoesThroughTheTarget) {
  Camera camera;
  Vector3 target{0, 0, 0};
  dolly(camera, target, -40.0f);
  EXPECT_EQ(camera.distance, 60.0f);
  expect_near(target, {0, 0, 0});

  // Wheel delta 3 at distance 1: 1 + 3 * -0.5 = -0.5, so the target moves 30 units forward.
  camera.distance = 1.0f;
  const Vector3 old_eye = eye_position(camera, target);
  dolly(camera, target, 3.0f * -0.5f);
  EXPECT_EQ(camera.distance, 30.0f);
  const float length = std::sqrt(old_eye.x * old_eye.x + old_eye.y * old_eye.y + old_eye.z * old_eye.z);
  expect_near(target, {-old_eye.x / length * 30, -old_eye.y / length * 30, -old_eye.z / length * 30}, 1e-3f);
  // The eye lands where the old target was.
  expect_near(eye_position(camera, target), {0, 0, 0}, 1e-3f);

  // Exactly 0 counts as going through.
  Camera at_zero;
  Vector3 t2{1, 2, 3};
  at_zero.distance = 10.0f;
  dolly(at_zero, t2, -10.0f);
  EXPECT_EQ(at_zero.distance, 30.0f);
}

TEST(Pan, MovesTheTargetAcrossTheViewFasterWhenFar) {
  Camera camera;
  camera.azimuth = 1.5707964f;
  camera.polar = 1.5707964f;
  camera.distance = 100.0f;
  Vector3 target{0, 0, 0};
  pan(camera, target, 10, 0);  // r = f x up = (0, 0, -1) for an eye on +X
  expect_near(target, {0, 0, -1});
  target = {0, 0, 0};
  pan(camera, target, 0, 10);  // v = f x r = (0, -1, 0)
  expect_near(target, {0, -1, 0});
  target = {0, 0, 0};
  camera.distance = 200.0f;
  pan(camera, target, 10, 0);
  expect_near(target, {0, 0, -2});
}

void expect_same_bits(Vector3 actual, Vector3 expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// Every normalisation divides by the length. Multiplying by the reciprocal of the length instead
// lands one bit off in these values, which were worked out independently in 32-bit floats.
TEST(Normalisation, PanDollyAndViewMatchToTheLastBit) {
  const Vector3 origin{0, 0, 0};

  Camera panned;  // the initial camera
  Vector3 pan_target = origin;
  pan(panned, pan_target, 10, 20);
  expect_same_bits(pan_target, {0x1.3c6ef2p-2f, -0x1.f3786ep+0f, -0x1.f9b248p-1f});

  Camera dollied;  // one wheel notch of 3 at distance 1 goes through the target
  dollied.azimuth = 1.0f;
  dollied.distance = 1.0f;
  Vector3 dolly_target = origin;
  dolly(dollied, dolly_target, 3.0f * -0.5f);
  EXPECT_EQ(dollied.distance, 30.0f);
  expect_same_bits(dolly_target, {-0x1.8eeeeep+4f, -0x1.2c5aaep+2f, -0x1.0026f2p+4f});

  // The initial view: the target lies exactly 100 units ahead.
  const Mat4 view = look_at_view(eye_position(Camera{}, origin), origin, 1.0f);
  const Mat4 expected = {-0x1.777a5cp-25f, -0x1.4060b8p-3f, 0x1.f9b248p-1f, 0.0f,  //
                         0.0f, 0x1.f9b248p-1f, 0x1.4060b8p-3f, 0.0f,             //
                         -1.0f, 0x1.d5e6cep-28f, -0x1.72daeep-25f, 0.0f,         //
                         -0.0f, 0x1.09e872p-45f, -100.0f, 1.0f};
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(view[i], expected[i]) << "entry " << i;
}

}  // namespace
}  // namespace vantor::viewport
