/*
 * Tests how mouse drags map to camera actions under the Maya and Blender schemes, and how
 * PreviewController turns viewport messages into renderer changes and redraw requests. The
 * ControllerTest fixture supplies controller() and its renderer(). send() forwards each message
 * with the FAR far clip and Maya controls unless told otherwise. settle() answers the pending
 * redraw with a frame stamped at the pending instant, so redraw_pending() afterwards reflects only
 * the next message. Worked numbers assume the 256 x 256 start size and the default camera at
 * distance 100.
 */
#include "vantor/viewport/preview_controller.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "viewport_test_support.h"

namespace vantor::viewport {
namespace {

using namespace std::chrono_literals;
using testing::FAR;
using testing::MAYA;
constexpr PreviewControls BLENDER = PreviewControls::Blender;

// One row of the drag table: a scheme, button and modifier set, and the expected action, or
// nullopt for a drag that must be ignored.
struct DragCase {
  PreviewControls controls;
  MouseButton button;
  Modifiers modifiers;
  std::optional<DragAction> action;
};

// Modifiers fields are shift, control and alt, in that order.
constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{true, false, false};
constexpr Modifiers CONTROL{false, true, false};
constexpr Modifiers ALT{false, false, true};
constexpr Modifiers SHIFT_ALT{true, false, true};

// Rows with no action also drive the test that checks ignored drags change nothing.
const DragCase DRAG_CASES[] = {
    // Maya: Alt or Control required; left orbits, right dollies, middle pans; Shift plays no part.
    {MAYA, MouseButton::Left, NONE, std::nullopt},
    {MAYA, MouseButton::Left, SHIFT, std::nullopt},
    {MAYA, MouseButton::Left, ALT, DragAction::Orbit},
    {MAYA, MouseButton::Left, CONTROL, DragAction::Orbit},
    {MAYA, MouseButton::Left, SHIFT_ALT, DragAction::Orbit},
    {MAYA, MouseButton::Right, ALT, DragAction::Dolly},
    {MAYA, MouseButton::Right, NONE, std::nullopt},
    {MAYA, MouseButton::Middle, CONTROL, DragAction::Pan},
    {MAYA, MouseButton::Middle, NONE, std::nullopt},
    {MAYA, MouseButton::Other, ALT, std::nullopt},
    {MAYA, MouseButton::None, ALT, std::nullopt},
    // Blender: middle only; Shift pans, else Alt or Control dollies, else orbits.
    {BLENDER, MouseButton::Middle, NONE, DragAction::Orbit},
    {BLENDER, MouseButton::Middle, SHIFT, DragAction::Pan},
    {BLENDER, MouseButton::Middle, SHIFT_ALT, DragAction::Pan},
    {BLENDER, MouseButton::Middle, ALT, DragAction::Dolly},
    {BLENDER, MouseButton::Middle, CONTROL, DragAction::Dolly},
    {BLENDER, MouseButton::Left, NONE, std::nullopt},
    {BLENDER, MouseButton::Left, ALT, std::nullopt},
    {BLENDER, MouseButton::Right, CONTROL, std::nullopt},
    {BLENDER, MouseButton::None, NONE, std::nullopt},
};

// Checks the pure mapping function for every row, naming each field on failure.
TEST(DragAction, BothMouseSchemes) {
  for (const DragCase& c : DRAG_CASES) {
    EXPECT_EQ(drag_action(c.controls, c.button, c.modifiers), c.action)
        << "scheme " << int(c.controls) << " button " << int(c.button) << " shift " << c.modifiers.shift << " control "
        << c.modifiers.control << " alt " << c.modifiers.alt;
  }
}

class PreviewControllerTest : public testing::ControllerTest {
 protected:
  // Tests that pass no scheme drive the Maya mapping.
  void send(ViewportMessage message, PreviewControls controls = MAYA) { controller().update(message, FAR, controls); }

  // Hands back a frame for the pending redraw (if any), which clears it.
  void settle() {
    if (!controller().redraw_pending()) return;
    // The frame's instant equals the pending one, the oldest instant that clears the redraw.
    send({ViewportMessage::FrameRendered{std::make_shared<ViewportFrame>(), *controller().pending_redraw()}});
    ASSERT_FALSE(controller().redraw_pending());
  }
};

// A new controller has no frame yet, infinite bounds and a renderer at its 256 x 256 start size.
TEST_F(PreviewControllerTest, StartsWithARedrawPendingAndOpenBounds) {
  EXPECT_TRUE(controller().redraw_pending());
  const Rect bounds = controller().bounds();
  EXPECT_EQ(bounds.x, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(bounds.y, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(bounds.width, std::numeric_limits<float>::infinity());
  EXPECT_EQ(bounds.height, std::numeric_limits<float>::infinity());
  EXPECT_FALSE(controller().frame());
  EXPECT_EQ(renderer().size(), (std::array<float, 2>{256, 256}));
}

TEST_F(PreviewControllerTest, PendingRedrawClearsOnlyForAFrameNotOlderThanTheInput) {
  const Instant pending = *controller().pending_redraw();
  auto frame = std::make_shared<ViewportFrame>();
  // A frame of a redraw requested before the input keeps the redraw pending.
  send({ViewportMessage::FrameRendered{frame, pending - 1ns}});
  EXPECT_EQ(controller().frame(), frame);
  EXPECT_EQ(controller().pending_redraw(), pending);
  // The same instant clears it; a frame never asks for a redraw itself.
  auto second = std::make_shared<ViewportFrame>();
  send({ViewportMessage::FrameRendered{second, pending}});
  EXPECT_EQ(controller().frame(), second);
  EXPECT_FALSE(controller().redraw_pending());
  // With nothing pending, a later frame still replaces the stored frame and requests nothing.
  send({ViewportMessage::FrameRendered{frame, pending + 1s}});
  EXPECT_FALSE(controller().redraw_pending());
  EXPECT_EQ(controller().frame(), frame);
  // New input after that sets it again, from now.
  send({ViewportMessage::ToggleGrid{}});
  ASSERT_TRUE(controller().redraw_pending());
  // The new pending instant is taken when the input arrives, so it is not earlier than the old
  // one.
  EXPECT_GE(*controller().pending_redraw(), pending);
  // request_redraw() keeps a redraw pending.
  controller().request_redraw();
  EXPECT_TRUE(controller().redraw_pending());
}

TEST_F(PreviewControllerTest, ResizeClampsToOnePixelAndKeepsTheBounds) {
  settle();
  // Rect is x, y, width, height; the 0 x 0 rect is kept as the bounds while the renderer clamps to
  // 1 x 1.
  send({ViewportMessage::Resize{{10, 20, 0, 0}}});
  EXPECT_EQ(controller().bounds(), (Rect{10, 20, 0, 0}));
  EXPECT_EQ(renderer().size(), (std::array<float, 2>{1, 1}));
  EXPECT_TRUE(controller().redraw_pending());
  const ViewportFrame frame = renderer().render();
  EXPECT_EQ(frame.width, 1u);
  EXPECT_EQ(frame.height, 1u);
  // One RGBA pixel is 4 bytes.
  EXPECT_EQ(frame.pixels.size(), 4u);

  // The NaN height clamps to 1; the fractional width stays in size() while the frame is 640 pixels
  // wide.
  send({ViewportMessage::Resize{{0, 0, 640.5f, std::nanf("")}}});
  EXPECT_EQ(renderer().size(), (std::array<float, 2>{640.5f, 1}));
  EXPECT_EQ(renderer().render().width, 640u);

  // The same size and far clip rebuild nothing but still ask for a redraw. New targets are made
  // before the old ones go, so a rebuild always shows as another texture.
  settle();
  // The texture's address and its VkImage together tell whether the targets were rebuilt.
  const gpu::Texture* kept = &renderer().color_target();
  const VkImage kept_image = kept->image();
  send({ViewportMessage::Resize{{5, 5, 640.5f, 1}}});
  EXPECT_TRUE(controller().redraw_pending());
  EXPECT_EQ(controller().bounds(), (Rect{5, 5, 640.5f, 1}));
  EXPECT_EQ(&renderer().color_target(), kept);
  EXPECT_EQ(renderer().color_target().image(), kept_image);
  // A new far clip alone rebuilds.
  controller().update({ViewportMessage::Resize{{5, 5, 640.5f, 1}}}, 20000.0f, MAYA);
  EXPECT_EQ(renderer().far_clip(), 20000.0f);
  EXPECT_NE(renderer().color_target().image(), kept_image);
}

// Runs only the rows with no action, settling before each so any redraw could only come from the
// drag.
TEST_F(PreviewControllerTest, IgnoredDragsChangeNothingAndRequestNoRedraw) {
  for (const DragCase& c : DRAG_CASES) {
    if (c.action) continue;
    settle();
    const Camera before = renderer().camera();
    const Vector3 target = renderer().target();
    // A 30 x 40 drag would move the camera visibly if it were handled.
    send({ViewportMessage::Drag{c.button, 30, 40, c.modifiers}}, c.controls);
    EXPECT_FALSE(controller().redraw_pending()) << int(c.controls) << " " << int(c.button);
    EXPECT_EQ(renderer().camera(), before);
    EXPECT_EQ(renderer().target(), target);
  }
}

TEST_F(PreviewControllerTest, DragsOrbitDollyAndPan) {
  const Camera initial = renderer().camera();
  settle();
  send({ViewportMessage::Drag{MouseButton::Left, 20, 10, ALT}});
  EXPECT_TRUE(controller().redraw_pending());
  // 20 pixels across adds 0.1 azimuth and 10 down adds 0.05 polar: 200 pixels per radian.
  EXPECT_FLOAT_EQ(renderer().camera().azimuth, initial.azimuth + 0.1f);
  EXPECT_FLOAT_EQ(renderer().camera().polar, initial.polar + 0.05f);

  send({ViewportMessage::Drag{MouseButton::Right, 20, 0, CONTROL}});
  // A 20-pixel dolly drag takes the distance from 100 to 110, half a unit per pixel.
  EXPECT_FLOAT_EQ(renderer().camera().distance, 110.0f);

  // A zero-pixel pan leaves the target at the origin.
  send({ViewportMessage::Drag{MouseButton::Middle, 0, 0, SHIFT}}, BLENDER);
  EXPECT_EQ(renderer().target(), (Vector3{0, 0, 0}));
  send({ViewportMessage::Drag{MouseButton::Middle, 10, 10, SHIFT}}, BLENDER);
  const Vector3 moved = renderer().target();
  // A 10 x 10 pan must move the target more than half a unit in total.
  EXPECT_GT(std::abs(moved.x) + std::abs(moved.y) + std::abs(moved.z), 0.5f);
  // The uniform follows: its view matrix looks at the new target.
  EXPECT_EQ(renderer().camera_uniform().target_c[0], moved.x);

  // Reset puts camera and target back.
  send({ViewportMessage::ResetView{}});
  // Reset restores the whole default camera, not just its distance.
  EXPECT_EQ(renderer().camera(), Camera{});
  EXPECT_EQ(renderer().target(), (Vector3{0, 0, 0}));
}

TEST_F(PreviewControllerTest, OrbitOverThePoleFlipsUp) {
  // Polar 1.4137167 - 300 / 200 = -0.0862833: past the top.
  send({ViewportMessage::Drag{MouseButton::Left, 0, -300, ALT}});
  // Going past the top flips the up sign.
  EXPECT_EQ(renderer().camera().up_sign, -1.0f);
  send({ViewportMessage::Drag{MouseButton::Left, 40, 0, ALT}});
  // With up flipped, a 40-pixel drag turns the azimuth the other way, down from 1.5707964 by 40 /
  // 200 = 0.2.
  EXPECT_FLOAT_EQ(renderer().camera().azimuth, 1.5707964f - 0.2f);
  send({ViewportMessage::Drag{MouseButton::Left, 0, 300, ALT}});
  // Dragging back below the pole restores up.
  EXPECT_EQ(renderer().camera().up_sign, 1.0f);
}

TEST_F(PreviewControllerTest, WheelDolliesThroughTheTarget) {
  // From distance 100, 66 notches of 3 leave 1; one more gives -0.5: the eye goes through.
  for (int i = 0; i < 66; ++i) send({ViewportMessage::Zoom{3.0f}});
  // Each notch of 3 takes 1.5 off the distance: 100 - 66 x 1.5 = 1.
  EXPECT_FLOAT_EQ(renderer().camera().distance, 1.0f);
  send({ViewportMessage::Zoom{3.0f}});
  // After passing through, the distance becomes 30 and the target moves 30 units from the origin.
  EXPECT_EQ(renderer().camera().distance, 30.0f);
  const Vector3 t = renderer().target();
  EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 30.0f, 1e-3f);
  EXPECT_LT(t.x, 0.0f);  // forward, away from the eye on +X
  // A delta of 0 zooms out (moves the eye away) as well... in perspective it changes nothing.
  send({ViewportMessage::Zoom{0.0f}});
  EXPECT_EQ(renderer().camera().distance, 30.0f);
}

TEST_F(PreviewControllerTest, ImageZoomStepsAndClampsAt0And200) {
  // 258 x 1 fits a 256 x 256 viewport at 99 percent; 99 + 33 x 3 = 198, then 200.
  ASSERT_TRUE(renderer().set_image(std::nullopt, testing::solid_rgba(258, 1, {0, 0, 0, 255})));
  ASSERT_EQ(renderer().image_zoom(), 99u);
  for (int i = 0; i < 33; ++i) send({ViewportMessage::Zoom{1.0f}});
  EXPECT_EQ(renderer().image_zoom(), 198u);
  send({ViewportMessage::Zoom{1.0f}});
  // 198 + 3 would be 201, so the zoom clamps to 200.
  EXPECT_EQ(renderer().image_zoom(), 200u);
  send({ViewportMessage::Zoom{1.0f}});
  EXPECT_EQ(renderer().image_zoom(), 200u);
  // Scale is zoom over 100, so 200 gives 2.
  EXPECT_EQ(renderer().image_scale(), 2.0f);

  // 261 x 1 fits at 98; 32 steps out reach 2, one more 0 (the image vanishes), and it stays.
  ASSERT_TRUE(renderer().set_image(std::nullopt, testing::solid_rgba(261, 1, {0, 0, 0, 255})));
  ASSERT_EQ(renderer().image_zoom(), 98u);
  for (int i = 0; i < 32; ++i) send({ViewportMessage::Zoom{-1.0f}});
  // 98 - 32 x 3 = 2.
  EXPECT_EQ(renderer().image_zoom(), 2u);
  send({ViewportMessage::Zoom{0.0f}});  // a delta of 0 zooms out
  // 2 - 3 clamps to 0.
  EXPECT_EQ(renderer().image_zoom(), 0u);
  send({ViewportMessage::Zoom{-1.0f}});
  EXPECT_EQ(renderer().image_zoom(), 0u);
  EXPECT_EQ(renderer().image_scale(), 0.0f);
  // The orbit camera is untouched by image zoom.
  EXPECT_EQ(renderer().camera(), Camera{});
}

// The orbit drag happens before the image is set; reset on an image keeps that turned camera and
// only requests a redraw.
TEST_F(PreviewControllerTest, ResetViewOnAnImageOnlyRedraws) {
  send({ViewportMessage::Drag{MouseButton::Left, 50, 0, ALT}});
  ASSERT_TRUE(renderer().set_image(std::nullopt, testing::solid_rgba(4, 4, {0, 0, 0, 255})));
  const Camera turned = renderer().camera();
  settle();
  send({ViewportMessage::ResetView{}});
  EXPECT_TRUE(controller().redraw_pending());
  EXPECT_EQ(renderer().camera(), turned);
}

// Three images with the same usage; each cycle steps current forward and wraps after the last.
TEST_F(PreviewControllerTest, CyclingImages) {
  std::vector<std::pair<model::TextureUsage, texture::Image>> images;
  for (std::uint32_t side : {4u, 8u, 16u}) {
    images.emplace_back(model::TextureUsage::Albedo, testing::solid_rgba(side, side, {0, 0, 0, 255}));
  }
  renderer().set_material("three", std::move(images));
  std::vector<std::uint64_t> visited;
  for (int i = 0; i < 4; ++i) {
    send({ViewportMessage::CycleImage{}});
    visited.push_back(std::get<ImagesContent>(renderer().content()).current);
  }
  // From 0, four cycles visit 1, 2, 0, 1, and the entry at index 1 is the 8 x 8 image.
  EXPECT_EQ(visited, (std::vector<std::uint64_t>{1, 2, 0, 1}));
  EXPECT_EQ(renderer().image_size(), (std::array<float, 2>{8, 8}));

  // An empty material keeps current at 0 and fits a 0 x 0 image at 100 percent.
  renderer().set_material("none", {});
  send({ViewportMessage::CycleImage{}});
  EXPECT_EQ(std::get<ImagesContent>(renderer().content()).current, 0u);
  EXPECT_EQ(renderer().image_zoom(), 100u);
  EXPECT_EQ(renderer().image_size(), (std::array<float, 2>{0, 0}));

  // On other content it only redraws.
  renderer().clear();
  settle();
  send({ViewportMessage::CycleImage{}});
  EXPECT_TRUE(controller().redraw_pending());
  EXPECT_EQ(renderer().camera_mode(), CameraMode::Perspective);
}

TEST_F(PreviewControllerTest, CyclingDropsTheWheelZoomOfThePreviousImage) {
  // Shown largest first: 512 x 512 fits the 256 x 256 viewport at 50 percent, 128 x 128 at 100.
  std::vector<std::pair<model::TextureUsage, texture::Image>> images;
  images.emplace_back(model::TextureUsage::Albedo, testing::solid_rgba(128, 128, {0, 0, 0, 255}));
  images.emplace_back(model::TextureUsage::Albedo, testing::solid_rgba(512, 512, {0, 0, 0, 255}));
  renderer().set_material("two", std::move(images));
  ASSERT_EQ(renderer().image_zoom(), 50u);
  // Each step zooms one notch off the fitted value, cycles, and expects the next image's own
  // fitted zoom instead.
  struct Step {
    float wheel;  // one notch before cycling
    std::uint32_t zoomed, fitted;
    float scale;
  };
  // 50 + 3 = 53, then the 128 image fits at 100; 100 - 3 = 97, then the 512 image fits at 50; 50 -
  // 3 = 47, then 128 at 100.
  const Step steps[] = {{1.0f, 53, 100, 1.0f}, {-1.0f, 97, 50, 0.5f}, {-1.0f, 47, 100, 1.0f}};
  for (const Step& step : steps) {
    send({ViewportMessage::Zoom{step.wheel}});
    ASSERT_EQ(renderer().image_zoom(), step.zoomed);
    send({ViewportMessage::CycleImage{}});
    EXPECT_EQ(renderer().image_zoom(), step.fitted) << "after zooming to " << step.zoomed;
    EXPECT_EQ(renderer().image_scale(), step.scale);
    // The view matrix's first element carries the image scale.
    EXPECT_EQ(renderer().camera_uniform().view_matrix[0], step.scale);  // the uniform follows
  }
}

// The grid and bones start shown and wireframe starts off; each toggle flips its flag.
TEST_F(PreviewControllerTest, TogglesFlipAndRedraw) {
  settle();
  send({ViewportMessage::ToggleGrid{}});
  EXPECT_FALSE(renderer().show_grid());
  settle();
  send({ViewportMessage::ToggleBones{}});
  EXPECT_FALSE(renderer().show_bones());
  settle();
  send({ViewportMessage::ToggleWireframe{}});
  EXPECT_TRUE(renderer().wireframe());
  settle();
  send({ViewportMessage::ToggleShaded{}});
  // ToggleShaded flips default_shaded in the uniform between 0 and 1 and requests a redraw.
  EXPECT_EQ(renderer().camera_uniform().default_shaded, 1u);
  EXPECT_TRUE(controller().redraw_pending());
  send({ViewportMessage::ToggleShaded{}});
  EXPECT_EQ(renderer().camera_uniform().default_shaded, 0u);
}

}  // namespace
}  // namespace vantor::viewport
