// The splash logo: angle steps, the finished time, redraw timing, face order and its drawing.

#include "vantor/app/widgets/splash_logo.h"

#include "widget_support.h"

namespace vantor::app::test {
namespace {

using namespace std::chrono_literals;

TEST(SplashLogoAngle, WholeSixteenMillisecondSteps) {
  struct Case {
    ui::Clock::duration elapsed;
    float angle;
  } cases[] = {{0ms, 0},         {15ms, 0},         {16ms, 0.96f},  {31999us, 0.96f}, {32ms, 1.92f},
               {1s, 62 * 0.96f}, {3071ms, 183.36f}, {-5ms, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(splash_logo_angle(c.elapsed), c.angle) << c.elapsed.count();
}

TEST(SplashLogoUpdate, FinishesAt3072ms) {
  const ui::Instant t0 = ui::Instant{} + 1h;
  struct Case {
    ui::Clock::duration now;  // after the start
    bool finished;
    std::optional<ui::Clock::duration> redraw;  // after the start
    ui::Clock::duration last_frame;
  } cases[] = {
      {0ms, false, 16ms, 0ms},
      {3071ms, false, 3087ms, 3071ms},
      {3072ms, true, std::nullopt, 1000ms},
      {10s, true, std::nullopt, 1000ms},
      {-10ms, false, 6ms, -10ms},  // a time before the start counts as no time
  };
  for (const auto& c : cases) {
    SplashLogoState st{true, t0, t0 + 1000ms};
    SplashLogoResponse r = splash_logo_update(st, t0 + c.now);
    EXPECT_EQ(r.finished, c.finished) << c.now.count();
    EXPECT_EQ(r.redraw_at, c.redraw ? std::optional(t0 + *c.redraw) : std::nullopt) << c.now.count();
    EXPECT_EQ(st.last_frame, t0 + c.last_frame) << c.now.count();
  }
}

TEST(SplashLogoFaces, FrontFaceIsA100pxSquarePaintedLastAtAngleZero) {
  ui::Rectangle b{200, 10, 400, 300};
  auto faces = splash_logo_faces(0, b);
  std::vector<int> order;
  for (const auto& f : faces) order.push_back(f.index);
  // Face 4 (behind) first, the four sides at equal depth in index order, face 5 (front) last.
  EXPECT_EQ(order, (std::vector<int>{4, 0, 1, 2, 3, 5}));
  const float cx = (200 + 200) / 2.0f, cy = 10 + 150;
  const SplashFace& front = faces[5];
  EXPECT_EQ(front.color, ui::Color::rgb8(212, 155, 39));
  std::array<ui::Point, 4> want = {ui::Point{cx - 50, cy - 50}, {cx + 50, cy - 50}, {cx + 50, cy + 50},
                                   {cx - 50, cy + 50}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(front.corners[k].x, want[k].x, 1e-4);
    EXPECT_NEAR(front.corners[k].y, want[k].y, 1e-4);
  }
  // Half a turn later the old back face is in front.
  EXPECT_EQ(splash_logo_faces(180, b)[5].index, 4);
  // The turn is about z, then about x: at 90 degrees (x, y, z) becomes (-y, -z, x), so face 1
  // (B, C, G, F, all at x = 50) ends at depth 50, facing the viewer.
  EXPECT_EQ(splash_logo_faces(90, b)[5].index, 1);
}

TEST(SplashLogoWidget, PublishesFinishedAfter3072msAndThenRests) {
  // The window shows the logo until the finished message arrives (as the splash closes then).
  App* self = nullptr;
  App app(
      [&] {
        if (self && !self->received.empty()) return E(ui::space<Msg>(ui::Length::fill(), ui::Length::fill()));
        return E(SplashLogo<Msg>(Msg{"finished"}));
      },
      {575, 568}, false);
  self = &app;
  const ui::Instant start = app.state<SplashLogoState>().start;
  int frames = 0;
  while (app.received.empty() && frames < 1000) {
    if (frames == 96) app.save_frame("half-way");
    app.next_frame();
    ++frames;
  }
  ASSERT_EQ(app.received, (std::vector<Msg>{{"finished"}}));
  EXPECT_EQ(frames, 192);
  EXPECT_EQ(app.now(), start + 3072ms);
  // Nothing animates any more: no redraw is pending once the new view is drawn.
  app.runtime->run_until_idle();
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::wait());
  EXPECT_EQ(app.received.size(), 1u);
}

TEST(SplashLogoWidget, GridAndCubeDrawing) {
  ui::TextEngine text;
  ui::Renderer r(text, 200, 200);
  SplashLogo<Msg> w(Msg{});
  ui::Tree tree = ui::Tree::make(w);
  const ui::Rgba8 black{0, 0, 0, 255};
  // Too small to draw: nothing at all.
  for (ui::Size s : {ui::Size{0, 0}, ui::Size{0.5f, 100}, ui::Size{100, 0.9f}}) {
    draw_alone(w, tree, r, {10, 10, s.width, s.height}, ui::Color::black(), "empty");
    for (int y = 0; y < 200; y += 7)
      for (int x = 0; x < 200; x += 7) ASSERT_EQ(r.pixel(x, y), black) << s.width << "x" << s.height;
  }
  // Wider than high (160 x 40 at the origin): horizontal lines at every multiple of 25 up to 160,
  // below the widget's bottom edge too; every fourth line stronger.
  draw_alone(w, tree, r, {0, 0, 160, 40}, ui::Color::black(), "wide");
  // (A 1 px line on a whole coordinate covers half of the two pixel rows beside it.)
  auto grey = [](float opacity) { return static_cast<int>(std::lround(0.2f * opacity * 0.5f * 255)); };
  auto near_grey = [&](int x, int y, float opacity) { return std::abs(r.pixel(x, y).r - grey(opacity)) <= 1; };
  EXPECT_TRUE(near_grey(140, 50, 0.2f));   // y = 50 (k = 2), past the bottom edge
  EXPECT_TRUE(near_grey(140, 49, 0.2f));
  EXPECT_TRUE(near_grey(140, 150, 0.2f));  // y = 150 (k = 6)
  EXPECT_TRUE(near_grey(140, 75, 0.5f));   // k = 3
  EXPECT_TRUE(near_grey(125, 30, 0.2f));   // the vertical line x = 125 (k = 5) ...
  EXPECT_EQ(r.pixel(125, 180), black);     // ... runs the widget's height only
  EXPECT_EQ(r.pixel(140, 175), black);     // 175 > 160: no line
  EXPECT_EQ(r.pixel(140, 12), black);      // between lines
  // The front face at angle 0 in the splash layout's logo area: a 100 x 100 square centred on
  // ((bx + w / 2) / 2, h / 2) from the widget's corner.
  ui::Renderer big(text, 864, 570);
  const ui::Rectangle logo{288.67f, 1, 574.33f, 568};
  draw_alone(w, tree, big, logo, ui::Color::black(), "splash-area");
  const ui::Rgba8 front{212, 155, 39, 255};
  const float cx = logo.x + (logo.x + logo.width / 2) / 2, cy = logo.y + logo.y + logo.height / 2;
  EXPECT_EQ(big.pixel(static_cast<int>(cx), static_cast<int>(cy)), front);
  EXPECT_EQ(big.pixel(static_cast<int>(cx - 48), static_cast<int>(cy - 48)), front);
  EXPECT_EQ(big.pixel(static_cast<int>(cx + 48), static_cast<int>(cy + 48)), front);
  EXPECT_NE(big.pixel(static_cast<int>(cx + 52), static_cast<int>(cy)), front);
  EXPECT_NE(big.pixel(static_cast<int>(cx), static_cast<int>(cy - 52)), front);
  // The logo area's own centre is within a pixel of the cube's centre.
  EXPECT_NEAR(cx, logo.x + logo.width / 2, 1.5f);
  EXPECT_NEAR(cy, logo.y + logo.height / 2, 1.5f);
}

}  // namespace
}  // namespace vantor::app::test
