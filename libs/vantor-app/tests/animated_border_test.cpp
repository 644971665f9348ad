// The animated border: gradient angle, focus and redraw handling, idleness when unfocused, and
// its two quads.

#include "vantor/app/widgets/animated_border.h"

#include <numbers>

#include "vantor/app/theme.h"
#include "widget_support.h"

namespace vantor::app::test {
namespace {

using namespace std::chrono_literals;
constexpr float PI = std::numbers::pi_v<float>;

TEST(AnimatedBorderAngle, OneTurnEveryFiveSeconds) {
  struct Case {
    float elapsed, angle;
  } cases[] = {{0, 0}, {1.25f, PI / 2}, {2.5f, PI}, {5, 0}, {7.5f, PI}, {12.5f, PI}, {6.25f, PI / 2}};
  for (const auto& c : cases) EXPECT_NEAR(animated_border_angle(c.elapsed), c.angle, 2e-3) << c.elapsed;
}

TEST(AnimatedBorderUpdate, FocusAndRedrawEvents) {
  const ui::Instant t0 = ui::Instant{} + 1h;
  auto redraw_at = [](ui::Instant t) { return window_event(ui::window::RedrawRequested{t}); };
  struct Case {
    const char* name;
    bool animating;
    ui::Event event;
    bool want_animating;
    std::optional<ui::RedrawRequest> want_request;
    float want_elapsed;
    ui::Instant want_start;
  } cases[] = {
      {"focus gained", false, window_event(ui::window::Focused{}), true, ui::RedrawRequest::next_frame(), 1, t0},
      {"focus lost", true, window_event(ui::window::Unfocused{}), false, std::nullopt, 1, t0},
      {"frame while focused", true, redraw_at(t0 + 2500ms), true, ui::RedrawRequest::at_instant(t0 + 2533ms), 2.5f,
       t0},
      // Unfocused frames (drawn for another reason) keep the last angle and ask for nothing.
      {"frame while unfocused", false, redraw_at(t0 + 2500ms), false, std::nullopt, 1, t0},
      {"clock restarts past 2^24 s", true, redraw_at(t0 + 16777217s), true,
       ui::RedrawRequest::at_instant(t0 + 16777217s + 33ms), 0, t0 + 16777217s},
      {"other events", true, move_to({1, 1}), true, std::nullopt, 1, t0},
  };
  for (const auto& c : cases) {
    AnimatedBorderState st;
    st.started = true;
    st.start = t0;
    st.elapsed = 1;
    st.animating = c.animating;
    auto request = animated_border_update(st, c.event);
    EXPECT_EQ(st.animating, c.want_animating) << c.name;
    EXPECT_EQ(request, c.want_request) << c.name;
    EXPECT_FLOAT_EQ(st.elapsed, c.want_elapsed) << c.name;
    EXPECT_EQ(st.start, c.want_start) << c.name;
  }
}

TEST(AnimatedBorderWidget, TurnsWhileFocusedAndRestsWhenNot) {
  App app([] { return E(AnimatedBorder<Msg>()); }, {100, 100});
  const auto& st = app.state<AnimatedBorderState>();
  const ui::Instant start = st.start;
  // Animating before any focus event: a frame every 33 ms.
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::at_instant(start + 33ms));
  for (int i = 0; i < 3; ++i) app.next_frame();
  EXPECT_EQ(app.now(), start + 99ms);
  EXPECT_FLOAT_EQ(st.elapsed, 0.099f);
  app.send(window_event(ui::window::Unfocused{}));
  app.next_frame();  // the frame already asked for is drawn, and nothing more is asked
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::wait());
  EXPECT_FALSE(st.animating);
  const float rest = st.elapsed;
  const std::size_t frames = app.backend.window(app.window)->frames;
  app.backend.advance(10s);
  app.runtime->run_until_idle();
  EXPECT_EQ(app.backend.window(app.window)->frames, frames);
  EXPECT_EQ(st.elapsed, rest);
  // Focus back: the next frame jumps to the time since the start (the clock kept running).
  app.send(window_event(ui::window::Focused{}));
  EXPECT_TRUE(st.animating);
  EXPECT_NEAR(st.elapsed, std::chrono::duration<float>(app.now() - start).count(), 1e-3);
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::at_instant(app.now() + 33ms));
}

TEST(AnimatedBorderWidget, RimGradientAroundAGreyInnerQuad) {
  ui::TextEngine text;
  ui::Renderer r(text, 40, 40);
  AnimatedBorder<Msg> w;
  ui::Tree tree = ui::Tree::make(w);
  auto& st = tree.state_as<AnimatedBorderState>();
  const ui::Rgba8 green = rgba8(BORDER_GREEN), dark = rgba8(BORDER_DARK_GREEN);
  // Angle 0 runs from the bottom edge to the top: green at both, dark green across the middle.
  draw_alone(w, tree, r, {2, 2, 36, 36}, ui::Color::black(), "angle-0");
  EXPECT_TRUE(near(r.pixel(20, 2), green, 12));
  EXPECT_TRUE(near(r.pixel(2, 20), dark, 12));
  // Inner quad: 32 x 32 at (4, 4), radius 6, grey 0.1133.
  EXPECT_TRUE(near(r.pixel(4, 20), rgba8(GREY_0_1133), 1));
  EXPECT_TRUE(near(r.pixel(35, 20), rgba8(GREY_0_1133), 1));
  EXPECT_FALSE(near(r.pixel(3, 20), rgba8(GREY_0_1133), 1));
  EXPECT_FALSE(near(r.pixel(36, 20), rgba8(GREY_0_1133), 1));
  EXPECT_FALSE(near(r.pixel(4, 4), rgba8(GREY_0_1133), 1));  // the inner corner is rounded
  EXPECT_EQ(r.pixel(2, 2), (ui::Rgba8{0, 0, 0, 255}));        // and so is the outer one
  // At 1.25 s (a quarter turn) the gradient runs left to right.
  st.elapsed = 1.25f;
  draw_alone(w, tree, r, {2, 2, 36, 36}, ui::Color::black(), "angle-quarter");
  EXPECT_TRUE(near(r.pixel(2, 20), green, 12));
  EXPECT_TRUE(near(r.pixel(20, 2), dark, 12));
}

}  // namespace
}  // namespace vantor::app::test
