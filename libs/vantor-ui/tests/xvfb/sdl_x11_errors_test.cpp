// X errors under the SDL backend that must not end the program. SDL wakes a waiting event loop
// from another thread by sending an event to one of the program's windows over a connection of
// its own; when the loop has just closed that window, the server answers BadWindow, and behind
// SDL's handler Xlib's default one ends the process for it. The same holds for an answer to
// another program's window that has gone (a clipboard request). While the backend lives such a
// SendEvent ends nothing, every other error still reaches the handler that was there before, and
// once the backend has gone that handler is back.

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#undef None
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <vector>

#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"

namespace vantor::ui {
namespace {

std::vector<int> failed_requests;

int record_error(Display*, XErrorEvent* error) {
  failed_requests.push_back(error->request_code);
  return 0;
}

TEST(SdlX11Errors, ASendEventToAWindowThatIsGoneEndsNothing) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  XErrorHandler outer = XSetErrorHandler(record_error);
  failed_requests.clear();
  {
    auto backend = SdlBackend::create();
    ASSERT_TRUE(backend.has_value()) << backend.error().message();
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    constexpr ::Window GONE = 0x3fffff;  // an id no client of this server was given
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GONE;
    event.xclient.format = 8;
    XSendEvent(display, GONE, 0, NoEventMask, &event);
    XMapWindow(display, GONE);
    XSync(display, 0);
    EXPECT_EQ(failed_requests, std::vector<int>{X_MapWindow});
    XCloseDisplay(display);
  }
  EXPECT_EQ(XSetErrorHandler(outer), record_error);
}

// The race itself cannot be forced from outside SDL: the test sends, on a second connection of
// this process, an event to a window the backend has just closed, as SDL's wake-up does when it
// loses the race.
TEST(SdlX11Errors, AnEventSentToAWindowJustClosedDoesNotEndTheProgram) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();
  const WindowId id = WindowId::unique();
  WindowSettings settings;
  settings.size = {120, 80};
  ASSERT_TRUE((*backend)->open_window(id, settings, "closed soon").has_value());
  const NativeHandle handle = (*backend)->native_handle(id);
  ASSERT_EQ(handle.kind, NativeHandle::Kind::X11);
  auto* program = static_cast<Display*>(handle.display);
  (*backend)->close_window(id);
  XSync(program, False);  // the window is gone on the server

  Display* second = XOpenDisplay(server.display().c_str());
  ASSERT_NE(second, nullptr);
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = static_cast<::Window>(handle.window);
  wake.xclient.message_type = XInternAtom(second, "WAKE_UP", False);
  wake.xclient.format = 8;
  XSendEvent(second, static_cast<::Window>(handle.window), False, NoEventMask, &wake);
  XSync(second, False);  // the error comes back here
  XCloseDisplay(second);

  // Still here, and the backend still works.
  const WindowId other = WindowId::unique();
  EXPECT_TRUE((*backend)->open_window(other, settings, "still working").has_value());
}

}  // namespace
}  // namespace vantor::ui
