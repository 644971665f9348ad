// The animated widgets on a real SDL window under an Xvfb server the test starts itself: the
// animated border redraws its window about every 33 ms while the window has the keyboard focus
// and not at all once the focus goes elsewhere (real X focus events), and a window whose spinner
// has left the view stops drawing.

#include <X11/Xlib.h>
#undef None
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vantor/app/widgets/animated_border.h"
#include "vantor/app/widgets/spinner.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"
#include "vantor/ui/ui.h"

namespace vantor::app {
namespace {

using namespace std::chrono_literals;

// X's None as a focus: no window has the keyboard focus.
constexpr ::Window NO_FOCUS = 0;

struct Msg {
  std::string name;
};
using E = ui::Element<Msg>;

// Counts the frames its window draws.
class FrameCounter final : public ui::Widget<Msg> {
 public:
  explicit FrameCounter(int* frames) : frames_(frames) {}
  ui::Sizing size() const override { return {ui::Length::fixed(1), ui::Length::fixed(1)}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, ui::Length::fixed(1), ui::Length::fixed(1));
  }
  void draw(const ui::Tree&, ui::Renderer&, const ui::Theme&, const ui::DrawStyle&, ui::Layout, std::optional<ui::Point>,
            const ui::Rectangle&) const override {
    ++*frames_;
  }

 private:
  int* frames_;
};

struct Window {
  vantor::testing::Xvfb server;
  std::unique_ptr<ui::SdlBackend> backend;
  ui::WindowId id;
  int frames = 0;
  bool show_spinner = false;
  std::unique_ptr<ui::Runtime<Msg>> runtime;

  bool start() {
    if (server.display().empty()) return false;
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto created = ui::SdlBackend::create();
    if (!created) return false;
    backend = std::move(*created);
    ui::Program<Msg> p;
    p.boot = [this] {
      ui::WindowSettings s;
      s.size = {160, 80};
      auto [w, open] = ui::window_action::open<Msg>(s);
      id = w;
      return std::move(open);
    };
    p.update = [](Msg) { return ui::Task<Msg>::none(); };
    // Focus changes arrive as messages, so the view is built again after each.
    p.subscription = [] {
      return ui::Subscription<Msg>::listen_with([](const ui::Event& e, ui::Status, ui::WindowId) -> std::optional<Msg> {
        if (ui::window_event<ui::window::Focused>(e) || ui::window_event<ui::window::Unfocused>(e)) return Msg{"focus"};
        return std::nullopt;
      });
    };
    p.view = [this](ui::WindowId) {
      E animated = show_spinner ? E(spinner<Msg>()) : E(AnimatedBorder<Msg>());
      return E(ui::row<Msg>(std::move(animated), E(FrameCounter(&frames))));
    };
    runtime = std::make_unique<ui::Runtime<Msg>>(*backend, std::move(p));
    return runtime->start().has_value();
  }
  // Runs the loop for `span` of real time, waking for redraws as they are asked for.
  void run_for(std::chrono::milliseconds span) {
    auto end = ui::Clock::now() + span;
    while (ui::Clock::now() < end) {
      auto deadline = runtime->next_deadline();
      runtime->step(deadline && *deadline < end ? *deadline : end);
    }
  }
  // Frames drawn during `span`.
  int frames_during(std::chrono::milliseconds span) {
    int before = frames;
    run_for(span);
    return frames - before;
  }
  Display* display() { return static_cast<Display*>(backend->native_handle(id).display); }
  ::Window xwindow() { return static_cast<::Window>(backend->native_handle(id).window); }
};

TEST(RedrawsUnderXvfb, BorderTurnsOnlyWhileTheWindowHasTheFocus) {
  Window w;
  ASSERT_TRUE(w.start()) << "no Xvfb or no SDL window";
  w.run_for(300ms);
  XSetInputFocus(w.display(), w.xwindow(), RevertToParent, CurrentTime);
  XFlush(w.display());
  w.run_for(200ms);
  // About 30 frames a second while focused (loose bounds: the machine may be busy).
  int focused = w.frames_during(1000ms);
  EXPECT_GE(focused, 10);
  EXPECT_LE(focused, 40);
  // The focus goes away: the frame already asked for, then nothing.
  XSetInputFocus(w.display(), NO_FOCUS, RevertToParent, CurrentTime);
  XFlush(w.display());
  w.run_for(200ms);
  EXPECT_EQ(w.frames_during(1500ms), 0);
  EXPECT_EQ(w.runtime->redraw_request(w.id), ui::RedrawRequest::wait());
  // Focus back: it turns again.
  XSetInputFocus(w.display(), w.xwindow(), RevertToParent, CurrentTime);
  XFlush(w.display());
  EXPECT_GE(w.frames_during(1000ms), 10);
}

TEST(RedrawsUnderXvfb, SpinnerRedrawsUntilItLeavesTheView) {
  Window w;
  w.show_spinner = true;
  ASSERT_TRUE(w.start()) << "no Xvfb or no SDL window";
  // Unfocused: only the spinner asks for frames, 16 ms apart.
  XSetInputFocus(w.display(), NO_FOCUS, RevertToParent, CurrentTime);
  XFlush(w.display());
  w.run_for(200ms);
  int spinning = w.frames_during(1000ms);
  EXPECT_GE(spinning, 20);
  EXPECT_LE(spinning, 70);
  auto shot = vantor::testing::test_output_dir() / "spinner.png";
  EXPECT_TRUE(w.runtime->frame(w.id)->save_png(shot).has_value());
  // Replaced by the border (a focus change rebuilds the view). A new border turns until its
  // window's next focus event (it cannot ask whether the window has the focus): focus in, then
  // out; after that, no more frames at all.
  w.show_spinner = false;
  for (::Window focus : {NO_FOCUS, w.xwindow(), NO_FOCUS}) {
    XSetInputFocus(w.display(), focus, RevertToParent, CurrentTime);
    XFlush(w.display());
    w.run_for(300ms);
  }
  EXPECT_EQ(w.frames_during(1000ms), 0);
}

}  // namespace
}  // namespace vantor::app
