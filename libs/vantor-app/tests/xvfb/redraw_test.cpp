// The animated widgets on a real SDL window under an Xvfb server the test starts itself: the
// animated border redraws its window, asking for each frame 33 ms after the one before, while
// the window has the keyboard focus, and asks for none once the focus goes elsewhere (real X
// focus events); a window whose spinner has left the view asks for no frame any more. (The
// rates themselves are the widgets' headless tests'.)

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
  vantor::testing::XvfbSession server;
  std::unique_ptr<ui::SdlBackend> backend;
  ui::WindowId id;
  int frames = 0;
  int focus_gained = 0, focus_lost = 0;  // the focus events the program has handled
  bool show_spinner = false;
  std::unique_ptr<ui::Runtime<Msg>> runtime;

  bool start() {
    if (!server.ready()) return false;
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
    p.update = [this](Msg m) {
      if (m.name == "focused") ++focus_gained;
      if (m.name == "unfocused") ++focus_lost;
      return ui::Task<Msg>::none();
    };
    // Focus changes arrive as messages, so the view is built again after each.
    p.subscription = [] {
      return ui::Subscription<Msg>::listen_with([](const ui::Event& e, ui::Status, ui::WindowId) -> std::optional<Msg> {
        if (ui::window_event<ui::window::Focused>(e)) return Msg{"focused"};
        if (ui::window_event<ui::window::Unfocused>(e)) return Msg{"unfocused"};
        return std::nullopt;
      });
    };
    p.view = [this](ui::WindowId) {
      E animated = show_spinner ? E(spinner<Msg>()) : E(AnimatedBorder<Msg>());
      return E(ui::row<Msg>(std::move(animated), E(FrameCounter(&frames))));
    };
    runtime = std::make_unique<ui::Runtime<Msg>>(*backend, std::move(p));
    // Without a window manager SDL may give the keyboard focus to a window it shows: the tests'
    // focus changes come after the first frame.
    return runtime->start().has_value() && run_until([&] { return runtime->frame(id) != nullptr; });
  }
  // Runs the loop, waking for redraws as they are asked for, until `done` holds or for a time
  // only a hang reaches; whether `done` holds.
  template <class F>
  bool run_until(F done) {
    const auto end = ui::Clock::now() + 60s;
    while (!done() && ui::Clock::now() < end) {
      const auto look_again = ui::Clock::now() + 20ms;
      const auto deadline = runtime->next_deadline();
      runtime->step(deadline && *deadline < look_again ? *deadline : look_again);
    }
    return done();
  }
  // Gives the keyboard focus to `window` (NO_FOCUS: to none) through X.
  void focus(::Window window) {
    XSetInputFocus(display(), window, RevertToParent, CurrentTime);
    XFlush(display());
  }
  // Whether the program has seen the window gain the focus more often than lose it (SDL may or
  // may not have given the focus to the window it showed).
  bool program_focused() const { return focus_gained > focus_lost; }
  // Whether the window asks for no frame at all: without an event, the loop never draws again.
  bool resting() { return runtime->redraw_request(id) == ui::RedrawRequest::wait() && !runtime->next_deadline(); }
  // Whether the window's next frame is asked for at most `interval` after its last one.
  bool next_frame_within(std::chrono::milliseconds interval) {
    const ui::RedrawRequest r = runtime->redraw_request(id);
    return r.kind == ui::RedrawRequest::Kind::At && r.at <= ui::Clock::now() + interval;
  }
  Display* display() { return static_cast<Display*>(backend->native_handle(id).display); }
  ::Window xwindow() { return static_cast<::Window>(backend->native_handle(id).window); }
};

TEST(RedrawsUnderXvfb, BorderTurnsOnlyWhileTheWindowHasTheFocus) {
  Window w;
  ASSERT_TRUE(w.start()) << "no Xvfb or no SDL window";
  // Whatever focus SDL gave the window it showed: first none, then the window's own.
  w.focus(NO_FOCUS);
  ASSERT_TRUE(w.run_until([&] { return !w.program_focused(); }));
  // Focused: frame after frame, each asking for the next one 33 ms on.
  w.focus(w.xwindow());
  ASSERT_TRUE(w.run_until([&] { return w.program_focused(); }));
  int frames = w.frames;
  EXPECT_TRUE(w.run_until([&] { return w.frames >= frames + 10; }));
  EXPECT_TRUE(w.next_frame_within(BORDER_FRAME));
  // The focus goes away: the frame already asked for, then none is asked for any more.
  int lost = w.focus_lost;
  w.focus(NO_FOCUS);
  EXPECT_TRUE(w.run_until([&] { return w.focus_lost > lost && w.resting(); }));
  EXPECT_EQ(w.runtime->redraw_request(w.id), ui::RedrawRequest::wait());
  // Focus back: it turns again.
  frames = w.frames;
  w.focus(w.xwindow());
  EXPECT_TRUE(w.run_until([&] { return w.frames >= frames + 10; }));
  EXPECT_TRUE(w.next_frame_within(BORDER_FRAME));
}

TEST(RedrawsUnderXvfb, SpinnerRedrawsUntilItLeavesTheView) {
  Window w;
  w.show_spinner = true;
  ASSERT_TRUE(w.start()) << "no Xvfb or no SDL window";
  // Unfocused: only the spinner asks for frames, 16 ms apart.
  w.focus(NO_FOCUS);
  ASSERT_TRUE(w.run_until([&] { return !w.program_focused(); }));
  int frames = w.frames;
  EXPECT_TRUE(w.run_until([&] { return w.frames >= frames + 20; }));
  EXPECT_TRUE(w.next_frame_within(SPINNER_FRAME));
  auto shot = vantor::testing::test_output_dir() / "spinner.png";
  EXPECT_TRUE(w.runtime->frame(w.id)->save_png(shot).has_value());
  // Replaced by the border (a focus change rebuilds the view). A new border turns until its
  // window's next focus event (it cannot ask whether the window has the focus): focus in, then
  // out; after that, no frame is asked for at all.
  w.show_spinner = false;
  int gained = w.focus_gained;
  w.focus(w.xwindow());
  ASSERT_TRUE(w.run_until([&] { return w.focus_gained > gained; }));
  int lost = w.focus_lost;
  w.focus(NO_FOCUS);
  EXPECT_TRUE(w.run_until([&] { return w.focus_lost > lost && w.resting(); }));
}

}  // namespace
}  // namespace vantor::app
