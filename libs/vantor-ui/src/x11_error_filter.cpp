#include "x11_error_filter.h"

#include <SDL_config.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#endif

namespace vantor::ui::detail {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The handler found when the filter went in; Xlib calls the filter on any thread.
std::atomic<XErrorHandler> handler_before{nullptr};

int filter_x11_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  XErrorHandler before = handler_before.load();
  return before ? before(display, error) : 0;
}

}  // namespace

void install_x11_error_filter() {
  XErrorHandler found = XSetErrorHandler(filter_x11_error);
  // Installed twice: the handler before the first one stays the one errors go on to.
  if (found != filter_x11_error) handler_before.store(found);
}

void remove_x11_error_filter() {
  XErrorHandler before = handler_before.exchange(nullptr);
  XSetErrorHandler(before);
}

#else

void install_x11_error_filter() {}
void remove_x11_error_filter() {}

#endif

}  // namespace vantor::ui::detail
