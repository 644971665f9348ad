#pragma once
// The splash window's update: it closes itself when the logo's animation ends and shows the
// main window; closing it while it is shown ends the program.

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/task.h"

namespace vantor::app {

// Applies one splash-window message.
ui::Task<Message> splash_window_update(SplashWindow& splash, const AppState& state, SplashMessage message);

}  // namespace vantor::app
