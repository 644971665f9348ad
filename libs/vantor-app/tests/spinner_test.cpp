// The loading spinner: easing by arc length, the animation step (phases, rotation, pauses),
// the arc it draws, its redraw requests in a running window, and its pixels.

#include "vantor/app/widgets/spinner.h"

#include <cmath>
#include <numbers>

#include "widget_support.h"

namespace vantor::app::test {
namespace {

using namespace std::chrono_literals;
constexpr float PI = std::numbers::pi_v<float>;

// The spinner's curve measured independently: dense sampling in double precision.
struct Reference {
  std::vector<double> length;
  std::vector<std::pair<double, double>> points;
  static std::pair<double, double> at(double t) {
    double u = 1 - t;
    return {3 * u * u * t * 0.2 + t * t * t, 3 * u * t * t + t * t * t};
  }
  Reference() {
    constexpr int N = 200000;
    length.push_back(0);
    points.push_back(at(0));
    for (int i = 1; i <= N; ++i) {
      points.push_back(at(static_cast<double>(i) / N));
      auto [x0, y0] = points[points.size() - 2];
      auto [x1, y1] = points.back();
      length.push_back(length.back() + std::hypot(x1 - x0, y1 - y0));
    }
  }
  double y_at_length_fraction(double f) const {
    auto it = std::lower_bound(length.begin(), length.end(), f * length.back());
    return points[static_cast<std::size_t>(it - length.begin())].second;
  }
  double y_at_x(double x) const {
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
      double m = (lo + hi) / 2;
      (at(m).first < x ? lo : hi) = m;
    }
    return at(lo).second;
  }
};

TEST(SpinnerEasing, FollowsArcLengthNotX) {
  const Easing& e = *SPINNER_EASING;
  EXPECT_EQ(e(0), 0);
  EXPECT_NEAR(e(1), 1, 1e-6);
  Reference ref;
  for (double f : {0.1, 0.25, 0.5, 0.75, 0.9})
    EXPECT_NEAR(e(static_cast<float>(f)), ref.y_at_length_fraction(f), 5e-4) << f;
  // The midpoint by length (about 0.700) is far from the curve's y at x = 0.5 (about 0.878).
  EXPECT_GT(std::abs(e(0.5f) - ref.y_at_x(0.5)), 0.1);
  // Outside [0, 1] the progress is clamped; not a number counts as 0.
  EXPECT_EQ(e(-1), 0);
  EXPECT_NEAR(e(2), 1, 1e-6);
  EXPECT_EQ(e(std::nanf("")), 0);
}

TEST(SpinnerStep, PhasesRotationAndPauses) {
  const ui::Instant t0 = ui::Instant{} + 1h;
  const std::uint32_t per_16ms = 34359738;  // 0.016 / 2 x 2^32, truncated
  struct Case {
    const char* name;
    SpinnerPhase phase;
    std::uint32_t rotation;
    ui::Clock::duration last;  // after t0 (the phase start)
    ui::Clock::duration now;   // after t0
    SpinnerPhase want_phase;
    float want_progress;
    std::uint32_t want_rotation;
    bool restarted;  // start moved to now
  } cases[] = {
      {"first frame", SpinnerPhase::Expanding, 0, 0ms, 0ms, SpinnerPhase::Expanding, 0, 0, false},
      {"mid phase", SpinnerPhase::Expanding, 0, 484ms, 500ms, SpinnerPhase::Expanding, 0.5f, per_16ms, false},
      // Exactly one cycle after the start: still the same phase, at progress 1.
      {"cycle end", SpinnerPhase::Contracting, 7, 984ms, 1000ms, SpinnerPhase::Contracting, 1, 7 + per_16ms, false},
      {"expanding ends", SpinnerPhase::Expanding, 5, 985ms, 1001ms, SpinnerPhase::Contracting, 0, 5 + per_16ms, true},
      // Leaving a shrinking phase jumps 0.875 + 1/80 turn and ignores the time.
      {"contracting ends", SpinnerPhase::Contracting, 5, 985ms, 1001ms, SpinnerPhase::Expanding, 0, 5 + 3811783475u,
       true},
      // A 5 s pause switches once; 2.5 turns saturate to the u32 maximum (wrapping to -1).
      {"pause expanding", SpinnerPhase::Expanding, 10, 500ms, 5500ms, SpinnerPhase::Contracting, 0, 9, true},
      {"pause contracting", SpinnerPhase::Contracting, 10, 500ms, 5500ms, SpinnerPhase::Expanding, 0,
       10 + 3811783475u, true},
      // The rotation wraps around a full turn.
      {"wraps", SpinnerPhase::Expanding, UINT32_MAX - 10, 484ms, 500ms, SpinnerPhase::Expanding, 0.5f, per_16ms - 11,
       false},
      // A frame time before the last one turns nothing back.
      {"clock backwards", SpinnerPhase::Expanding, 3, 600ms, 500ms, SpinnerPhase::Expanding, 0.5f, 3, false},
  };
  for (const auto& c : cases) {
    SpinnerState s;
    s.phase = c.phase;
    s.rotation = c.rotation;
    s.started = true;
    s.start = t0;
    s.last = t0 + c.last;
    s.cache = SpinnerGeometry{};
    ui::Instant next = spinner_step(s, t0 + c.now, 1s, 2s);
    EXPECT_EQ(s.phase, c.want_phase) << c.name;
    EXPECT_FLOAT_EQ(s.progress, c.want_progress) << c.name;
    EXPECT_EQ(s.rotation, c.want_rotation) << c.name;
    EXPECT_EQ(s.start, c.restarted ? t0 + c.now : t0) << c.name;
    EXPECT_EQ(s.last, t0 + c.now) << c.name;
    EXPECT_FALSE(s.cache.has_value()) << c.name;
    EXPECT_EQ(next, t0 + c.now + 16ms) << c.name;
  }
}

TEST(SpinnerArc, GrowsFromTheStubAndShrinksTowardsItsEnd) {
  const Easing& e = *SPINNER_EASING;
  struct Case {
    SpinnerPhase phase;
    float progress;
    std::uint32_t rotation;
    float start, end;
  } cases[] = {
      {SpinnerPhase::Expanding, 0, 0, 0, SPINNER_MIN_ANGLE},
      {SpinnerPhase::Expanding, 1, 0, 0, SPINNER_MIN_ANGLE + SPINNER_WRAP_ANGLE},
      {SpinnerPhase::Expanding, 0.5f, 1u << 30, PI / 2, PI / 2 + SPINNER_MIN_ANGLE + e(0.5f) * SPINNER_WRAP_ANGLE},
      {SpinnerPhase::Contracting, 0, 0, 0, SPINNER_MIN_ANGLE + SPINNER_WRAP_ANGLE},
      {SpinnerPhase::Contracting, 1, 1u << 31, PI + SPINNER_WRAP_ANGLE, PI + SPINNER_MIN_ANGLE + SPINNER_WRAP_ANGLE},
  };
  for (const auto& c : cases) {
    SpinnerState s;
    s.phase = c.phase;
    s.progress = c.progress;
    s.rotation = c.rotation;
    SpinnerArc a = spinner_arc(s, e, {48, 48}, 4);
    EXPECT_EQ(a.center, (ui::Point{24, 24}));
    EXPECT_EQ(a.radius, 20);
    EXPECT_NEAR(a.start, c.start, 1e-5);
    EXPECT_NEAR(a.end, c.end, 1e-5);
  }
  // The jump after a shrinking phase puts the new stub 1/80 turn ahead of the shrunken arc.
  float shrunken_start = SPINNER_WRAP_ANGLE;
  float jumped = static_cast<float>(static_cast<double>(SPINNER_CONTRACT_JUMP) / 4294967296.0 * 2 * std::numbers::pi);
  EXPECT_NEAR(jumped - shrunken_start, 2 * PI / 80, 1e-4);
}

TEST(SpinnerWidget, DrawsTrackOfRadius20AndArcWith4pxStroke) {
  ui::TextEngine text;
  ui::Renderer r(text, 64, 64);
  Spinner<Msg> w = spinner<Msg>();
  ui::Tree tree = ui::Tree::make(w);
  // Expanding at progress 0: the arc runs clockwise from angle 0 to pi/8.
  draw_alone(w, tree, r, {8, 8, 48, 48}, ui::Color::black(), "spinner");
  auto px = [&](float angle, float radius) {
    return r.pixel(static_cast<int>(std::floor(32 + radius * std::cos(angle))),
                   static_cast<int>(std::floor(32 + radius * std::sin(angle))));
  };
  const ui::Rgba8 black{0, 0, 0, 255};
  EXPECT_TRUE(near(px(PI / 16, 20), rgba8(ACCENT), 3));
  for (float a : {PI / 2, PI, 1.5f * PI}) {
    EXPECT_TRUE(near(px(a, 20), rgba8(GREY_0_0667), 3)) << a;
    EXPECT_EQ(px(a, 23.5f), black) << a;  // outside the 4 px stroke (18 .. 22)
    EXPECT_EQ(px(a, 16.5f), black) << a;
    EXPECT_TRUE(near(px(a, 18.6f), rgba8(GREY_0_0667), 3)) << a;
    EXPECT_TRUE(near(px(a, 21.4f), rgba8(GREY_0_0667), 3)) << a;
  }
  // A draw without a step reuses the cached geometry.
  ASSERT_TRUE(tree.state_as<SpinnerState>().cache.has_value());
  const void* cached = tree.state_as<SpinnerState>().cache->arc.ops().data();
  draw_alone(w, tree, r, {8, 8, 48, 48}, ui::Color::black(), "spinner-again");
  EXPECT_EQ(tree.state_as<SpinnerState>().cache->arc.ops().data(), cached);
}

TEST(SpinnerWidget, RedrawsEvery16msWhileShownAndNotAfter) {
  App* self = nullptr;
  // A click anywhere hides the spinner (the message makes the runtime rebuild the view).
  App app(
      [&] {
        bool shown = !self || self->received.empty();
        return E(ui::mouse_area<Msg>(shown ? E(spinner<Msg>()) : E(ui::space<Msg>(ui::Length::fixed(48), ui::Length::fixed(48))))
                     .on_press({"hide"}));
      },
      {100, 100});
  self = &app;
  ui::Instant first = app.state<SpinnerState>({0}).start;
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::at_instant(app.now() + 16ms));
  for (int i = 1; i <= 70; ++i) {
    app.next_frame();
    EXPECT_EQ(app.now(), first + i * 16ms);
  }
  // 70 frames of 16 ms: past the first phase (1.12 s), into the shrinking one.
  const auto& st = app.state<SpinnerState>({0});
  EXPECT_EQ(st.phase, SpinnerPhase::Contracting);
  EXPECT_EQ(st.start, first + 63 * 16ms);
  EXPECT_FLOAT_EQ(st.progress, 0.112f);
  // Gone from the view: nothing more is asked for.
  app.backend.click(app.window, {10, 10});
  app.runtime->run_until_idle();
  ASSERT_EQ(app.received.size(), 1u);
  EXPECT_EQ(app.runtime->redraw_request(app.window), ui::RedrawRequest::wait());
}

}  // namespace
}  // namespace vantor::app::test
