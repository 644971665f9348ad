#pragma once
// X errors under SDL that must not end the program (see sdl_x11_errors.cpp).

namespace vantor::ui::detail {

// When SDL drives an X11 display, lets a BadWindow answer to an event sent to a window fail
// quietly; every other X error goes on to SDL's handler as before. Called after SDL_Init.
void tolerate_events_sent_to_gone_windows();

}  // namespace vantor::ui::detail
