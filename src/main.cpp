// The program's entry: this game's description of the application (texts, columns, the index
// files' filter, default settings, a new asset manager) handed to the framework, which owns the
// main thread until the main window closes.

#include <vantor/app/run.h>

#include "app_description.h"

int main() {
  vantor::app::run(duskreaver::describe_application());
  return 0;
}
