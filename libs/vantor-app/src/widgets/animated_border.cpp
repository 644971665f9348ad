/*
 * Drives and paints a rotating gradient rim. Window focus starts or stops the animation, redraw
 * events advance its clock, and drawing turns the clock into the gradient's angle.
 */
#include "vantor/app/widgets/animated_border.h"

#include <cmath>
#include <numbers>

#include "vantor/app/theme.h"
#include "vantor/ui/renderer.h"

namespace vantor::app {

std::optional<ui::RedrawRequest> animated_border_update(AnimatedBorderState& state, const ui::Event& event) {
  if (ui::window_event<ui::window::Focused>(event)) {
    state.animating = true;
    return ui::RedrawRequest::next_frame();
  }
  if (ui::window_event<ui::window::Unfocused>(event)) {
    state.animating = false;
    return std::nullopt;
  }
  auto* redraw = ui::window_event<ui::window::RedrawRequested>(event);
  if (!redraw || !state.animating) return std::nullopt;
  state.elapsed = std::chrono::duration<float>(redraw->now - state.start).count();
  // Restarting the clock once it passes BORDER_CLOCK_LIMIT keeps the float `elapsed` bounded.
  if (state.elapsed > BORDER_CLOCK_LIMIT) {
    state.start = redraw->now;
    state.elapsed = 0;
  }
  // While animating, each redraw schedules the next one BORDER_FRAME later; without this the rim
  // would stop after a single frame.
  return ui::RedrawRequest::at_instant(redraw->now + BORDER_FRAME);
}

float animated_border_angle(float elapsed) {
  constexpr float TAU = 2 * std::numbers::pi_v<float>;
  // Gives one full turn every BORDER_TURN_SECONDS, wrapped into [0, TAU). With a 4-second turn, an
  // elapsed time of 6 is 1.5 turns, an angle of pi.
  return std::fmod(elapsed / BORDER_TURN_SECONDS * TAU, TAU);
}

void draw_animated_border(ui::Renderer& renderer, const AnimatedBorderState& state, ui::Rectangle bounds, float radius,
                          float border) {
  ui::LinearGradient rim{animated_border_angle(state.elapsed),
                         {{0.0f, BORDER_GREEN}, {0.5f, BORDER_DARK_GREEN}, {1.0f, BORDER_GREEN}}};
  renderer.fill_quad({bounds, ui::Border{ui::Color::transparent(), 0, ui::Radius::all(radius)}, {}, true}, rim);
  // Painting an inset rectangle over the gradient leaves a rim only `border` wide; its radius is 2
  // smaller so the inner corners follow the outer ones.
  ui::Rectangle inner{bounds.x + border, bounds.y + border, bounds.width - 2 * border, bounds.height - 2 * border};
  renderer.fill_quad({inner, ui::Border{ui::Color::transparent(), 0, ui::Radius::all(radius - 2)}, {}, true},
                     GREY_0_1133);
}

}  // namespace vantor::app
