#pragma once
// The splash window's view: a text panel (the program's name, description and version, its
// maker, the web link, the disclaimers and the copyright line) beside the turning logo, whose
// end closes the splash.

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

// The splash window, the same whether or not it is still open.
ui::Element<Message> splash_window_view(const AppState& state);

}  // namespace vantor::app
