/*
 * Draws the splash screen: a faint grid plus a cube that spins for SPLASH_DURATION.
 * splash_logo_update records the time of each frame and schedules the next one. Drawing derives
 * the angle from that recorded time, rotates the cube's corners, projects them by dropping depth,
 * and fills the six faces in order of depth.
 */
#include "vantor/app/widgets/splash_logo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "vantor/ui/path.h"
#include "vantor/ui/renderer.h"

namespace vantor::app {

namespace {

struct Vec3 {
  float x, y, z;
};

struct Quat {
  float x, y, z, w;
};

Quat multiply(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v rotated by the unit quaternion q.
Vec3 rotate(Quat q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = cross(u, v);
  t = {2 * t.x, 2 * t.y, 2 * t.z};
  Vec3 c = cross(u, t);
  return {v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z};
}

// Orders floats totally: -0.0 before +0.0, negative NaNs first, positive NaNs last.
std::int32_t total_order_key(float f) {
  auto bits = std::bit_cast<std::int32_t>(f);
  // For negative floats, flipping the 31 lower bits reverses their order as signed integers, so
  // -2.0f maps below -1.0f; positive floats keep their bit pattern.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

constexpr float H = SPLASH_CUBE_HALF_SIZE;
constexpr Vec3 CORNERS[8] = {{-H, -H, -H}, {H, -H, -H}, {H, H, -H}, {-H, H, -H},
                             {-H, -H, H},  {H, -H, H},  {H, H, H},  {-H, H, H}};
// Each face lists four corner indexes in drawing order.
constexpr int FACES[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
constexpr ui::Color FACE_COLORS[6] = {ui::Color::rgb8(180, 123, 7),  ui::Color::rgb8(228, 171, 55),
                                      ui::Color::rgb8(180, 123, 7),  ui::Color::rgb8(228, 171, 55),
                                      ui::Color::rgb8(212, 155, 39), ui::Color::rgb8(212, 155, 39)};

}  // namespace

SplashLogoResponse splash_logo_update(SplashLogoState& state, ui::Instant now) {
  // A start in the future counts as zero elapsed.
  ui::Clock::duration elapsed = now > state.start ? now - state.start : ui::Clock::duration::zero();
  // Once the duration has passed, the finished flag is set, no next frame is requested and
  // last_frame stays put, so the logo holds its final pose.
  if (elapsed >= SPLASH_DURATION) return {true, std::nullopt};
  state.last_frame = now;
  return {false, now + SPLASH_FRAME};
}

float splash_logo_angle(ui::Clock::duration elapsed) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (ms < 0) ms = 0;
  // Gives the angle in degrees, growing by 0.96 for every SPLASH_FRAME.count() milliseconds
  // elapsed.
  return static_cast<float>(ms / SPLASH_FRAME.count()) * 0.96f;
}

std::array<SplashFace, 6> splash_logo_faces(float angle, ui::Rectangle bounds) {
  // Converts degrees to radians; half-angles build one quaternion about x and one about z, which
  // are combined into a single rotation.
  float t = angle * 0.017453292f;
  float s = std::sin(t / 2), c = std::cos(t / 2);
  Quat q = multiply(Quat{s, 0, 0, c}, Quat{0, 0, s, c});
  float cx = (bounds.x + bounds.width / 2) / 2;
  float cy = bounds.y + bounds.height / 2;
  Vec3 r[8];
  for (int i = 0; i < 8; ++i) r[i] = rotate(q, CORNERS[i]);
  std::array<SplashFace, 6> faces;
  std::array<float, 6> depth;
  for (int f = 0; f < 6; ++f) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      const Vec3& p = r[FACES[f][k]];
      faces[f].corners[k] = {cx + p.x, cy + p.y};
      sum += p.z;
    }
    // A face's depth is the mean z of its corners.
    depth[f] = sum / 4;
    faces[f].color = FACE_COLORS[f];
    faces[f].index = f;
  }
  // Sorting by ascending depth paints lower-z faces first, so higher-z faces cover them; the
  // stable sort keeps face order on ties.
  std::stable_sort(faces.begin(), faces.end(), [&](const SplashFace& a, const SplashFace& b) {
    return total_order_key(depth[a.index]) < total_order_key(depth[b.index]);
  });
  return faces;
}

void draw_splash_logo(ui::Renderer& renderer, const SplashLogoState& state, ui::Rectangle bounds) {
  float w = bounds.width, h = bounds.height;
  if (w < 1 || h < 1) return;
  renderer.push_translation({bounds.x, bounds.y});
  // Draws lines every SPLASH_GRID_SPACING until both the width and the height are passed; every
  // fourth line is stronger, at alpha 0.5 instead of 0.2.
  for (int k = 0; SPLASH_GRID_SPACING * static_cast<float>(k) <= w || SPLASH_GRID_SPACING * static_cast<float>(k) <= h;
       ++k) {
    float at = SPLASH_GRID_SPACING * static_cast<float>(k);
    ui::Color color{0.2f, 0.2f, 0.2f, k % 4 == 3 ? 0.5f : 0.2f};
    ui::Path vertical, horizontal;
    vertical.move_to({at, 0}).line_to({at, h});
    horizontal.move_to({0, at}).line_to({w, at});
    renderer.stroke_path(vertical, color, 1);
    renderer.stroke_path(horizontal, color, 1);
  }
  // The pose comes from the last update's time, not from the current instant.
  float angle = splash_logo_angle(state.last_frame - state.start);
  for (const SplashFace& face : splash_logo_faces(angle, bounds)) {
    ui::Path polygon;
    polygon.move_to(face.corners[0]).line_to(face.corners[1]).line_to(face.corners[2]).line_to(face.corners[3]).close();
    renderer.fill_path(polygon, face.color);
  }
  renderer.pop_translation();
}

}  // namespace vantor::app
