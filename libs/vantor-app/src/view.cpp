/*
 * Picks the element tree for a window by matching its id against the main, splash and optional
 * preview windows, in that order.
 */
#include "vantor/app/view.h"

#include "vantor/app/windows/main_window_view.h"
#include "vantor/app/windows/splash_window_view.h"
#include "vantor/ui/widget/space.h"

namespace vantor::app {

ui::Element<Message> view(const App& app, ui::WindowId id) {
  if (id == app.main_window.id) return main_window_view(app.main_window, app.state);
  if (id == app.splash.id) return splash_window_view(app.state);
  if (app.preview_window && id == app.preview_window->id)
    return main_content_view(app.preview_window->component, app.state);
  // Any id matching none of them gets an empty space that takes no room.
  return ui::Element<Message>(ui::space<Message>(ui::Length::shrink(), ui::Length::shrink()));
}

}  // namespace vantor::app
