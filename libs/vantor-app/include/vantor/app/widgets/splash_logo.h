#pragma once
// Splash logo: a grid of thin grey lines with a shaded cube that turns for about three seconds,
// and the splash screen's timer: from 3.072 s after its state started on, each redraw event of
// its window publishes the finished message.
//
// Redraws are asked for 16 ms after each redraw event before 3.072 s, none after. The cube turns
// 0.96 degrees per whole 16 ms elapsed at the last such event (so late frames jump, and the last
// angle is at most 183.36 degrees). The clock starts with the first event the widget's state
// sees, which the toolkit delivers right after the view pass that created it.

#include <array>
#include <chrono>
#include <optional>

#include "vantor/app/widgets/leaf.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

inline constexpr std::chrono::milliseconds SPLASH_DURATION{3072};
inline constexpr std::chrono::milliseconds SPLASH_FRAME{16};
inline constexpr float SPLASH_GRID_SPACING = 25;
inline constexpr float SPLASH_CUBE_HALF_SIZE = 50;

struct SplashLogoState {
  bool started = false;       // the two instants below have been set
  ui::Instant start{};        // the splash time's origin
  ui::Instant last_frame{};   // the last redraw event handled while animating
};

// One face of the cube as drawn: its four projected corners (local coordinates) and colour.
struct SplashFace {
  std::array<ui::Point, 4> corners;
  ui::Color color;
  int index = 0;  // 0..5
};

// What a redraw event at `now` asks for: the finished message, or the next frame's instant.
struct SplashLogoResponse {
  bool finished = false;
  std::optional<ui::Instant> redraw_at;
};

SplashLogoResponse splash_logo_update(SplashLogoState& state, ui::Instant now);
// The cube's angle in degrees after `elapsed` (0.96 per whole 16 ms).
float splash_logo_angle(ui::Clock::duration elapsed);
// The six faces at `angle` degrees for a widget at `bounds`, in painting order (farthest first).
std::array<SplashFace, 6> splash_logo_faces(float angle, ui::Rectangle bounds);
// Draws grid and cube over `bounds` (nothing when either side is below 1 px).
void draw_splash_logo(ui::Renderer& renderer, const SplashLogoState& state, ui::Rectangle bounds);

template <class M>
class SplashLogo final : public ui::Widget<M> {
 public:
  explicit SplashLogo(M on_finished) : on_finished_(std::move(on_finished)) {}

  SplashLogo&& width(ui::Length w) && { width_ = w; return std::move(*this); }
  SplashLogo&& height(ui::Length h) && { height_ = h; return std::move(*this); }

  ui::Sizing size() const override { return {width_, height_}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, width_, height_);
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme&, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_splash_logo(renderer, tree.state_as<SplashLogoState>(), layout.bounds());
  }
  ui::Tag tag() const override { return ui::Tag::of<SplashLogoState>(); }
  ui::State state() const override { return ui::State::make(SplashLogoState{}); }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout, std::optional<ui::Point>, ui::TextEngine&,
              ui::Clipboard&, ui::Shell<M>& shell, const ui::Rectangle&) override {
    auto& st = tree.state_as<SplashLogoState>();
    if (!st.started) {
      st.started = true;
      st.start = st.last_frame = event_time(event, shell);
    }
    auto* redraw = ui::window_event<ui::window::RedrawRequested>(event);
    if (!redraw) return;
    SplashLogoResponse r = splash_logo_update(st, redraw->now);
    if (r.finished) shell.publish(on_finished_);
    if (r.redraw_at) shell.request_redraw_at(*r.redraw_at);
  }

 private:
  M on_finished_;
  ui::Length width_ = ui::Length::fill();
  ui::Length height_ = ui::Length::fill();
};

}  // namespace vantor::app
