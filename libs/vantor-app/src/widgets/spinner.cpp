/*
 * Animates an indeterminate progress arc. spinner_step advances a rotation and a phase on each
 * frame, spinner_arc turns that state into start and end angles, and draw_spinner strokes a full
 * track circle plus the arc. Over each cycle the arc alternates between growing (Expanding) and
 * shrinking (Contracting) while the whole figure keeps turning, and an Easing curve shapes the
 * change. spinner_step clears the cached geometry, so the next draw_spinner rebuilds it.
 */
#include "vantor/app/widgets/spinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vantor/core/saturating_cast.h"
#include "vantor/ui/renderer.h"

namespace vantor::app {

namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;
// Rotation is held as a 32-bit fraction of a turn, so its wraparound on overflow is exactly one
// full turn.
constexpr double TURN = 4294967296.0;  // 2^32

ui::Path spinner_easing_path() {
  ui::Path p;
  p.move_to({0, 0}).bezier_to({0.2f, 0}, {0, 1}, {1, 1}).line_to({1, 1});
  return p;
}

}  // namespace

Easing::Easing(const ui::Path& path, float tolerance) : measure_(path, tolerance) {}

float Easing::operator()(float t) const {
  // Clamps t to [0, 1]; NaN falls to 0.
  t = t > 0 ? std::min(t, 1.0f) : 0.0f;
  // Reads the curve's height at fraction t of its length, not at x = t.
  return measure_.point_at(t * measure_.length()).y;
}

const std::shared_ptr<const Easing> SPINNER_EASING = std::make_shared<const Easing>(spinner_easing_path(), 0.0001f);

ui::Instant spinner_step(SpinnerState& state, ui::Instant now, ui::Clock::duration cycle,
                         ui::Clock::duration rotation_duration) {
  using Seconds = std::chrono::duration<double>;
  ui::Clock::duration elapsed = now - state.start;
  // Measures the turning since the last frame on the 2^32 scale: a quarter of rotation_duration
  // gives 2^30. The saturating_cast caps a long pause instead of wrapping it.
  double turned = Seconds(now - state.last).count() / Seconds(rotation_duration).count() * TURN;
  std::uint32_t additional = saturating_cast<std::uint32_t>(turned);
  // At the end of a cycle the phase flips and progress restarts. Leaving Contracting adds
  // SPINNER_CONTRACT_JUMP in place of the time-based rotation.
  if (elapsed > cycle) {
    if (state.phase == SpinnerPhase::Expanding) {
      state.rotation += additional;
      state.phase = SpinnerPhase::Contracting;
    } else {
      state.rotation += SPINNER_CONTRACT_JUMP;
      state.phase = SpinnerPhase::Expanding;
    }
    state.progress = 0;
    state.start = now;
  } else {
    using SecondsF = std::chrono::duration<float>;
    state.progress = SecondsF(elapsed).count() / SecondsF(cycle).count();
    state.rotation += additional;
  }
  state.last = now;
  state.cache.reset();
  return now + SPINNER_FRAME;
}

SpinnerArc spinner_arc(const SpinnerState& state, const Easing& easing, ui::Size size, float bar_height) {
  SpinnerArc arc;
  arc.center = {size.width / 2, size.height / 2};
  arc.radius = size.width / 2 - bar_height;
  float base = static_cast<float>(state.rotation / TURN) * TAU;
  float eased = easing(state.progress) * SPINNER_WRAP_ANGLE;
  // Expanding holds the start and moves the end outward by the eased angle. Contracting holds the
  // end at its widest and moves the start toward it. Either way the arc spans at least
  // SPINNER_MIN_ANGLE.
  if (state.phase == SpinnerPhase::Expanding) {
    arc.start = base;
    arc.end = base + SPINNER_MIN_ANGLE + eased;
  } else {
    arc.start = base + eased;
    arc.end = base + SPINNER_MIN_ANGLE + SPINNER_WRAP_ANGLE;
  }
  return arc;
}

void draw_spinner(const SpinnerState& state, const Easing& easing, ui::Renderer& renderer, ui::Rectangle bounds,
                  float bar_height, ui::Color track_color, ui::Color bar_color) {
  SpinnerArc arc = spinner_arc(state, easing, bounds.size(), bar_height);
  // When bar_height reaches half the width, the radius is not positive and nothing is drawn.
  if (!(arc.radius > 0)) return;
  if (!state.cache) {
    SpinnerGeometry g;
    g.track.circle(arc.center, arc.radius);
    g.arc.move_to({arc.center.x + arc.radius * std::cos(arc.start), arc.center.y + arc.radius * std::sin(arc.start)})
        .arc(arc.center, arc.radius, arc.start, arc.end);
    state.cache = std::move(g);
  }
  renderer.push_translation({bounds.x, bounds.y});
  renderer.stroke_path(state.cache->track, track_color, bar_height);
  renderer.stroke_path(state.cache->arc, bar_color, bar_height);
  renderer.pop_translation();
}

}  // namespace vantor::app
