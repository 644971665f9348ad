// The viewport widget over a real preview controller (rendered by the machine's Vulkan driver,
// with the validation layer watching):
// the first resize, the keys with and without modifiers, drags that go on outside while a button
// is held, the wheel, one render for several inputs, and the frame drawn into the window.

#include "vantor/app/widgets/viewport_widget.h"

#include <map>

#include "vantor/app/theme.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/testing/test_output.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"
#include "widget_support.h"

namespace vantor::app::test {
namespace {

using VM = viewport::ViewportMessage;

// What the program below receives: a viewport message, or the name of a key a later widget saw.
struct Input {
  std::optional<VM> viewport;
  std::string spy;
};

// A zero-size widget placed after the viewport: it reports every key press no widget captured.
struct KeySpy final : ui::Widget<Input> {
  ui::Sizing size() const override { return {ui::Length::fixed(0), ui::Length::fixed(0)}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits&) override { return ui::Node::with_size({0, 0}); }
  void draw(const ui::Tree&, ui::Renderer&, const ui::Theme&, const ui::DrawStyle&, ui::Layout,
            std::optional<ui::Point>, const ui::Rectangle&) const override {}
  void update(ui::Tree&, const ui::Event& event, ui::Layout, std::optional<ui::Point>, ui::TextEngine&, ui::Clipboard&,
              ui::Shell<Input>& shell, const ui::Rectangle&) override {
    auto* k = ui::keyboard_event<ui::keyboard::KeyPressed>(event);
    if (k && !shell.is_event_captured()) shell.publish(Input{std::nullopt, k->key.character});
  }
};

std::string kind(const VM& m) {
  static const char* const NAMES[] = {"Resize",          "FrameRendered", "ResetView", "ToggleGrid", "ToggleBones",
                                      "ToggleWireframe", "ToggleShaded",  "CycleImage", "Zoom",       "Drag"};
  return NAMES[m.payload.index()];
}

viewport::PreviewController make_controller() {
  auto c = viewport::PreviewController::create();
  if (!c) ADD_FAILURE() << c.error().describe();
  return std::move(*c);
}

// A 300 x 200 window whose viewport sits at (20, 10), 200 x 150, with a key spy after it. Every
// viewport message goes to the controller as the preview update hands it over (Maya controls).
struct ViewportApp {
  ui::HeadlessBackend backend;
  ui::WindowId window;
  viewport::PreviewController controller = make_controller();
  std::vector<Input> received;
  bool show_viewport = true;
  // A text input at the window's top left, ahead of the viewport in event order (as the search
  // box is in the main window); what is typed into it comes back as "typed:<text>".
  bool search_box = false;
  std::unique_ptr<ui::Runtime<Input>> runtime;

  ViewportApp() {
    backend.save_frames(vantor::testing::test_output_dir());
    // The controller marks renders as due at the real clock's instants and keeps a frame only
    // when its redraw is not older: move the virtual clock a day past the real one.
    backend.advance(ui::Clock::now() - backend.now() + std::chrono::hours(24));
    ui::Program<Input> p;
    p.boot = [this] {
      ui::WindowSettings s;
      s.size = {300, 200};
      auto [id, task] = ui::window_action::open<Input>(s);
      window = id;
      return std::move(task);
    };
    p.update = [this](Input m) {
      if (m.viewport) controller.update(*m.viewport, 10000.0f, PreviewControls::Maya);
      received.push_back(std::move(m));
      return ui::Task<Input>::none();
    };
    p.view = [this](ui::WindowId) {
      ui::Element<Input> body = ui::space<Input>(ui::Length::fill(), ui::Length::fill());
      if (show_viewport)
        body = ViewportWidget<Input>(controller, [](VM m) { return Input{std::move(m), {}}; });
      ui::Element<Input> box = ui::space<Input>(ui::Length::shrink(), ui::Length::shrink());
      if (search_box)
        box = ui::text_input<Input>("", "").width(ui::Length::fixed(100)).on_input([](std::string text) {
          return Input{std::nullopt, "typed:" + text};
        });
      // The first layer sizes the stack: the text input shares it with a space filling the window.
      return ui::Element<Input>(
          ui::stack<Input>(ui::stack<Input>(ui::space<Input>(ui::Length::fill(), ui::Length::fill()), std::move(box)),
                           ui::container<Input>(std::move(body)).padding({10, 80, 40, 20}), KeySpy{}));
    };
    runtime = std::make_unique<ui::Runtime<Input>>(backend, std::move(p));
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }
  // Queues `events` together (one turn of the loop sees them all), then runs until idle.
  void send(std::vector<ui::Event> events) {
    for (auto& e : events) backend.push(window, std::move(e));
    runtime->run_until_idle();
  }
  void send(ui::Event e) { send(std::vector<ui::Event>{std::move(e)}); }
  // The kinds received since the last call (spied keys as "spy:<key>").
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const auto& m : received) out.push_back(m.viewport ? kind(*m.viewport) : "spy:" + m.spy);
    received.clear();
    return out;
  }
  const VM& last() const { return *received.back().viewport; }
};

ui::Event key(std::string character, ui::Modifiers modifiers = {}) {
  ui::keyboard::KeyPressed k;
  k.key.character = character;
  k.modifiers = modifiers;
  k.text = character;
  return ui::Event(ui::keyboard::Event(std::move(k)));
}

ui::Event wheel(float dy, bool lines = true) { return mouse(ui::mouse::WheelScrolled{0, dy, lines}); }

using Kinds = std::vector<std::string>;

class ViewportWidget : public gpu::testing::GpuTest {};

TEST(ViewportWidgetKeys, LowerCaseLettersWithoutModifiers) {
  struct Case {
    const char* name;
    std::string character;
    ui::Modifiers modifiers;
    const char* kind;  // nullptr: no message
  } cases[] = {
      {"b", "b", {}, "ToggleBones"},           {"g", "g", {}, "ToggleGrid"},
      {"m", "m", {}, "ToggleShaded"},          {"n", "n", {}, "CycleImage"},
      {"r", "r", {}, "ResetView"},             {"w", "w", {}, "ToggleWireframe"},
      {"shift b", "b", {.shift = true}, nullptr}, {"ctrl w", "w", {.control = true}, nullptr},
      {"alt r", "r", {.alt = true}, nullptr},  {"logo g", "g", {.logo = true}, nullptr},
      {"upper case", "B", {}, nullptr},        {"other letter", "x", {}, nullptr},
      {"two letters", "bg", {}, nullptr},      {"empty", "", {}, nullptr},
  };
  for (const auto& c : cases) {
    ui::keyboard::KeyPressed k;
    k.key.character = c.character;
    k.modifiers = c.modifiers;
    auto m = viewport_key_message(k);
    if (c.kind) {
      ASSERT_TRUE(m) << c.name;
      EXPECT_EQ(kind(*m), c.kind) << c.name;
    } else {
      EXPECT_FALSE(m) << c.name;
    }
  }
  ui::keyboard::KeyPressed enter;
  enter.key.named = ui::keyboard::Named::Enter;
  EXPECT_FALSE(viewport_key_message(enter));
}

TEST(ViewportWidgetBounds, AnyDifferentComponentOrNaNIsAChange) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    viewport::Rect last;
    ui::Rectangle bounds;
    bool changed;
  } cases[] = {
      {"same", {1, 2, 3, 4}, {1, 2, 3, 4}, false},
      {"x", {1, 2, 3, 4}, {1.5f, 2, 3, 4}, true},
      {"y", {1, 2, 3, 4}, {1, 3, 3, 4}, true},
      {"width", {1, 2, 3, 4}, {1, 2, 4, 4}, true},
      {"height", {1, 2, 3, 4}, {1, 2, 3, 5}, true},
      {"fresh controller", {-inf, -inf, inf, inf}, {0, 0, 200, 150}, true},
      {"NaN stored", {nan, 0, 200, 150}, {nan, 0, 200, 150}, true},
      {"NaN laid out", {0, 0, 200, 150}, {0, 0, nan, 150}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(viewport_bounds_changed(c.last, c.bounds), c.changed) << c.name;
}

TEST(ViewportWidgetButtons, HeldButtonsAsTheControllerSeesThem) {
  using B = viewport::MouseButton;
  EXPECT_EQ(viewport_mouse_button(std::nullopt), B::None);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Left}), B::Left);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Right}), B::Right);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Middle}), B::Middle);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Back}), B::Other);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Forward}), B::Other);
  EXPECT_EQ(viewport_mouse_button(HeldButton{ui::MouseButton::Other, 9}), B::Other);
}

// The first event after the widget is laid out resizes (the fresh controller's bounds never
// match), the render follows on the next redraw; a window resize sends one more, and a key that
// arrives together with it is not handled.
TEST_F(ViewportWidget, ResizesFirstAndOncePerLayoutChange) {
  ViewportApp app;
  EXPECT_EQ(app.take(), (Kinds{"Resize", "FrameRendered"}));
  EXPECT_EQ(app.controller.bounds(), (viewport::Rect{20, 10, 200, 150}));
  ASSERT_TRUE(app.controller.frame());
  EXPECT_EQ(app.controller.frame()->width, 200u);
  EXPECT_EQ(app.controller.frame()->height, 150u);
  EXPECT_FALSE(app.controller.redraw_pending());

  app.backend.resize(app.window, {400, 300});
  app.runtime->run_until_idle();
  EXPECT_EQ(app.take(), (Kinds{"Resize", "FrameRendered"}));
  EXPECT_EQ(app.controller.bounds(), (viewport::Rect{20, 10, 300, 250}));
  EXPECT_EQ(app.controller.frame()->width, 300u);

  const bool bones = app.controller.renderer().show_bones();
  app.send({ui::Event(ui::window::Event(ui::window::Resized{{300, 200}})), key("b")});
  Kinds kinds = app.take();
  EXPECT_EQ(kinds.front(), "Resize");
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "ToggleBones"), 0);
  EXPECT_EQ(app.controller.renderer().show_bones(), bones);
  EXPECT_EQ(app.controller.bounds(), (viewport::Rect{20, 10, 200, 150}));
}

TEST_F(ViewportWidget, KeysAreTakenOnlyWithoutModifiers) {
  ViewportApp app;
  app.take();
  ASSERT_TRUE(app.controller.renderer().show_bones());
  app.send(key("b"));
  EXPECT_EQ(app.take(), (Kinds{"ToggleBones", "FrameRendered"}));  // the spy never saw it
  EXPECT_FALSE(app.controller.renderer().show_bones());
  app.send(key("b", {.shift = true}));
  EXPECT_EQ(app.take(), (Kinds{"spy:b"}));
  EXPECT_FALSE(app.controller.renderer().show_bones());
  app.send(key("q"));
  EXPECT_EQ(app.take(), (Kinds{"spy:q"}));
  // Keys work wherever the pointer is: here it is outside the viewport.
  app.send(move_to({290, 195}));
  app.take();
  app.send(key("w"));
  EXPECT_EQ(app.take(), (Kinds{"ToggleWireframe", "FrameRendered"}));
  EXPECT_TRUE(app.controller.renderer().wireframe());
}

// A key that an earlier widget took (typing into the search box) is not a viewport key.
TEST_F(ViewportWidget, KeysCapturedEarlierAreLeftAlone) {
  ViewportApp app;
  app.search_box = true;
  app.send(key("q"));  // a new view with the text input in it
  app.take();
  app.send(move_to({5, 5}));
  app.send(press(ui::MouseButton::Left));
  app.send(release(ui::MouseButton::Left));
  app.take();
  const bool bones = app.controller.renderer().show_bones();
  const bool grid = app.controller.renderer().show_grid();
  app.send({key("b"), key("g")});  // in one batch: the second key builds on the first
  EXPECT_EQ(app.take(), (Kinds{"spy:typed:b", "spy:typed:bg"}));
  EXPECT_EQ(app.controller.renderer().show_bones(), bones);
  EXPECT_EQ(app.controller.renderer().show_grid(), grid);
}

// Several inputs before a redraw cost one render.
TEST_F(ViewportWidget, OneRenderServesEveryInputBeforeIt) {
  ViewportApp app;
  app.take();
  app.send({key("g"), key("w"), key("m")});
  EXPECT_EQ(app.take(), (Kinds{"ToggleGrid", "ToggleWireframe", "ToggleShaded", "FrameRendered"}));
  app.runtime->run_until_idle();
  EXPECT_TRUE(app.take().empty());  // nothing pending: no further render
}

// A drag that starts over the widget goes on outside it until the release; a press outside
// starts none; plain moves send button-less drags only over the widget.
TEST_F(ViewportWidget, DragsFollowTheHeldButtonOutside) {
  ViewportApp app;
  app.take();
  auto drag = [&] { return std::get<VM::Drag>(app.last().payload); };

  app.send(move_to({50, 60}));
  EXPECT_EQ(app.take().front(), "Drag");  // from (0, 0): the state starts there
  app.send(move_to({60, 70}));
  ASSERT_EQ(app.received.front().viewport->payload.index(), 9u);
  {
    auto d = std::get<VM::Drag>(app.received.front().viewport->payload);
    EXPECT_EQ(d.button, viewport::MouseButton::None);
    EXPECT_EQ(d.dx, -10);
    EXPECT_EQ(d.dy, -10);
  }
  app.take();

  app.send(ui::Event(ui::keyboard::Event(ui::keyboard::ModifiersChanged{{.alt = true}})));
  app.send(press(ui::MouseButton::Left));
  EXPECT_TRUE(app.take().empty());  // a press sends nothing
  const auto eye = app.controller.renderer().camera_uniform();
  app.send(move_to({260, 195}));  // outside the viewport, button held
  ASSERT_FALSE(app.received.empty());
  EXPECT_EQ(kind(*app.received.front().viewport), "Drag");
  {
    auto d = std::get<VM::Drag>(app.received.front().viewport->payload);
    EXPECT_EQ(d.button, viewport::MouseButton::Left);
    EXPECT_EQ(d.dx, -200);
    EXPECT_EQ(d.dy, -125);
    EXPECT_TRUE(d.modifiers.alt);
    EXPECT_FALSE(d.modifiers.shift);
  }
  EXPECT_NE(std::memcmp(&eye, &app.controller.renderer().camera_uniform(), sizeof eye), 0);  // Alt+left orbits
  app.take();
  app.send(release(ui::MouseButton::Left));
  app.send(move_to({270, 196}));
  EXPECT_TRUE(app.take().empty());

  // A press outside, then moves outside: nothing; back over the widget: a button-less drag.
  app.send(press(ui::MouseButton::Right));
  app.send(move_to({280, 5}));
  EXPECT_TRUE(app.take().empty());
  app.send(move_to({100, 100}));
  ASSERT_FALSE(app.received.empty());
  EXPECT_EQ(drag().button, viewport::MouseButton::None);
  EXPECT_EQ(app.take(), (Kinds{"Drag"}));
}

TEST_F(ViewportWidget, WheelZoomsOnlyOverTheWidget) {
  ViewportApp app;
  app.take();
  app.send(move_to({100, 100}));
  app.take();
  app.send(wheel(2));
  ASSERT_EQ(app.take().front(), "Zoom");
  app.send(wheel(-12.5f, false));
  ASSERT_FALSE(app.received.empty());
  EXPECT_EQ(std::get<VM::Zoom>(app.received.front().viewport->payload).delta, -12.5f);
  app.take();
  app.send(move_to({250, 100}));
  app.take();
  app.send(wheel(2));
  EXPECT_TRUE(app.take().empty());
}

ui::Rgba8 window_pixel(ViewportApp& app, int x, int y) { return app.runtime->frame(app.window)->pixel(x, y); }

texture::Image solid_image(std::uint32_t side, std::array<std::uint8_t, 4> rgba) {
  auto image = texture::Image::create(texture::ImageFormat::R8G8B8A8_UNORM, side, side, 1);
  EXPECT_TRUE(image);
  auto frame = image->create_frame();
  EXPECT_TRUE(frame);
  for (std::size_t i = 0; i < (*frame)->size(); ++i) (**frame)[i] = rgba[i % 4];
  return std::move(*image);
}

// The frame covers the widget's bounds in the window; a fresh tree state (the viewport left the
// tree and came back) draws the controller's frame again without a new render.
TEST_F(ViewportWidget, DrawsTheControllerFrameOverItsBounds) {
  ViewportApp app;
  app.take();
  ASSERT_TRUE(app.controller.renderer().set_image("red", solid_image(400, {230, 20, 20, 255})));
  app.controller.request_redraw();
  app.send(move_to({100, 100}));  // any event lets the widget see the pending render on the next redraw
  EXPECT_EQ(app.take().back(), "FrameRendered");
  EXPECT_TRUE(near(window_pixel(app, 120, 85), {230, 20, 20, 255}, 3));
  // The image (148 px at 37 %) leaves the viewport's corners to the clear colour.
  EXPECT_TRUE(near(window_pixel(app, 22, 12), {17, 17, 17, 255}, 2));
  // Outside the widget: the window background.
  const ui::Rgba8 outside = window_pixel(app, 10, 5);
  EXPECT_FALSE(near(outside, {230, 20, 20, 255}, 30));

  // A key that only the spy reports makes a message, and so a new view.
  app.show_viewport = false;
  app.send(key("q"));
  EXPECT_EQ(window_pixel(app, 120, 85), outside);
  app.show_viewport = true;
  app.send(key("q"));
  EXPECT_TRUE(near(window_pixel(app, 120, 85), {230, 20, 20, 255}, 3));
  for (const auto& k : app.take()) EXPECT_NE(k, "FrameRendered");
}

}  // namespace
}  // namespace vantor::app::test
