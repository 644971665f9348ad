#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal, the terminal closed) as
// requests to end the program.
//
// While a watch is set, none of them ends the process: the signal handler only writes a byte to
// a pipe, and a watcher thread that lives as long as the process reads it and calls the watch's
// callback there (never in the handler), whichever thread the signal landed on. The handlers
// stay for the rest of the process once the first watch has set them: after the watch is
// cleared a quit signal is dropped, so that one repeated while the process finishes its work
// (a second Ctrl+C) cannot cut that work short. A quit signal that is ignored when the first
// watch is set (started under `nohup`, or in the background by a script) stays ignored. POSIX
// only.

#include <functional>

#include "vantor/core/error.h"

namespace vantor::ui::detail {

// Sets the one watch: from now on each quit signal that is not ignored calls `on_request` on
// the watcher thread. Replaces a watch already set. Fails with Io when the pipe, the thread or
// a handler cannot be set up (the signals then keep their old handling).
Result<void> watch_quit_signals(std::function<void()> on_request);

// Clears the watch: once this returns `on_request` is not running and is not called again; the
// quit signals stay handled and do nothing until a new watch is set.
void clear_quit_signals_watch();

}  // namespace vantor::ui::detail
