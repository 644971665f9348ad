// The size limits a window opens with reach the window system (WM_NORMAL_HINTS, which window
// managers honour) and stay there once frames are drawn in it, under an Xvfb server the test
// starts itself.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"
#include "vantor/ui/ui.h"

namespace vantor::ui {
namespace {

struct Limits {
  std::optional<std::pair<int, int>> min, max;
};

// The minimum and maximum size of the window's normal hints, read on a connection of the test's.
Limits size_hints(const std::string& display_name, std::uintptr_t window) {
  Limits out;
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return out;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display, static_cast<::Window>(window), &hints, &supplied)) {
    if (hints.flags & PMinSize) out.min = std::pair{hints.min_width, hints.min_height};
    if (hints.flags & PMaxSize) out.max = std::pair{hints.max_width, hints.max_height};
  }
  XCloseDisplay(display);
  return out;
}

TEST(WindowHintsUnderXvfb, SizeLimitsStayOnTheWindowOnceItIsDrawn) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();
  WindowId id = WindowId::unique();
  WindowSettings settings;
  settings.size = {400, 300};
  settings.min_size = Size{320, 240};
  settings.max_size = Size{500, 400};
  settings.resizable = true;
  settings.visible = false;
  ASSERT_TRUE((*backend)->open_window(id, settings, "limits").has_value());

  // A frame drawn while hidden, then shown, then another frame: as the program does.
  TextEngine text;
  Renderer frame(text, 400, 300);
  frame.begin_frame(400, 300, Color::rgb8(10, 20, 30));
  (*backend)->present(id, frame);
  (*backend)->set_mode(id, WindowMode::Windowed);
  (*backend)->present(id, frame);
  (*backend)->wait((*backend)->now());

  Limits limits = size_hints(server.display(), (*backend)->native_handle(id).window);
  EXPECT_EQ(limits.min, std::optional(std::pair{320, 240}));
  EXPECT_EQ(limits.max, std::optional(std::pair{500, 400}));
}

}  // namespace
}  // namespace vantor::ui
