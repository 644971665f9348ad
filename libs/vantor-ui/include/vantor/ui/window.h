#pragma once
// Windows: identifiers, the settings a window opens with, and native handles.

#include <cstdint>
#include <optional>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

struct WindowId {
  std::uint64_t value = 0;
  // A fresh identifier, unique in the process.
  static WindowId unique();
  friend bool operator==(const WindowId&, const WindowId&) = default;
  friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnBottom, AlwaysOnTop };
enum class WindowMode : std::uint8_t { Windowed, Fullscreen, Hidden };

struct WindowPosition {
  enum class Kind : std::uint8_t { Default, Centered, Specific };
  Kind kind = Kind::Centered;
  Point point;  // Specific
};

// How a window opens. Sizes in logical pixels. The SDL backend honours every field except
// `closable`, `minimizable`, `transparent`, `blurred` and `undecorated_shadow`, which only some
// platforms offer (they are kept for those); `skip_taskbar` works on X11.
struct WindowSettings {
  Size size{1024, 768};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  WindowPosition position;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;          // title bar and frame
  bool closable = true;             // close button enabled
  bool minimizable = true;          // minimise button enabled
  bool maximized = false;
  bool fullscreen = false;
  bool transparent = false;
  bool blurred = false;
  WindowLevel level = WindowLevel::Normal;
  bool close_on_request = true;     // a close request closes the window
  bool accepts_dropped_files = true;
  bool skip_taskbar = false;        // not shown in the taskbar
  bool undecorated_shadow = false;  // shadow while undecorated
};

// The platform's handle of a window, for native calls.
struct NativeHandle {
  enum class Kind : std::uint8_t { None, Headless, X11, Wayland, Win32 };
  Kind kind = Kind::None;
  std::uintptr_t window = 0;  // X11 Window, HWND, wl_surface*
  void* display = nullptr;    // X11 Display*, wl_display*
};

}  // namespace vantor::ui
