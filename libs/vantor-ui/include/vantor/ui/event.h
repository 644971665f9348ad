#pragma once
// Input and window events, as the runtime delivers them to widgets and to event listeners.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

// The toolkit's monotonic clock; redraw events carry one of its instants.
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;
  bool empty() const { return !shift && !control && !alt && !logo; }
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

namespace mouse {
struct CursorMoved { Point position; };
struct CursorEntered {};
struct CursorLeft {};
struct ButtonPressed { MouseButton button = MouseButton::Left; std::uint16_t other = 0; };
struct ButtonReleased { MouseButton button = MouseButton::Left; std::uint16_t other = 0; };
// Scroll amount: in lines (`lines` true) or in pixels.
struct WheelScrolled { float dx = 0; float dy = 0; bool lines = true; };
using Event = std::variant<CursorMoved, CursorEntered, CursorLeft, ButtonPressed, ButtonReleased,
                           WheelScrolled>;
}  // namespace mouse

namespace keyboard {
enum class Named : std::uint8_t {
  None, Enter, Escape, Tab, Backspace, Delete, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home,
  End, PageUp, PageDown, Space, Shift, Control, Alt, Super, Insert, F1, F2, F3, F4, F5, F6, F7,
  F8, F9, F10, F11, F12, Other
};
// A key: a named key, or a character key with the character it gives without modifiers in the
// keyboard layout (lower case for letters; any character, such as "ü" on a German layout).
struct Key {
  Named named = Named::None;
  std::string character;  // UTF-8, set when `named` is None
  friend bool operator==(const Key&, const Key&) = default;
};
// `text` is what the press types (the layout, Shift and AltGr applied), empty when it types
// nothing: named keys other than the space bar, and shortcuts (Ctrl, Alt or the logo key held
// with a key that keeps its own character). Text typed without a key of its own, such as an
// input method's commit, arrives whole as a press of no key (None without a character) with no
// modifiers.
struct KeyPressed { Key key; Modifiers modifiers; std::string text; };
struct KeyReleased { Key key; Modifiers modifiers; };
struct ModifiersChanged { Modifiers modifiers; };
using Event = std::variant<KeyPressed, KeyReleased, ModifiersChanged>;
}  // namespace keyboard

namespace window {
struct Opened { Point position; Size size; };
struct Closed {};
struct CloseRequested {};
struct Resized { Size size; };
struct Moved { Point position; };
struct Focused {};
struct Unfocused {};
struct FileHovered { std::filesystem::path path; };
struct FilesHoveredLeft {};
struct FileDropped { std::filesystem::path path; };
// The window is about to be drawn; `now` is the frame's time.
struct RedrawRequested { Instant now; };
using Event = std::variant<Opened, Closed, CloseRequested, Resized, Moved, Focused, Unfocused,
                           FileHovered, FilesHoveredLeft, FileDropped, RedrawRequested>;
}  // namespace window

using Event = std::variant<mouse::Event, keyboard::Event, window::Event>;

// Whether a widget consumed an event: later widgets and listeners see it as captured.
enum class Status : std::uint8_t { Ignored, Captured };

// Helpers for the common tests on an event.
template <class T>
const T* mouse_event(const Event& e) {
  auto* m = std::get_if<mouse::Event>(&e);
  return m ? std::get_if<T>(m) : nullptr;
}
template <class T>
const T* keyboard_event(const Event& e) {
  auto* k = std::get_if<keyboard::Event>(&e);
  return k ? std::get_if<T>(k) : nullptr;
}
template <class T>
const T* window_event(const Event& e) {
  auto* w = std::get_if<window::Event>(&e);
  return w ? std::get_if<T>(w) : nullptr;
}

// The cursor shape a widget asks for while the pointer is over it.
enum class Interaction : std::uint8_t {
  None, Idle, Pointer, Grab, Grabbing, Text, Crosshair, Working, NotAllowed,
  ResizeHorizontally, ResizeVertically
};

}  // namespace vantor::ui
