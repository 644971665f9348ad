#pragma once
// X errors the program meets through no fault of its own, kept from ending it.
//
// Xlib's default error handler ends the process. SDL wakes a waiting event loop from another
// thread by sending an event to one of the program's windows over a connection of its own; when
// the loop destroys that window in the same moment, the server answers BadWindow, which Xlib
// reports when that connection is next read, at the latest when SDL closes it at exit: a program
// closed normally then ended with status 1. A clipboard answer to a requesting window that has
// gone meets the same error. Nothing is lost by dropping it: the event had no one to reach.

namespace vantor::ui::detail {

// Puts the filter in front of the process's X error handler: BadWindow for a SendEvent request
// is dropped, every other error goes on to the handler found here. Called before SDL opens its
// displays: SDL keeps the handler it finds, hands errors on to it, and puts it back before
// closing its connections. Does nothing without X11.
void install_x11_error_filter();

// Puts back the handler that `install_x11_error_filter` found.
void remove_x11_error_filter();

}  // namespace vantor::ui::detail
