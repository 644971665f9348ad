#pragma once
// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C in a terminal) as requests to end the program.
//
// While a watch is set, neither signal ends the process: the signal handler only writes a byte
// to a pipe, and a watcher thread that lives as long as the process reads it and calls the
// watch's callback there (never in the handler), whichever thread the signal landed on. The
// handlers in place before the first watch come back when the watch is cleared. POSIX only.

#include <functional>

#include "vantor/core/error.h"

namespace vantor::ui::detail {

// Sets the one watch: from now on each SIGTERM or SIGINT calls `on_request` on the watcher
// thread. Replaces a watch already set. Fails with Io when the pipe, the thread or a handler
// cannot be set up (the signals then keep their old handling).
Result<void> watch_quit_signals(std::function<void()> on_request);

// Clears the watch: once this returns `on_request` is not running and is not called again, and
// both signals have the handling they had before the watch.
void clear_quit_signals_watch();

}  // namespace vantor::ui::detail
