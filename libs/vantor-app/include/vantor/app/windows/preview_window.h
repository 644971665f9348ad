#pragma once
// The pop-out preview window: opening it, and its update (the shared preview component, its
// icon when it opens, dropping its state when it closes).

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/task.h"
#include "vantor/ui/window.h"

namespace vantor::app {

// The settings of the pop-out preview window: the main window's, shown when opened.
ui::WindowSettings preview_window_settings();

// Opens a new pop-out window with a fresh preview (a window already open is dropped) and
// returns its open action. No window opens when no preview renderer can be made.
ui::Task<Message> open_preview_window_only(App& app);

// `open_preview_window_only`, then the preview of the first selected row.
ui::Task<Message> open_preview_window(App& app);

// Applies one pop-out-window message to the open window.
ui::Task<Message> preview_window_update(PreviewWindow& window, AppState& state, PreviewWindowMessage message);

}  // namespace vantor::app
