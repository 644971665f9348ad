#pragma once
// Spinner: a circular track with an arc that turns while it alternately grows to almost a full
// circle and shrinks back to a short stub; shown while work is in progress.
//
// The widget animates itself: on each of its window's redraw events it advances from the frame
// time and asks for the next redraw 16 ms later, so it keeps its window redrawing while shown
// (and costs nothing once it leaves the tree). No input, no messages. Its animation clock starts
// with the first event its state sees, which the toolkit delivers right after the view pass that
// created it (the redraw of the new frame).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "vantor/app/theme.h"
#include "vantor/app/widgets/leaf.h"
#include "vantor/ui/path.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

// A curve in the unit square from (0, 0) to (1, 1), evaluated by arc length: easing(t) is the y of
// the point at the fraction t (clamped to [0, 1]) of the curve's length, not the y at x = t.
class Easing {
 public:
  // Measures `path` on its flattening within `tolerance`.
  Easing(const ui::Path& path, float tolerance);
  float operator()(float t) const;

 private:
  ui::PathMeasure measure_;
};

// The spinner's easing: a cubic Bezier from (0, 0) with control points (0.2, 0) and (0, 1) to
// (1, 1), measured within 0.0001.
extern const std::shared_ptr<const Easing> SPINNER_EASING;

// The arc's shortest extent and the extent it gains while growing (radians).
inline constexpr float SPINNER_MIN_ANGLE = 0.3926991f;   // pi / 8
inline constexpr float SPINNER_WRAP_ANGLE = 5.4977875f;  // 2 pi - pi / 4
// Rotation added when a shrinking phase ends: 1/80 turn plus 0.875 turn, in 2^-32 turns.
inline constexpr std::uint32_t SPINNER_CONTRACT_JUMP = 3811783475u;
inline constexpr std::chrono::milliseconds SPINNER_FRAME{16};

enum class SpinnerPhase : std::uint8_t { Expanding = 0, Contracting = 1 };

// The arc to draw, in the widget's own coordinates (angles in radians, clockwise on screen).
struct SpinnerArc {
  ui::Point center;
  float radius = 0;
  float start = 0;
  float end = 0;
};

// The track and arc paths, built once per animation step.
struct SpinnerGeometry {
  ui::Path track;
  ui::Path arc;
};

struct SpinnerState {
  SpinnerPhase phase = SpinnerPhase::Expanding;
  float progress = 0;       // elapsed part of the current phase
  std::uint32_t rotation = 0;  // base angle, 2^32 = one turn (wrapping)
  bool started = false;     // the clock below has been set
  ui::Instant start{};      // when the current phase began
  ui::Instant last{};       // frame time of the last step
  mutable std::optional<SpinnerGeometry> cache;
};

// One animation step at frame time `now`: ends the phase when more than `cycle` has passed
// since its start (once, however long the pause), else advances the progress; turns the
// rotation by the time since the last step (saturating to u32), except when a shrinking phase
// ends; clears the cache. Returns when the next frame is wanted.
ui::Instant spinner_step(SpinnerState& state, ui::Instant now, ui::Clock::duration cycle,
                         ui::Clock::duration rotation_duration);
// The arc of `state` in a widget of `size` with a stroke of `bar_height` (track radius
// size.width / 2 - bar_height, centred).
SpinnerArc spinner_arc(const SpinnerState& state, const Easing& easing, ui::Size size, float bar_height);
// Draws the track and arc of `state` (building the cache first when it is empty) at `bounds`.
void draw_spinner(const SpinnerState& state, const Easing& easing, ui::Renderer& renderer, ui::Rectangle bounds,
                  float bar_height, ui::Color track_color, ui::Color bar_color);

template <class M>
class Spinner final : public ui::Widget<M> {
 public:
  Spinner() = default;

  Spinner&& cycle_duration(ui::Clock::duration d) && { cycle_duration_ = d; return std::move(*this); }
  Spinner&& rotation_duration(ui::Clock::duration d) && { rotation_duration_ = d; return std::move(*this); }
  Spinner&& easing(std::shared_ptr<const Easing> e) && { easing_ = std::move(e); return std::move(*this); }
  Spinner&& track_color(ui::Color c) && { track_color_ = c; return std::move(*this); }
  Spinner&& bar_color(ui::Color c) && { bar_color_ = c; return std::move(*this); }
  Spinner&& size(float px) && { size_ = px; return std::move(*this); }
  Spinner&& bar_height(float px) && { bar_height_ = px; return std::move(*this); }

  ui::Sizing size() const override { return {ui::Length::fixed(size_), ui::Length::fixed(size_)}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, ui::Length::fixed(size_), ui::Length::fixed(size_));
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme&, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_spinner(tree.state_as<SpinnerState>(), *easing_, renderer, layout.bounds(), bar_height_, track_color_,
                 bar_color_);
  }
  ui::Tag tag() const override { return ui::Tag::of<SpinnerState>(); }
  ui::State state() const override { return ui::State::make(SpinnerState{}); }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout, std::optional<ui::Point>, ui::TextEngine&,
              ui::Clipboard&, ui::Shell<M>& shell, const ui::Rectangle&) override {
    auto& st = tree.state_as<SpinnerState>();
    if (!st.started) {
      st.started = true;
      st.start = st.last = event_time(event, shell);
    }
    auto* redraw = ui::window_event<ui::window::RedrawRequested>(event);
    if (!redraw) return;
    shell.request_redraw_at(spinner_step(st, redraw->now, cycle_duration_, rotation_duration_));
  }

 private:
  ui::Clock::duration cycle_duration_ = std::chrono::seconds(1);
  ui::Clock::duration rotation_duration_ = std::chrono::seconds(2);
  std::shared_ptr<const Easing> easing_ = SPINNER_EASING;
  ui::Color track_color_ = GREY_0_0667;
  ui::Color bar_color_ = ACCENT;
  float size_ = 48;
  float bar_height_ = 4;
};

// The views' spinner: 1 s phases, a turn in 2 s, the shared easing, grey 0.0667 track, accent
// arc, 48 px with a 4 px stroke.
template <class M>
Spinner<M> spinner() {
  return Spinner<M>();
}

}  // namespace vantor::app
