// An event the program sends to a window that no longer exists fails with BadWindow. SDL sends
// such events where the window may go at any moment: it wakes a waiting event loop from another
// thread by sending an event to one of the program's windows over a connection of its own, and
// the loop may have woken for something else and closed that window meanwhile; it answers
// clipboard requests to the requesting program's window, which may have gone. Behind SDL's own
// handler, Xlib's default one ends the process on any error. The event had nowhere to go and
// nothing waits for it: that one error is let through; every other error goes to SDL's handler.

#include "sdl_x11_errors.h"

#include <SDL.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace vantor::ui::detail {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

XErrorHandler sdl_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return sdl_handler ? sdl_handler(display, error) : 0;
}

}  // namespace

void tolerate_events_sent_to_gone_windows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  XErrorHandler before = XSetErrorHandler(on_x_error);
  if (before != on_x_error) sdl_handler = before;
}

#else

void tolerate_events_sent_to_gone_windows() {}

#endif

}  // namespace vantor::ui::detail
