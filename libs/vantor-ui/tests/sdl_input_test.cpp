// The SDL backend's translation of input, on SDL's dummy video driver (no display): SDL events
// are queued as the window system would queue them, and the toolkit's events that come out are
// compared. Keys that type text (any character of the layout, AltGr included) give one press
// carrying that text; shortcuts type nothing; text from an input method arrives whole; a mouse
// release goes to the window in which its button was pressed, also when SDL names no window.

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

SDL_Event key_down(Uint32 window, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = window;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text_input(Uint32 window, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
  return e;
}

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

// A key as the tests name it: its character, or "<named>" for a named key.
struct Press {
  std::string key;
  std::string text;
  friend bool operator==(const Press&, const Press&) = default;
};

void PrintTo(const Press& p, std::ostream* os) { *os << "{key \"" << p.key << "\", text \"" << p.text << "\"}"; }

std::vector<Press> presses(const std::vector<BackendEvent>& events) {
  std::vector<Press> out;
  for (const auto& e : events)
    if (auto* k = keyboard_event<keyboard::KeyPressed>(e.event))
      out.push_back({k->key.named == keyboard::Named::None ? k->key.character : "<named>", k->text});
  return out;
}

struct SdlKeyCase {
  const char* name;
  // What SDL queues, for the window (0 stands for it in `window` fields).
  std::vector<SDL_Event> queued;
  std::vector<Press> expected;
};

void PrintTo(const SdlKeyCase& c, std::ostream* os) { *os << c.name; }

class SdlKeyText : public ::testing::TestWithParam<SdlKeyCase> {};

TEST_P(SdlKeyText, OnePressPerKeyCarryingTheTextItTypes) {
  DummySdl sdl;
  ASSERT_TRUE(sdl.backend);
  std::vector<SDL_Event> queued = GetParam().queued;
  for (auto& e : queued) {
    if (e.type == SDL_KEYDOWN) e.key.windowID = sdl.sdl(sdl.a);
    if (e.type == SDL_TEXTINPUT) e.text.windowID = sdl.sdl(sdl.a);
  }
  queue(queued);
  std::vector<BackendEvent> events = sdl.events();
  EXPECT_EQ(presses(events), GetParam().expected);
  for (const auto& e : events) EXPECT_EQ(e.window, sdl.a);
}

constexpr Uint16 MOD_SHIFT = KMOD_LSHIFT, MOD_ALT_GR = KMOD_RALT, MOD_LEFT_ALT = KMOD_LALT, MOD_CTRL = KMOD_LCTRL;

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlKeyText,
    ::testing::Values(
        SdlKeyCase{"ascii_letter", {key_down(0, 'r'), text_input(0, "r")}, {{"r", "r"}}},
        SdlKeyCase{"shifted_letter", {key_down(0, 'g', MOD_SHIFT), text_input(0, "G")}, {{"g", "G"}}},
        // A German layout's own keys: their key codes are the characters.
        SdlKeyCase{"umlaut_key", {key_down(0, 0xFC), text_input(0, "\u00FC")}, {{"\u00FC", "\u00FC"}}},
        SdlKeyCase{"sharp_s_key", {key_down(0, 0xDF), text_input(0, "\u00DF")}, {{"\u00DF", "\u00DF"}}},
        SdlKeyCase{"shifted_umlaut", {key_down(0, 0xFC, MOD_SHIFT), text_input(0, "\u00DC")}, {{"\u00FC", "\u00DC"}}},
        // AltGr (the right Alt) choosing another character of the key.
        SdlKeyCase{"altgr_at", {key_down(0, 'q', MOD_ALT_GR), text_input(0, "@")}, {{"q", "@"}}},
        SdlKeyCase{"altgr_euro", {key_down(0, 'e', MOD_ALT_GR), text_input(0, "\u20AC")}, {{"e", "\u20AC"}}},
        SdlKeyCase{"altgr_bracket", {key_down(0, '8', MOD_ALT_GR), text_input(0, "[")}, {{"8", "["}}},
        // Windows reports AltGr as Ctrl with the right Alt.
        SdlKeyCase{"ctrl_right_alt_brace", {key_down(0, '9', MOD_CTRL | MOD_ALT_GR), text_input(0, "]")}, {{"9", "]"}}},
        // Shortcuts: the key's own character with a modifier types nothing.
        SdlKeyCase{"left_alt_letter", {key_down(0, 'a', MOD_LEFT_ALT), text_input(0, "a")}, {{"a", ""}}},
        SdlKeyCase{"plain_right_alt_letter", {key_down(0, 'a', MOD_ALT_GR), text_input(0, "a")}, {{"a", ""}}},
        SdlKeyCase{"right_alt_shift_letter", {key_down(0, 'a', MOD_ALT_GR | MOD_SHIFT), text_input(0, "A")}, {{"a", ""}}},
        SdlKeyCase{"left_alt_with_altgr_char", {key_down(0, 'q', MOD_LEFT_ALT | MOD_ALT_GR), text_input(0, "@")}, {{"q", ""}}},
        SdlKeyCase{"ctrl_letter", {key_down(0, 'c', MOD_CTRL)}, {{"c", ""}}},
        SdlKeyCase{"ctrl_umlaut", {key_down(0, 0xFC, MOD_CTRL), text_input(0, "\u00FC")}, {{"\u00FC", ""}}},
        // A key that types nothing, then text of its own: the text is not the key's.
        SdlKeyCase{"backspace_then_text", {key_down(0, SDLK_BACKSPACE), text_input(0, "x")}, {{"<named>", ""}, {"", "x"}}},
        // The keypad's digits type their text.
        SdlKeyCase{"keypad_digit", {key_down(0, SDLK_KP_1), text_input(0, "1")}, {{"<named>", "1"}}},
        // A key without text of its own types nothing (no stand-in character).
        SdlKeyCase{"key_without_text", {key_down(0, 'x')}, {{"x", ""}}},
        // Two keys typed together each keep their own text.
        SdlKeyCase{"two_keys", {key_down(0, 'g'), text_input(0, "g"), key_down(0, 0xFC), text_input(0, "\u00FC")},
                {{"g", "g"}, {"\u00FC", "\u00FC"}}},
        // An input method's commit, which SDL hands over in pieces of at most 31 bytes, arrives
        // whole as one press of no key.
        SdlKeyCase{"input_method_commit",
                {text_input(0, "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3092"),
                 text_input(0, "\u5165\u529B\u3057\u307E\u3059")},
                {{"", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3092\u5165\u529B\u3057\u307E\u3059"}}}),
    CaseName());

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
