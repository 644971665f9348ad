#pragma once
// The application's view: the widget tree of each window, built afresh from the state after
// every batch of updates (main thread only; it changes nothing).

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/window.h"

namespace vantor::app {

// The main window's view, the splash window's (open or not), the pop-out preview window's body
// while that window exists, and an empty space of no size for any other id.
ui::Element<Message> view(const App& app, ui::WindowId id);

}  // namespace vantor::app
