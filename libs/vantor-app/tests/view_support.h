#pragma once
// Shared pieces of the view tests: the application's views in a 980 x 625 main window over the
// headless backend, a stand-in asset manager, and readers of the messages the views publish.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "fake_asset_manager.h"
#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/app/theme.h"
#include "vantor/app/view.h"
#include "vantor/testing/test_output.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"
#include "widget_support.h"

namespace vantor::app::test {

inline constexpr ui::Size MAIN_SIZE{980, 625};

// The four columns the program describes: Name, Type, Status and Info (light grey).
inline std::vector<Column> program_columns() {
  return {{"Name", std::nullopt, 350, SORT_STATE_NONE},
          {"Type", std::nullopt, 115, SORT_STATE_NONE},
          {"Status", std::nullopt, 150, SORT_STATE_NONE},
          {"Info", GREY_0_75, 250, SORT_STATE_NONE}};
}

inline AppState state_over(std::shared_ptr<AssetManager> manager) {
  AppState s;
  s.name = "talvex";
  s.maker = "Marrowgate";
  s.version = "1.1.0";
  s.description = "Duskreaver 4 Asset Extractor";
  s.copyright = "Copyright Marrowgate";
  s.website = "https://marrowgate.example";
  s.columns = program_columns();
  s.asset_manager = std::move(manager);
  return s;
}

// The main window (and, when asked, the splash window) drawn from an `App` the test sets up;
// every message the views publish is recorded, none changes the state.
struct ViewProbe {
  ui::HeadlessBackend backend;
  std::unique_ptr<vantor::app::App> app;
  std::vector<Message> received;
  std::unique_ptr<ui::Runtime<Message>> runtime;
  ui::WindowId main;
  ui::WindowId splash;

  explicit ViewProbe(AppState state, std::function<void(vantor::app::App&)> setup = {}, bool open_splash = false) {
    backend.save_frames(vantor::testing::test_output_dir());
    ui::Program<Message> p;
    p.boot = [this, state = std::move(state), setup, open_splash]() mutable {
      ui::WindowSettings main_settings;
      main_settings.size = MAIN_SIZE;
      auto [main_id, open_main] = ui::window_action::open<Message>(main_settings);
      ui::WindowSettings splash_settings;
      splash_settings.size = {865, 570};
      auto [splash_id, open_splash_window] = ui::window_action::open<Message>(splash_settings);
      main = main_id;
      splash = splash_id;
      app = std::make_unique<vantor::app::App>(std::move(state), main_id, splash_id);
      if (setup) setup(*app);
      if (!open_splash) return std::move(open_main);
      return ui::Task<Message>::batch_of(std::move(open_main), std::move(open_splash_window));
    };
    p.update = [this](Message m) {
      received.push_back(std::move(m));
      return ui::Task<Message>::none();
    };
    p.view = [this](ui::WindowId id) { return view(*app, id); };
    p.theme = [](ui::WindowId) { return VANTOR_THEME; };
    runtime = std::make_unique<ui::Runtime<Message>>(backend, std::move(p));
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }

  ui::Layout root() const { return ui::Layout(*runtime->layout(main)); }
  // The main window's parts: header, then search row, content and footer (or one panel).
  ui::Layout section(std::size_t i) const { return root().child(0).child(i); }
  std::size_t section_count() const { return root().child(0).child_count(); }
  ui::Layout header_row() const { return section(0).child(0).child(0); }
  ui::Layout search_row() const { return section(1).child(0); }
  ui::Layout footer_row() const { return section(3).child(0); }
  // The asset table: its header strip's row of cells and its body's content.
  ui::Layout table() const { return section(2).child(0).child(0); }
  ui::Layout table_body() const { return table().child(1).child(0); }

  // Clicks the centre of `bounds` with `button` and returns the messages that came of it.
  std::vector<Message> click(ui::Rectangle bounds, ui::MouseButton button = ui::MouseButton::Left) {
    received.clear();
    backend.click(main, bounds.center(), button);
    runtime->run_until_idle();
    // Move away, so that the next click is not a double click.
    backend.advance(std::chrono::seconds(1));
    return std::move(received);
  }
  std::vector<Message> send(ui::Event event) {
    received.clear();
    backend.push(main, std::move(event));
    runtime->run_until_idle();
    return std::move(received);
  }
  const ui::Renderer& frame() const { return *runtime->frame(main); }
  void save(const std::string& name) const {
    EXPECT_TRUE(frame().save_png(vantor::testing::test_output_dir() / (name + ".png")).has_value());
  }
};

// One window of `size` over the headless backend showing the view the test gives (a panel
// alone). Every message is recorded unless `on_message` takes it (returns true). The virtual
// clock runs a day ahead of the real one, so that a preview controller (which marks renders as
// due at real instants) keeps every frame it renders.
struct WindowProbe {
  using E = ui::Element<Message>;
  ui::HeadlessBackend backend;
  std::function<E()> view;
  std::function<bool(Message&)> on_message;
  std::vector<Message> received;
  std::optional<ui::Task<Message>> pending;
  std::unique_ptr<ui::Runtime<Message>> runtime;
  ui::WindowId window;

  WindowProbe(ui::Size size, std::function<E()> v, std::function<bool(Message&)> take = {})
      : view(std::move(v)), on_message(std::move(take)) {
    backend.save_frames(vantor::testing::test_output_dir());
    backend.advance(ui::Clock::now() - backend.now() + std::chrono::hours(24));
    ui::Program<Message> p;
    p.boot = [this, size] {
      ui::WindowSettings s;
      s.size = size;
      auto [id, task] = ui::window_action::open<Message>(s);
      window = id;
      return std::move(task);
    };
    p.update = [this](Message m) {
      // The focus event of `refresh` comes back as a message no view sends.
      if (std::holds_alternative<Message::ReloadIfPending>(m.payload)) {
        ui::Task<Message> t = pending ? std::move(*pending) : ui::Task<Message>::none();
        pending.reset();
        return t;
      }
      if (!on_message || !on_message(m)) received.push_back(std::move(m));
      return ui::Task<Message>::none();
    };
    p.view = [this](ui::WindowId) { return view(); };
    p.theme = [](ui::WindowId) { return VANTOR_THEME; };
    p.subscription = [] {
      return ui::Subscription<Message>::listen_with(
          [](const ui::Event& e, ui::Status, ui::WindowId) -> std::optional<Message> {
            if (ui::window_event<ui::window::Focused>(e)) return Message{Message::ReloadIfPending{}};
            return std::nullopt;
          });
    };
    runtime = std::make_unique<ui::Runtime<Message>>(backend, std::move(p));
    EXPECT_TRUE(runtime->start().has_value());
    runtime->run_until_idle();
  }
  // A new view after the test changed what it shows; clears the record.
  void refresh() {
    static const ui::Event focused = window_event(ui::window::Focused{});
    backend.push(window, focused);
    runtime->run_until_idle();
    received.clear();
  }
  // Carries out `task` as if an update had returned it.
  void run(ui::Task<Message> task) {
    pending = std::move(task);
    refresh();
  }
  // The layout of the window's root. (A layout is good only until the next message rebuilds the
  // view: take it afresh after each action.)
  ui::Layout root() const { return ui::Layout(*runtime->layout(window)); }
  // Clicks at `p` and returns the messages that came of it (then lets a second pass so that the
  // next click is not a double click).
  std::vector<Message> click(ui::Point p) {
    received.clear();
    backend.click(window, p);
    runtime->run_until_idle();
    backend.advance(std::chrono::seconds(1));
    return std::move(received);
  }
  std::vector<Message> click(ui::Rectangle bounds) { return click(bounds.center()); }
  std::vector<Message> send(ui::Event event) {
    received.clear();
    backend.push(window, std::move(event));
    runtime->run_until_idle();
    return std::move(received);
  }
  // A key press of a character typed into the focused widget.
  std::vector<Message> type(std::string text) {
    ui::keyboard::KeyPressed k;
    k.key.character = text;
    k.text = text;
    return send(ui::Event(ui::keyboard::Event(std::move(k))));
  }
  const ui::Renderer& frame() const { return *runtime->frame(window); }
  void save(const std::string& name) const {
    EXPECT_TRUE(frame().save_png(vantor::testing::test_output_dir() / (name + ".png")).has_value());
  }
};

// The inner message of a main-window message, if `m` is one of type T.
template <class T>
const T* main_window_part(const Message& m) {
  auto* w = std::get_if<Message::MainWindow>(&m.payload);
  return w ? std::get_if<T>(&w->message.payload) : nullptr;
}

inline std::optional<ToolbarAction> toolbar_action(const Message& m) {
  auto* t = main_window_part<MainWindowMessage::Toolbar>(m);
  return t ? std::optional(t->action) : std::nullopt;
}

template <class T>
const T* search_part(const Message& m) {
  auto* s = main_window_part<MainWindowMessage::Search>(m);
  return s ? std::get_if<T>(&s->message.payload) : nullptr;
}

template <class T>
const T* header_part(const Message& m) {
  auto* h = main_window_part<MainWindowMessage::Header>(m);
  return h ? std::get_if<T>(&h->message.payload) : nullptr;
}

template <class T>
const T* list_part(const Message& m) {
  auto* c = main_window_part<MainWindowMessage::Component>(m);
  if (!c) return nullptr;
  auto* l = std::get_if<ComponentMessage::List>(&c->message.payload);
  return l ? std::get_if<T>(&l->message.payload) : nullptr;
}

template <class T>
bool any_of_kind(const std::vector<Message>& messages) {
  for (const auto& m : messages)
    if (std::holds_alternative<T>(m.payload)) return true;
  return false;
}

inline ui::Rgba8 rgba(ui::Color c) { return rgba8(c); }

// How many pixels of `bounds` in `frame` lie within `tolerance` of `colour`.
inline int count_pixels(const ui::Renderer& frame, ui::Rectangle bounds, ui::Color colour, int tolerance = 6) {
  int n = 0;
  ui::Rgba8 want = rgba(colour);
  for (int y = static_cast<int>(bounds.y); y < static_cast<int>(bounds.y + bounds.height); ++y)
    for (int x = static_cast<int>(bounds.x); x < static_cast<int>(bounds.x + bounds.width); ++x)
      if (x >= 0 && y >= 0 && x < frame.width() && y < frame.height() && near(frame.pixel(x, y), want, tolerance)) ++n;
  return n;
}

}  // namespace vantor::app::test
