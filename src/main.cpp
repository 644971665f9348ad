// The program's entry: this game's description of the application (texts, columns, the index
// files' filter, default settings, a new asset manager) handed to the framework, which owns the
// main thread until the main window closes.

#include <cstdlib>

#include <vantor/app/run.h>
#include <vantor/core/pending_writes.h>

#include "app_description.h"

int main() {
  vantor::app::run(duskreaver::describe_application());
  // The window is closed (or a quit signal asked the program to end), but a load or an export
  // may still run on the worker pool. The process ends here at once, as either asks, without
  // tearing down the process-wide state those jobs still use (the pool itself, the GPU device,
  // the folders computed once): running the static destructors under them can crash the exit.
  // Nothing is left to save; files being written are replaced only whole, so a cut export leaves
  // no half file under a final name; the temporaries of the writes still under way are removed
  // here, and no new one is made. A quit signal that comes meanwhile (a second Ctrl+C) is
  // dropped, so it cannot cut this short.
  vantor::end_pending_writes();
  std::_Exit(EXIT_SUCCESS);
}
