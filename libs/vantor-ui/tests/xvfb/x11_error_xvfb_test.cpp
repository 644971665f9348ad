// X errors with the SDL backend under an Xvfb server the test starts: while the backend lives, a
// SendEvent to a window that is gone (what SDL's wake-up of a waiting loop meets when the loop
// has just destroyed that window) ends nothing, while every other error still reaches the handler
// that was there before; once the backend has gone, that handler is back.

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#undef None
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <cstdlib>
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
  vantor::testing::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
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

}  // namespace
}  // namespace vantor::ui
