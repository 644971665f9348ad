// The SDL backend's translation of input, on SDL's dummy video driver (no display): SDL events
// are queued as the window system would queue them, and the toolkit's events that come out are
// compared. A mouse release goes to the window in which its button was pressed, also when SDL
// names no window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "vantor/testing/environment.h"
#include "vantor/ui/sdl.h"

namespace vantor::ui::test {
namespace {

// An SDL backend on the dummy driver with two windows.
struct DummySdl {
  vantor::testing::EnvGuard env;
  std::unique_ptr<SdlBackend> backend;
  WindowId a = WindowId::unique(), b = WindowId::unique();

  DummySdl() {
    env.set("SDL_VIDEODRIVER", "dummy");
    auto created = SdlBackend::create();
    EXPECT_TRUE(created.has_value()) << (created ? "" : created.error().message());
    if (!created) return;
    backend = std::move(*created);
    WindowSettings s;
    s.size = {200, 100};
    EXPECT_TRUE(backend->open_window(a, s, "a").has_value());
    EXPECT_TRUE(backend->open_window(b, s, "b").has_value());
    events();  // the windows' own events
  }
  Uint32 sdl(WindowId id) const { return backend->sdl_window_id(id); }
  // Everything the backend translated from what is queued.
  std::vector<BackendEvent> events() {
    std::vector<BackendEvent> all;
    for (;;) {
      auto got = backend->wait(Clock::now());
      if (got.empty()) return all;
      for (auto& e : got) all.push_back(std::move(e));
    }
  }
};

SDL_Event mouse_button(Uint32 type, Uint32 window, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

void queue(const std::vector<SDL_Event>& events) {
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(SdlMouseButtons, AReleaseGoesToTheWindowOfItsPressAlsoWhenSDLNamesNoWindow) {
  DummySdl sdl;
  ASSERT_TRUE(sdl.backend);
  struct Case {
    const char* name;
    Uint32 press_window, release_window;
    WindowId expected;
  } cases[] = {
      {"same window", sdl.sdl(sdl.a), sdl.sdl(sdl.a), sdl.a},
      {"released outside every window", sdl.sdl(sdl.a), 0, sdl.a},
      {"released over the other window", sdl.sdl(sdl.a), sdl.sdl(sdl.b), sdl.a},
  };
  for (const auto& c : cases) {
    queue({mouse_button(SDL_MOUSEBUTTONDOWN, c.press_window, SDL_BUTTON_LEFT),
           mouse_button(SDL_MOUSEBUTTONUP, c.release_window, SDL_BUTTON_LEFT)});
    std::vector<BackendEvent> events = sdl.events();
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_TRUE(mouse_event<mouse::ButtonPressed>(events[0].event)) << c.name;
    EXPECT_EQ(events[0].window, sdl.a) << c.name;
    auto* released = mouse_event<mouse::ButtonReleased>(events[1].event);
    ASSERT_TRUE(released) << c.name;
    EXPECT_EQ(released->button, MouseButton::Left) << c.name;
    EXPECT_EQ(events[1].window, c.expected) << c.name;
  }
  // A release for no window whose press was not seen goes nowhere.
  queue({mouse_button(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_RIGHT)});
  EXPECT_TRUE(sdl.events().empty());
}

}  // namespace
}  // namespace vantor::ui::test
