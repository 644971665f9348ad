// A model shows in its first view: the orbit camera looks at the middle of what the model
// draws, from far enough away that all of it is in the frame, and reset view returns there. The
// default angles stay where they show the model; a flat model at any tilt is looked at face on
// (a one-sided one from the side it faces), and a model whose faces show one way where the
// default angles see little of them from that side. A model shown before the viewport has its
// size is fitted again when it gets it.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/viewport/preview_controller.h"
#include "viewport_test_support.h"

namespace vantor::viewport {
namespace {

using model::Axis;
using testing::FAR;
using testing::pixel;
using testing::Pixel;
using testing::save_frame;

constexpr Pixel BACKGROUND = {17, 17, 17, 255};
// Preview units per metre: the game layer scales models by this before showing them.
constexpr float METRE = 39.37f;
// The tangent of the vertical half field of view (32.5 degrees).
constexpr double TAN_HALF = 0.6370703;

model::Vector3 metres(float x, float y, float z) { return {x * METRE, y * METRE, z * METRE}; }

// Where the drawn pixels of a frame lie, with the grid turned off.
struct Coverage {
  std::size_t lit = 0;  // pixels a face lit from the eye shows on: a face seen from behind gets the ambient term alone
  std::size_t on_border = 0;      // drawn pixels in the outermost rows and columns
  float width_share = 0.0f;       // the drawn pixels' extent over the frame's width
  float height_share = 0.0f;      // and over its height
};

// A pixel is drawn when it is not the clear colour, or (`bone`) when it is bluish.
Coverage coverage(const ViewportFrame& frame, bool bone = false) {
  Coverage c;
  std::uint32_t left = frame.width, right = 0, top = frame.height, bottom = 0;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const Pixel p = pixel(frame, x, y);
      const bool drawn = bone ? p[2] > p[0] + 20 : p != BACKGROUND;
      if (!drawn) continue;
      if (p[0] > 40) ++c.lit;
      if (x == 0 || y == 0 || x + 1 == frame.width || y + 1 == frame.height) ++c.on_border;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (left <= right) c.width_share = static_cast<float>(right - left + 1) / static_cast<float>(frame.width);
  if (top <= bottom) c.height_share = static_cast<float>(bottom - top + 1) / static_cast<float>(frame.height);
  return c;
}

class ViewFitTest : public testing::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    send({ViewportMessage::ToggleGrid{}});  // only the model is drawn
  }
  void send(ViewportMessage message, float far_clip = FAR) { controller_->update(message, far_clip, PreviewControls::Maya); }
  void resize(float width, float height) { send({ViewportMessage::Resize{{0, 0, width, height}}}); }

  // The frame shows all of the model, and the model fills a good part of it.
  void expect_fitted(const ViewportFrame& frame, const std::string& what) {
    const Coverage c = coverage(frame);
    EXPECT_EQ(c.on_border, 0u) << what << ": the model is cut off at the frame's edge";
    EXPECT_GE(std::max(c.width_share, c.height_share), 0.4f)
        << what << ": spans " << c.width_share << " x " << c.height_share << " of the frame";
    EXPECT_GE(static_cast<double>(c.lit), 0.04 * frame.width * frame.height) << what << ": " << c.lit << " lit pixels";
  }

  // The model's first view looks along `eye` (from the target), shows it whole with at least a
  // tenth of the frame lit, and reset view returns to it exactly.
  void expect_first_view_along(model::Model model, Vector3 eye, const std::string& what);
};

struct ModelCase {
  const char* name;
  std::function<model::Model()> make;
};

model::Model mesh_model(model::Mesh mesh, Axis up = Axis::Y) {
  model::Model model;
  model.up_axis = up;
  model.meshes.push_back(std::move(mesh));
  return model;
}

// Ordinary models that hold the point 2.5 m along +X, where the eye of an unfitted camera sits,
// and a figure taller than an unfitted camera sees.
const ModelCase MODEL_CASES[] = {
    {"large prop", [] { return mesh_model(testing::box_mesh(metres(-2.6f, 0, -1.2f), metres(2.6f, 2.2f, 1.2f))); }},
    {"origin at a corner", [] { return mesh_model(testing::box_mesh(metres(0, 0, 0), metres(3, 2, 1.5f))); }},
    {"6 m sphere", [] { return mesh_model(testing::sphere_mesh(3 * METRE)); }},
    {"1.8 m standing figure",
     [] { return mesh_model(testing::box_mesh(metres(-0.25f, 0, -0.15f), metres(0.25f, 1.8f, 0.15f))); }},
    {"1.8 m figure, Z up",
     [] { return mesh_model(testing::box_mesh(metres(-0.25f, -0.15f, 0), metres(0.25f, 0.15f, 1.8f)), Axis::Z); }},
    // Its near side lies beyond the default far clip once the camera is far enough back.
    {"250 m sphere", [] { return mesh_model(testing::sphere_mesh(125 * METRE, metres(40, 0, 0))); }},
};

TEST_F(ViewFitTest, OrdinaryModelsShowWholeInTheirFirstView) {
  const std::array<float, 2> viewports[] = {{256, 256}, {400, 200}, {160, 320}};
  for (const auto& [width, height] : viewports) {
    resize(width, height);
    for (const ModelCase& c : MODEL_CASES) {
      const std::string what = std::string(c.name) + " in " + std::to_string(int(width)) + " x " + std::to_string(int(height));
      ASSERT_TRUE(renderer().set_model(c.name, c.make(), {})) << what;
      const ViewportFrame frame = renderer().render();
      save_frame(frame, what);
      expect_fitted(frame, what);
      // The default angles are kept: the eye is above the target on the +X side.
      EXPECT_EQ(renderer().camera().azimuth, Camera{}.azimuth) << what;
      EXPECT_EQ(renderer().camera().polar, Camera{}.polar) << what;
    }
  }
}

TEST_F(ViewFitTest, ASkeletonIsFittedFromItsBones) {
  model::Model model;
  model.up_axis = Axis::Y;
  auto bone = [&](std::int32_t parent, model::Vector3 at) {
    model::Bone b;
    b.parent = parent;
    b.world_position = at;
    model.skeleton.bones.push_back(b);
  };
  bone(-1, metres(0, 0.95f, 0));      // hips, drawn down to the origin between the feet
  bone(0, metres(0, 1.4f, 0));        // chest
  bone(1, metres(0, 1.75f, 0));       // head
  bone(1, metres(0, 1.4f, 0.7f));     // hands
  bone(1, metres(0, 1.4f, -0.7f));
  bone(0, metres(0, 0, 0.15f));       // feet
  bone(0, metres(0, 0, -0.15f));
  ASSERT_TRUE(renderer().set_model("skeleton", std::move(model), {}));
  const Vector3 target = renderer().target();
  EXPECT_NEAR(target.x, 0.0f, 1e-3f);
  EXPECT_NEAR(target.y, 0.875f * METRE, 1e-3f);
  EXPECT_NEAR(target.z, 0.0f, 1e-3f);

  const ViewportFrame frame = renderer().render();
  save_frame(frame, "skeleton");
  const Coverage c = coverage(frame, true);
  EXPECT_EQ(c.on_border, 0u);
  EXPECT_GE(c.height_share, 0.5f);
}

TEST_F(ViewFitTest, ResetViewReturnsToTheFittedView) {
  ASSERT_TRUE(renderer().set_model("prop", MODEL_CASES[0].make(), {}));
  const Camera fitted = renderer().camera();
  const Vector3 target = renderer().target();
  const ViewportFrame first = renderer().render();
  expect_fitted(first, "first view");

  constexpr Modifiers ALT{false, false, true};
  send({ViewportMessage::Drag{MouseButton::Left, 40, -25, ALT}});    // orbit
  send({ViewportMessage::Drag{MouseButton::Middle, 30, 10, ALT}});   // pan
  for (int i = 0; i < 5; ++i) send({ViewportMessage::Zoom{3.0f}});  // zoom in
  ASSERT_NE(renderer().camera(), fitted);
  ASSERT_NE(renderer().target(), target);

  send({ViewportMessage::ResetView{}});
  EXPECT_EQ(renderer().camera(), fitted);
  EXPECT_EQ(renderer().target(), target);
  const ViewportFrame reset = renderer().render();
  save_frame(reset, "after reset");
  EXPECT_EQ(reset.pixels, first.pixels);

  // The next model starts from its own fitted view, whatever the user did to the last one.
  send({ViewportMessage::Drag{MouseButton::Left, 40, -25, ALT}});
  ASSERT_TRUE(renderer().set_model("sphere", MODEL_CASES[2].make(), {}));
  EXPECT_EQ(renderer().camera().azimuth, Camera{}.azimuth);
  EXPECT_EQ(renderer().camera().polar, Camera{}.polar);
  EXPECT_EQ(renderer().camera().up_sign, 1.0f);
  expect_fitted(renderer().render(), "next model");
}

// A direction as seen from the target: where the eye of a view stands.
Vector3 eye_direction(const OrbitView& view) {
  const Vector3 eye = eye_position(view.camera, view.target);
  const Vector3 d{eye.x - view.target.x, eye.y - view.target.y, eye.z - view.target.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {d.x / length, d.y / length, d.z / length};
}
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct CardCase {
  const char* name;
  Axis up;
  Vector3 u, v;  // the card faces u x v before the up-axis matrix
  Vector3 eye;   // the side the eye must be on
};

// One-sided cards 40 x 30 units off the origin, one facing each way; drawn from the default
// angles each is seen edge-on or from behind (culled), and draws nothing.
const CardCase CARD_CASES[] = {
    {"facing +X", Axis::Y, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {"facing -X", Axis::Y, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {"facing +Y", Axis::Y, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"facing -Y", Axis::Y, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"facing +Z", Axis::Y, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"facing -Z", Axis::Y, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    // A ground decal of a Z-up model faces +Y once stood upright.
    {"Z up, facing +Z", Axis::Z, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
};

void ViewFitTest::expect_first_view_along(model::Model model, Vector3 eye, const std::string& what) {
  ASSERT_TRUE(renderer().set_model(what, std::move(model), {})) << what;
  const OrbitView first{renderer().camera(), renderer().target()};
  EXPECT_GT(dot(eye_direction(first), eye), 0.999f) << what;
  EXPECT_EQ(first.camera.up_sign, 1.0f) << what;
  const ViewportFrame frame = renderer().render();
  save_frame(frame, what);
  const Coverage drawn = coverage(frame);
  EXPECT_EQ(drawn.on_border, 0u) << what << ": cut off at the frame's edge";
  EXPECT_GE(static_cast<double>(drawn.lit), 0.1 * frame.width * frame.height) << what << ": " << drawn.lit << " lit pixels";

  constexpr Modifiers ALT{false, false, true};
  send({ViewportMessage::Drag{MouseButton::Left, 60, 35, ALT}});
  send({ViewportMessage::ResetView{}});
  EXPECT_EQ((OrbitView{renderer().camera(), renderer().target()}), first) << what;
  EXPECT_EQ(renderer().render().pixels, frame.pixels) << what;
}

// A card of two one-sided sheets back to back, as foliage, cloth and glass are made: the back
// sheet is the front one turned over, its own two triangles split along the other diagonal.
model::Model two_sided_card(Vector3 centre, Vector3 u, Vector3 v, float half_u, float half_v, Axis up = Axis::Y) {
  model::Model model = mesh_model(testing::card_mesh(centre, u, v, half_u, half_v), up);
  model.meshes.push_back(testing::card_mesh(centre, {-u.x, -u.y, -u.z}, v, half_u, half_v));
  return model;
}

// A card along the axes is seen face on: a one-sided one from the side it faces, a two-sided
// one from the positive side of its axis.
TEST_F(ViewFitTest, AnAxisCardShowsFaceOnInItsFirstView) {
  const std::array<float, 2> viewports[] = {{256, 256}, {400, 200}};
  for (const auto& [width, height] : viewports) {
    resize(width, height);
    for (const CardCase& c : CARD_CASES) {
      const std::string size = " in " + std::to_string(int(width)) + " x " + std::to_string(int(height));
      expect_first_view_along(mesh_model(testing::card_mesh({30, 20, -10}, c.u, c.v, 20, 15), c.up), c.eye,
                              std::string("card ") + c.name + size);
      expect_first_view_along(two_sided_card({30, 20, -10}, c.u, c.v, 20, 15, c.up),
                              {std::abs(c.eye.x), std::abs(c.eye.y), std::abs(c.eye.z)},
                              std::string("two-sided card ") + c.name + size);
    }
  }
}

Vector3 unit(Vector3 v) {
  const float length = std::sqrt(dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}
Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The twelve edge diagonals and the eight corner diagonals: the ways a decal or a sign turned
// 45 degrees faces. None of them is along the Y axis.
std::vector<Vector3> diagonals() {
  std::vector<Vector3> out;
  for (const float a : {1.0f, -1.0f}) {
    for (const float b : {1.0f, -1.0f}) {
      out.push_back(unit({a, b, 0}));
      out.push_back(unit({a, 0, b}));
      out.push_back(unit({0, a, b}));
      for (const float c : {1.0f, -1.0f}) out.push_back(unit({a, b, c}));
    }
  }
  return out;
}

// A one-sided card 40 x 30 units off the origin facing `normal`.
model::Model card_facing(Vector3 normal) {
  const Vector3 u = unit(cross({0, 1, 0}, normal));
  const Vector3 v = cross(normal, u);  // u x v = normal
  return mesh_model(testing::card_mesh({30, 20, -10}, u, v, 20, 15));
}

// The way from the target to the eye of the default angles.
Vector3 default_eye() { return eye_direction(OrbitView{}); }

// A card at any angle is seen face on: a one-sided one from the side it faces, a two-sided one
// from the side nearer the default eye. Seen from the default angles, some of either show
// nothing or a thin line.
TEST_F(ViewFitTest, ACardAtAnyAngleShowsFaceOnInItsFirstView) {
  resize(320, 240);
  const std::vector<Vector3> ways = diagonals();
  ASSERT_EQ(ways.size(), 20u);
  for (const Vector3& n : ways) {
    const std::string way = "(" + std::to_string(n.x) + ", " + std::to_string(n.y) + ", " + std::to_string(n.z) + ")";
    expect_first_view_along(card_facing(n), n, "card facing " + way);
    const Vector3 u = unit(cross({0, 1, 0}, n));
    const Vector3 near_side = dot(n, default_eye()) < 0.0f ? Vector3{-n.x, -n.y, -n.z} : n;
    expect_first_view_along(two_sided_card({30, 20, -10}, u, cross(n, u), 20, 15), near_side,
                            "two-sided card facing " + way);
  }
}

// A figure of closed boxes facing +X: legs, body, head and arms held out to the sides.
model::Model box_figure() {
  model::Model model = mesh_model(testing::box_mesh(metres(-0.1f, 0, -0.2f), metres(0.1f, 0.9f, -0.05f)));
  model.meshes.push_back(testing::box_mesh(metres(-0.1f, 0, 0.05f), metres(0.1f, 0.9f, 0.2f)));
  model.meshes.push_back(testing::box_mesh(metres(-0.12f, 0.9f, -0.22f), metres(0.12f, 1.5f, 0.22f)));
  model.meshes.push_back(testing::box_mesh(metres(-0.1f, 1.5f, -0.1f), metres(0.12f, 1.75f, 0.1f)));
  model.meshes.push_back(testing::box_mesh(metres(-0.05f, 1.35f, -0.85f), metres(0.05f, 1.45f, -0.22f)));
  model.meshes.push_back(testing::box_mesh(metres(-0.05f, 1.35f, 0.22f), metres(0.05f, 1.45f, 0.85f)));
  return model;
}

// The faces of a closed mesh show every way alike: such a model keeps the view fitted to its box
// alone, as it had before faces were looked at: the default angles, or for a stick along an axis
// the view across it.
TEST_F(ViewFitTest, AClosedModelKeepsTheViewOfItsBox) {
  resize(320, 240);
  struct ClosedCase {
    ModelCase model;
    bool stick;  // draws a line: too few pixels to count
  };
  const ClosedCase closed[] = {
      {{"cube", [] { return testing::cube_model(20); }}, false},
      {MODEL_CASES[2], false},  // a sphere, whose faces at the poles have no area
      {MODEL_CASES[4], false},  // a box standing Z up
      {{"figure of boxes", box_figure}, false},
      {{"stick along X", [] { return mesh_model(testing::box_mesh({-50, -1, -1}, {50, 1, 1})); }}, true},
      {{"stick along Y", [] { return mesh_model(testing::box_mesh({-1, -50, -1}, {1, 50, 1})); }}, true},
      {{"stick along Z", [] { return mesh_model(testing::box_mesh({-1, -1, -50}, {1, 1, 50})); }}, true},
  };
  for (const auto& [c, stick] : closed) {
    const model::Model model = c.make();
    ASSERT_TRUE(renderer().set_model(c.name, model, {})) << c.name;
    const std::optional<Bounds> box = model_bounds(model, up_axis_matrix(model.up_axis));
    ASSERT_TRUE(box) << c.name;
    EXPECT_EQ((OrbitView{renderer().camera(), renderer().target()}), fitted_view(*box, 320, 240)) << c.name;
    const ViewportFrame frame = renderer().render();
    save_frame(frame, c.name);
    if (stick) {
      const Coverage drawn = coverage(frame);
      EXPECT_EQ(drawn.on_border, 0u) << c.name;
      EXPECT_GE(std::max(drawn.width_share, drawn.height_share), 0.4f) << c.name;
    } else {
      expect_fitted(frame, c.name);
    }
  }
  // The last, a stick along Z, is seen across, level with it: not from the default angles.
  EXPECT_EQ(renderer().camera().polar, 1.5707964f);
}

// A mesh turned so that its X, Y and Z axes lie along u, v and u x v (u and v unit and at right
// angles).
model::Mesh turned(model::Mesh mesh, Vector3 u, Vector3 v) {
  const Vector3 w = cross(u, v);
  const auto turn = [&](Vector3 p) -> Vector3 {
    return {p.x * u.x + p.y * v.x + p.z * w.x, p.x * u.y + p.y * v.y + p.z * w.y, p.x * u.z + p.y * v.z + p.z * w.z};
  };
  for (std::size_t i = 0; i < mesh.vertices.len(); ++i) {
    model::VertexMut vertex = mesh.vertices.vertex_mut(i);
    vertex.set_position(turn(vertex.view().position()));
    vertex.set_normal(turn(vertex.view().normal()));
  }
  return mesh;
}

// The faces of the upper half of a sphere of radius 50, drawn from outside: a cap, helmet or bowl.
model::Mesh half_sphere_mesh() {
  model::Mesh mesh = testing::sphere_mesh(50, {}, 24, 32);
  mesh.faces.resize(mesh.faces.size() / 2);  // rows from the top pole down to the equator
  return mesh;
}

// An open shell keeps the default angles where they show it: a cap open below, or a dome whose
// outside faces the default eye. Only a dome open towards that eye, whose outside it cannot see,
// is turned to show its outside.
TEST_F(ViewFitTest, AnOpenShellKeepsTheDefaultAnglesWhereTheyShowIt) {
  resize(320, 240);
  const struct {
    const char* what;
    model::Mesh mesh;
  } seen[] = {
      {"cap open below", half_sphere_mesh()},
      {"dome facing +X", turned(half_sphere_mesh(), {0, 0, 1}, {1, 0, 0})},
  };
  for (const auto& [what, mesh] : seen) {
    ASSERT_TRUE(renderer().set_model(what, mesh_model(mesh), {})) << what;
    EXPECT_EQ(renderer().camera().azimuth, Camera{}.azimuth) << what;
    EXPECT_EQ(renderer().camera().polar, Camera{}.polar) << what;
    const ViewportFrame frame = renderer().render();
    save_frame(frame, what);
    expect_fitted(frame, what);
  }
  expect_first_view_along(mesh_model(turned(half_sphere_mesh(), {0, 0, -1}, {-1, 0, 0})), {-1, 0, 0},
                          "dome facing -X");
}

// A bumpy terrain patch, whose hills leave its box too thick to count as flat, is seen from
// above: from the default angles, 9 degrees up, it is a strip of its near slopes.
TEST_F(ViewFitTest, ABumpyTerrainPatchIsSeenFromAbove) {
  resize(320, 240);
  constexpr int CELLS = 24;
  constexpr float SIZE = 200.0f;
  model::Mesh mesh;
  mesh.vertices = model::VertexBuffer::with_capacity((CELLS + 1) * (CELLS + 1), 1, 0, 0);
  for (int row = 0; row <= CELLS; ++row) {
    for (int column = 0; column <= CELLS; ++column) {
      const float x = SIZE * static_cast<float>(column) / CELLS;
      const float z = SIZE * static_cast<float>(row) / CELLS;
      // Two hills and a hollow, 20 units from top to bottom, level at the edges.
      const float height = 10.0f * std::sin(x * 3.1415927f / 100.0f) * std::sin(z * 3.1415927f / 100.0f);
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position({x, height, z});
      v.set_normal({0, 1, 0});
    }
  }
  for (std::uint32_t row = 0; row < CELLS; ++row) {
    for (std::uint32_t column = 0; column < CELLS; ++column) {
      const std::uint32_t a = row * (CELLS + 1) + column;
      const std::uint32_t b = a + CELLS + 1;
      // Clockwise seen from above.
      mesh.faces.push_back({a, a + 1, b});
      mesh.faces.push_back({a + 1, b + 1, b});
    }
  }
  const model::Model terrain = mesh_model(std::move(mesh));
  const std::optional<Bounds> box = model_bounds(terrain, MAT4_IDENTITY);
  ASSERT_TRUE(box);
  ASSERT_GT(box->max.y - box->min.y, FLAT_RATIO * SIZE);
  expect_first_view_along(terrain, {0, 1, 0}, "bumpy terrain");
}

// Faces of zero area draw nothing, and neither does a face with a corner that is not a number
// (damaged data): one that reaches a vertex far away neither widens the box nor turns the camera.
TEST_F(ViewFitTest, AFaceOfZeroAreaOrWithACornerNotFiniteIsLeftOut) {
  struct DegenerateCase {
    const char* what;
    std::array<model::Vector3, 3> corners;
  };
  constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
  constexpr float INFINITE = std::numeric_limits<float>::infinity();
  const DegenerateCase cases[] = {
      {"two corners at one point", {{{20, 20, 20}, {20, 20, 20}, {1e5f, 2e5f, -3e5f}}}},
      {"three corners on one line", {{{-20, -20, -20}, {20, 20, 20}, {1e5f, 1e5f, 1e5f}}}},
      {"all at the far point", {{{-1e5f, 1e5f, 1e5f}, {-1e5f, 1e5f, 1e5f}, {-1e5f, 1e5f, 1e5f}}}},
      {"a corner that is not a number", {{{1e5f, 0, 0}, {0, 1e5f, 0}, {NOT_A_NUMBER, 0, 0}}}},
      {"an infinite corner", {{{1e5f, 0, 0}, {0, 1e5f, 0}, {0, 0, -INFINITE}}}},
  };
  for (const DegenerateCase& c : cases) {
    model::Model model = testing::cube_model(20);
    model::Mesh& mesh = model.meshes[0];
    const auto first = static_cast<std::uint32_t>(mesh.vertices.len());
    for (const model::Vector3& p : c.corners) mesh.vertices.create_vertex().set_position(p);
    mesh.faces.push_back({first, first + 1, first + 2});
    EXPECT_EQ(model_bounds(model, MAT4_IDENTITY), (Bounds{{-20, -20, -20}, {20, 20, 20}})) << c.what;
    EXPECT_EQ(model_facing(model, MAT4_IDENTITY), model_facing(testing::cube_model(20), MAT4_IDENTITY)) << c.what;

    ASSERT_TRUE(renderer().set_model(c.what, std::move(model), {})) << c.what;
    EXPECT_EQ(renderer().target(), (Vector3{0, 0, 0})) << c.what;
    const ViewportFrame frame = renderer().render();
    save_frame(frame, c.what);
    expect_fitted(frame, c.what);
  }
}

TEST_F(ViewFitTest, AResizeFitsAgainUntilTheCameraIsMoved) {
  const model::Model prop = MODEL_CASES[0].make();
  const std::optional<Bounds> box = model_bounds(prop, MAT4_IDENTITY);
  ASSERT_TRUE(box);
  // Shown while the panel is one pixel wide, the model is fitted for that width...
  resize(1, 600);
  ASSERT_TRUE(renderer().set_model("prop", prop, {}));
  EXPECT_EQ(renderer().camera(), fitted_view(*box, 1, 600).camera);
  // ...and follows when the panel gets its real size.
  resize(800, 600);
  EXPECT_EQ(renderer().camera(), fitted_view(*box, 800, 600).camera);
  EXPECT_EQ(renderer().target(), fitted_view(*box, 800, 600).target);
  expect_fitted(renderer().render(), "after widening");

  // Once the user moves the camera, a resize keeps the user's view.
  constexpr Modifiers ALT{false, false, true};
  const ViewportMessage moves[] = {
      {ViewportMessage::Drag{MouseButton::Left, 40, -25, ALT}},   // orbit
      {ViewportMessage::Drag{MouseButton::Middle, 30, 10, ALT}},  // pan
      {ViewportMessage::Drag{MouseButton::Right, 20, 0, ALT}},    // dolly
      {ViewportMessage::Zoom{3.0f}},
  };
  for (const ViewportMessage& move : moves) {
    ASSERT_TRUE(renderer().set_model("prop", prop, {}));
    send(move);
    const OrbitView moved{renderer().camera(), renderer().target()};
    resize(300, 700);
    EXPECT_EQ((OrbitView{renderer().camera(), renderer().target()}), moved) << "move " << move.payload.index();
    resize(800, 600);
    EXPECT_EQ((OrbitView{renderer().camera(), renderer().target()}), moved) << "move " << move.payload.index();
  }
  // Reset view stands the camera at the fitted view again, which then follows the size.
  send({ViewportMessage::ResetView{}});
  resize(300, 700);
  EXPECT_EQ(renderer().camera(), fitted_view(*box, 300, 700).camera);
}

bool all_finite(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Appends a vertex at `p` to a mesh, drawn by one face.
void add_stray_vertex(model::Mesh& mesh, model::Vector3 p) {
  const auto index = static_cast<std::uint32_t>(mesh.vertices.len());
  mesh.vertices.create_vertex().set_position(p);
  mesh.faces.push_back({0, 1, index});
}

struct UntrustedCase {
  const char* what;
  std::function<model::Model()> make;
  std::optional<Vector3> target;  // where the camera must look, when it is meaningful
};

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

model::Model offset_cube() { return mesh_model(testing::box_mesh({40, -10, -10}, {60, 10, 10})); }
model::Model with_stray(model::Vector3 p) {
  model::Model model = offset_cube();
  add_stray_vertex(model.meshes[0], p);
  return model;
}

const UntrustedCase UNTRUSTED_CASES[] = {
    {"a NaN vertex is left out", [] { return with_stray({NAN_F, 0, 0}); }, Vector3{50, 0, 0}},
    {"an infinite vertex is left out", [] { return with_stray({0, -INF_F, 0}); }, Vector3{50, 0, 0}},
    {"huge coordinates", [] { return mesh_model(testing::box_mesh({-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f})); },
     std::nullopt},
    {"far away", [] { return mesh_model(testing::box_mesh({1e30f, 1e30f, 1e30f}, {1.5e30f, 1e30f, 1e30f})); }, std::nullopt},
    {"no finite vertex: the bones", [] {
       model::Model model = mesh_model(testing::box_mesh({NAN_F, NAN_F, NAN_F}, {NAN_F, NAN_F, NAN_F}));
       model.skeleton.bones.resize(2);
       model.skeleton.bones[0].parent = -1;
       model.skeleton.bones[0].world_position = {0, 20, 0};
       model.skeleton.bones[1].parent = 0;
       model.skeleton.bones[1].world_position = {0, 40, INF_F};
       return model;
     }, Vector3{0, 20, 0}},
    // Seen from above, the eye's sideways step off the pole must survive the target's coordinates.
    {"a small decal far out", [] {
       return mesh_model(testing::card_mesh({1e6f, 0, 1e6f}, {1, 0, 0}, {0, 0, -1}, 0.5f, 0.5f));
     }, Vector3{1e6f, 0, 1e6f}},
    {"nothing finite", [] { return mesh_model(testing::box_mesh({INF_F, INF_F, INF_F}, {NAN_F, NAN_F, NAN_F})); },
     Vector3{0, 0, 0}},
};

TEST_F(ViewFitTest, UntrustedCoordinatesNeverGiveANonFiniteCamera) {
  for (const UntrustedCase& c : UNTRUSTED_CASES) {
    ASSERT_TRUE(renderer().set_model(c.what, c.make(), {})) << c.what;
    const Camera& camera = renderer().camera();
    const Vector3 target = renderer().target();
    EXPECT_TRUE(std::isfinite(camera.distance) && camera.distance > 0.0f) << c.what << ": " << camera.distance;
    EXPECT_TRUE(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z)) << c.what;
    const gpu::CameraUniform& u = renderer().camera_uniform();
    EXPECT_TRUE(all_finite(u.view_matrix, 16)) << c.what;
    EXPECT_TRUE(all_finite(u.inverse_view_matrix, 16)) << c.what;
    EXPECT_TRUE(all_finite(u.projection_matrix, 16)) << c.what;
    if (c.target) {
      EXPECT_EQ(target, *c.target) << c.what;
    }
    EXPECT_EQ(renderer().render().width, 256u) << c.what;
  }
}

TEST(FittedView, TheSphereThroughTheCornersFillsTheSmallerFieldOfView) {
  const Bounds cube{{-1, -1, -1}, {1, 1, 1}};
  const double radius = std::sqrt(3.0);
  // Square or wide: the vertical half angle (32.5 degrees) is the smaller one.
  for (const auto& [w, h] : {std::pair{256.0f, 256.0f}, {980.0f, 300.0f}}) {
    const OrbitView view = fitted_view(cube, w, h);
    EXPECT_NEAR(view.camera.distance, radius / std::sin(std::atan(TAN_HALF)), 1e-4) << w << " x " << h;
    EXPECT_EQ(view.target, (Vector3{0, 0, 0}));
  }
  // Twice as tall as wide: the horizontal half angle, tan 0.637 / 2.
  const double tall_sin = std::sin(std::atan(TAN_HALF / 2.0));
  EXPECT_NEAR(fitted_view(cube, 100, 200).camera.distance, radius / tall_sin, 1e-4);

  // The default angles; only target and distance follow the box.
  const OrbitView offset = fitted_view({{10, 0, -4}, {14, 6, 0}}, 256, 256);
  EXPECT_EQ(offset.target, (Vector3{12, 3, -2}));
  EXPECT_EQ(offset.camera.azimuth, Camera{}.azimuth);
  EXPECT_EQ(offset.camera.polar, Camera{}.polar);
  EXPECT_EQ(offset.camera.up_sign, 1.0f);

  // A point or a speck is looked at from the floor distance, beyond the near plane.
  EXPECT_EQ(fitted_view({{5, 5, 5}, {5, 5, 5}}, 256, 256).camera.distance, MIN_FIT_DISTANCE);
  // The far plane reaches past the far side of the sphere.
  EXPECT_GT(fitted_reach(cube, 256, 256), static_cast<float>(radius / std::sin(std::atan(TAN_HALF)) + radius));
}

TEST(FittedView, FacesThatShowOneWayOrAFlatBoxTurnTheEye) {
  struct ViewCase {
    const char* what;
    Bounds box;
    Facing facing;
    std::optional<Vector3> eye;  // none: the default angles
  };
  const Bounds cube{{0, 0, 0}, {100, 100, 100}};
  const Vector3 corner = unit({-1, 1, -1});
  const Vector3 tilted = unit({1, 1, 1});      // a plane's normal; the default eye is on its side
  const Vector3 tilted_away = unit({-1, -1, -1});
  const ViewCase cases[] = {
      // Faces that show one way in a box that is not flat turn the eye only where the default
      // angles see too little of them.
      {"one way, towards a corner, unseen", cube, {corner, 1.0f, 0.0f}, corner},
      {"one way, just at the share", cube, {unit({1, 0, 1}), ONE_WAY_SHARE, 0.2f}, unit({1, 0, 1})},
      {"just under the share", cube, {unit({1, 0, 1}), 0.33f, 0.0f}, std::nullopt},
      {"one way, the default sees just too little", cube, {corner, 0.5f, 0.49f}, corner},
      {"one way, the default sees just enough", cube, {corner, 0.5f, SEEN_BY_DEFAULT_ENOUGH}, std::nullopt},
      {"one way, the default sees all", cube, {{1, 0, 0}, 1.0f, 1.0f}, std::nullopt},
      {"closed", cube, {}, std::nullopt},
      {"one way, straight up", cube, {{0, 1, 0}, 0.5f, 0.3f}, Vector3{0, 1, 0}},
      {"one way, straight down", cube, {{0, -1, 0}, 0.5f, 0.0f}, Vector3{0, -1, 0}},
      // In a flat box that shows one way, the faces decide, whatever the default angles see.
      {"flat, one way off its axis", {{0, 0, 0}, {100, 80, 2}}, {unit({0, 1, 1}), 0.9f, 0.9f}, unit({0, 1, 1})},
      // A flat box whose faces show both ways alike is seen along its thin axis.
      {"thin in Z, more towards -Z", {{0, 0, 0}, {100, 80, 0}}, {{0, 0, -1}, 0.1f}, Vector3{0, 0, -1}},
      {"thin in Z, both sides alike", {{0, 0, 0}, {100, 80, 0}}, {}, Vector3{0, 0, 1}},
      {"thin in X, more towards -X", {{0, 0, 0}, {2, 80, 100}}, {unit({-1, 3, 0}), 0.2f}, Vector3{-1, 0, 0}},
      {"thin in Y, more towards -Y", {{0, 0, 0}, {100, 5, 80}}, {{0, -1, 0}, 0.2f}, Vector3{0, -1, 0}},
      {"thin in Y, more towards +Y", {{0, 0, 0}, {100, 5, 80}}, {{0, 1, 0}, 0.2f}, Vector3{0, 1, 0}},
      // A flat box comes before a tilted plane.
      {"thin in X, a plane given too", {{0, 0, 0}, {2, 80, 100}}, {{}, 0.0f, 1.0f, tilted}, Vector3{1, 0, 0}},
      // Faces flat at a tilt are seen along the plane's normal, on the default eye's side, unless
      // they show one way: then from where they show.
      {"tilted plane, both sides alike", cube, {{}, 0.0f, 1.0f, tilted}, tilted},
      {"tilted plane, its normal the other way", cube, {{}, 0.0f, 1.0f, tilted_away}, tilted},
      {"tilted plane, a little more to the far side", cube, {tilted_away, 0.3f, 0.0f, tilted}, tilted},
      {"tilted plane, one way", cube, {corner, 0.9f, 0.9f, tilted}, corner},
      // A rod along X: of the two thin axes, Z keeps the eye level.
      {"rod", {{-50, 0, 0}, {50, 0, 0}}, {}, Vector3{0, 0, 1}},
      // Far out, the eye steps further off the pole than usual to stay apart from the target.
      {"small, far out", {{1e6f - 0.5f, 0, 1e6f - 0.5f}, {1e6f + 0.5f, 0, 1e6f + 0.5f}}, {{0, 1, 0}, 1.0f},
       Vector3{0, 1, 0}},
      {"just thicker than flat", {{0, 0, 0}, {100, 6, 80}}, {{0, 1, 0}, 0.2f}, std::nullopt},
      {"a point", {{3, 3, 3}, {3, 3, 3}}, {{0, 1, 0}, 0.2f}, std::nullopt},
  };
  for (const ViewCase& c : cases) {
    const OrbitView view = fitted_view(c.box, 256, 256, c.facing);
    EXPECT_EQ(view.camera.up_sign, 1.0f) << c.what;
    EXPECT_EQ(view.target, fitted_view(c.box, 256, 256).target) << c.what;
    EXPECT_EQ(view.camera.distance, fitted_view(c.box, 256, 256).camera.distance) << c.what;
    if (c.eye) {
      // Within 6 degrees: the eye of the far-out box stands where float steps allow.
      EXPECT_GT(dot(eye_direction(view), *c.eye), 0.995f) << c.what;
    } else {
      EXPECT_EQ(view.camera.azimuth, Camera{}.azimuth) << c.what;
      EXPECT_EQ(view.camera.polar, Camera{}.polar) << c.what;
    }
    const Mat4 look = look_at_view(eye_position(view.camera, view.target), view.target, view.camera.up_sign);
    EXPECT_TRUE(all_finite(mat4_inverse(look).data(), 16)) << c.what;
  }
}

model::Model half_sphere() { return mesh_model(half_sphere_mesh()); }
// A cube without the two faces of its +Y side.
model::Model open_box() {
  model::Mesh mesh = testing::cube_mesh(10);
  mesh.faces.erase(mesh.faces.begin() + 4, mesh.faces.begin() + 6);
  return mesh_model(std::move(mesh));
}

TEST(ModelFacing, TheShareOfTheFacesThatShowOneWay) {
  struct FacingCase {
    const char* what;
    std::function<model::Model()> make;
    Vector3 toward;  // checked where the share is at least 0.1
    float share_min, share_max;
  };
  const FacingCase cases[] = {
      {"a card", [] { return card_facing(unit({1, -1, 1})); }, unit({1, -1, 1}), 0.9999f, 1.0f},
      {"a Z-up ground decal stood upright",
       [] { return mesh_model(testing::card_mesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5, 5), Axis::Z); }, {0, 1, 0},
       0.9999f, 1.0f},
      {"a cube", [] { return testing::cube_model(10); }, {}, 0.0f, 0.0f},
      {"a sphere", [] { return mesh_model(testing::sphere_mesh(50)); }, {}, 0.0f, 1e-6f},
      // Drawn from outside, the dome looks up: its facing sums to the disc it stands on.
      {"a half sphere", half_sphere, {0, 1, 0}, 0.45f, 0.51f},
      {"a box open at the top", open_box, {0, -1, 0}, 0.2f, 0.2f},
      {"nothing", [] { return model::Model{}; }, {}, 0.0f, 0.0f},
  };
  for (const FacingCase& c : cases) {
    const model::Model model = c.make();
    const Facing facing = model_facing(model, up_axis_matrix(model.up_axis));
    EXPECT_GE(facing.share, c.share_min) << c.what;
    EXPECT_LE(facing.share, c.share_max) << c.what;
    if (c.share_min >= 0.1f) {
      EXPECT_GT(dot(facing.toward, c.toward), 0.9999f) << c.what;
    }
  }
  // The half sphere shows one way, the open box does not.
  EXPECT_GE(model_facing(half_sphere(), MAT4_IDENTITY).share, ONE_WAY_SHARE);
  EXPECT_LT(model_facing(open_box(), MAT4_IDENTITY).share, ONE_WAY_SHARE);

  // Faces with a corner that is not finite add nothing; the others still count.
  model::Model card = card_facing(unit({0, 1, 1}));
  add_stray_vertex(card.meshes[0], {NAN_F, 0, 0});
  add_stray_vertex(card.meshes[0], {0, INF_F, 0});
  const Facing facing = model_facing(card, MAT4_IDENTITY);
  EXPECT_GT(facing.share, 0.9999f);
  EXPECT_GT(dot(facing.toward, unit({0, 1, 1})), 0.9999f);
  // Huge coordinates stay finite.
  const Facing huge = model_facing(mesh_model(testing::card_mesh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3e38f, 3e38f)),
                                   MAT4_IDENTITY);
  EXPECT_GT(huge.share, 0.9999f);
  EXPECT_EQ(huge.toward, (Vector3{0, 0, 1}));
}

// How much of what is seen along the summed facing the default eye sees, and the plane that
// flat faces lie in at any tilt.
TEST(ModelFacing, WhatTheDefaultEyeSeesAndTheFlatPlane) {
  const Vector3 n = unit({1, -1, 1});
  const Vector3 u = unit(cross({0, 1, 0}, n));
  const Vector3 v = cross(n, u);
  const float cosine = dot(n, default_eye());  // 0.48
  // Two one-sided 40 x 30 cards facing n, `apart` units from each other along n.
  const auto parallel_cards = [=](float apart) {
    model::Model model = mesh_model(testing::card_mesh({0, 0, 0}, u, v, 20, 15));
    model.meshes.push_back(testing::card_mesh({apart * n.x, apart * n.y, apart * n.z}, u, v, 20, 15));
    return model;
  };
  const auto strand = [](std::vector<model::Vector3> particles) {
    model::Hair hair;
    hair.segments = {static_cast<std::uint32_t>(particles.size() - 1)};
    hair.particles = std::move(particles);
    return hair;
  };
  struct PlaneCase {
    const char* what;
    std::function<model::Model()> make;
    float seen_min, seen_max;
    std::optional<Vector3> plane;  // up to its sign; none: not flat
  };
  const PlaneCase cases[] = {
      // The default eye sees a one-sided card at the cosine of its angle, or not at all.
      {"a card", [=] { return card_facing(n); }, cosine - 1e-5f, cosine + 1e-5f, n},
      {"a card facing away", [=] { return card_facing({-n.x, -n.y, -n.z}); }, 0.0f, 0.0f, n},
      // Faces that sum to nothing: no way is better than the default.
      {"a two-sided card", [=] { return two_sided_card({0, 0, 0}, u, v, 20, 15); }, 1.0f, 1.0f, n},
      {"a cube", [] { return testing::cube_model(10); }, 1.0f, 1.0f, std::nullopt},
      // From 9 degrees up, (1 + sin 9 degrees) / 2 of what is seen from straight above.
      {"a cap open below", half_sphere, 0.56f, 0.6f, std::nullopt},
      {"a dome open towards the default eye",
       [] { return mesh_model(turned(half_sphere_mesh(), {0, 0, -1}, {-1, 0, 0})); }, 0.0f, 0.02f, std::nullopt},
      // Flat at a tilt, closed or two-sided, long or wide; a rod has no plane.
      {"a closed slab 2 % thick", [=] { return mesh_model(turned(testing::box_mesh({-50, -50, -1}, {50, 50, 1}), u, v)); },
       1.0f, 1.0f, n},
      {"a two-sided ribbon", [=] { return two_sided_card({0, 0, 0}, u, v, 50, 1.5f); }, 1.0f, 1.0f, n},
      {"a rod", [=] { return mesh_model(turned(testing::box_mesh({-50, -1, -1}, {50, 1, 1}), u, v)); }, 1.0f, 1.0f,
       std::nullopt},
      // Thin against the cards' smaller side, 30 units: flat up to 1.5 units apart.
      {"cards 1.4 apart", [=] { return parallel_cards(1.4f); }, cosine - 1e-5f, cosine + 1e-5f, n},
      {"cards 1.6 apart", [=] { return parallel_cards(1.6f); }, cosine - 1e-5f, cosine + 1e-5f, std::nullopt},
      // Hair is drawn too: a strand standing off a card leaves it not flat. Hair alone gives no
      // surface to find a plane in.
      {"a card with a standing strand", [=] {
         model::Model model = card_facing(n);
         model.hairs.push_back(strand({{30, 20, -10}, {30 + 20 * n.x, 20 + 20 * n.y, -10 + 20 * n.z}}));
         return model;
       }, cosine - 1e-5f, cosine + 1e-5f, std::nullopt},
      {"strands in one plane", [=] {
         model::Model model;
         model.hairs.push_back(strand({{0, 0, 0}, {20 * u.x, 20 * u.y, 20 * u.z}}));
         model.hairs.push_back(strand({{0, 0, 0}, {20 * v.x, 20 * v.y, 20 * v.z}}));
         return model;
       }, 1.0f, 1.0f, std::nullopt},
  };
  for (const PlaneCase& c : cases) {
    const model::Model model = c.make();
    const Facing facing = model_facing(model, MAT4_IDENTITY);
    EXPECT_GE(facing.seen_by_default, c.seen_min) << c.what;
    EXPECT_LE(facing.seen_by_default, c.seen_max) << c.what;
    if (c.plane) {
      EXPECT_GT(std::abs(dot(facing.plane, *c.plane)), 0.9999f) << c.what;
    } else {
      EXPECT_EQ(facing.plane, Vector3{}) << c.what;
    }
  }
}

TEST(ModelBounds, VerticesAfterTheModelMatrixElseBones) {
  model::Model model = mesh_model(testing::box_mesh({-1, -2, 0}, {1, 2, 10}), Axis::Z);
  model.skeleton.bones.resize(1);
  model.skeleton.bones[0].world_position = {100, 100, 100};
  // Z up: (x, y, z) is drawn at (x, z, -y).
  EXPECT_EQ(model_bounds(model, up_axis_matrix(Axis::Z)), (Bounds{{-1, 0, -2}, {1, 10, 2}}));

  // A vertex that no face uses is never drawn and does not widen the box.
  model::Mesh& mesh = model.meshes[0];
  mesh.vertices.create_vertex().set_position({500, -500, 500});
  EXPECT_EQ(model_bounds(model, up_axis_matrix(Axis::Z)), (Bounds{{-1, 0, -2}, {1, 10, 2}}));

  // A mesh without faces draws nothing: the bones are what is left.
  model.meshes[0].faces.clear();
  EXPECT_EQ(model_bounds(model, MAT4_IDENTITY), (Bounds{{100, 100, 100}, {100, 100, 100}}));
  model.skeleton.bones.clear();
  EXPECT_FALSE(model_bounds(model, MAT4_IDENTITY));
}

}  // namespace
}  // namespace vantor::viewport
