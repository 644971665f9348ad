/*
 * Builds the per-window state objects, giving each a fresh unique widget id for its scroll areas
 * and search input. The main window's component starts with an empty first slot and a new list,
 * the pop-out preview window's with the preview and no list.
 */
#include "vantor/app/app_state.h"

#include <utility>

namespace vantor::app {

viewport::RenderResult<PreviewState> PreviewState::create() {
  auto controller = viewport::PreviewController::create();
  // A failure to create the viewport controller is passed through unchanged as the error.
  if (!controller) return std::unexpected(std::move(controller.error()));
  return PreviewState(std::move(*controller));
}

PreviewState::PreviewState(viewport::PreviewController c)
    : controller(std::move(c)), scroll_id(ui::WidgetId::unique()) {}

ListState ListState::create() {
  ListState list;
  list.header_scroll_id = ui::WidgetId::unique();
  list.body_scroll_id = ui::WidgetId::unique();
  return list;
}

MainWindow::MainWindow(ui::WindowId window)
    : component{std::nullopt, ListState::create()}, search_input_id(ui::WidgetId::unique()), id(window) {}

PreviewWindow::PreviewWindow(ui::WindowId window, PreviewState preview)
    : component{std::move(preview), std::nullopt}, id(window) {}

App::App(AppState s, ui::WindowId main_window_id, ui::WindowId splash_window_id)
    : main_window(main_window_id), splash{splash_window_id, true}, state(std::move(s)) {}

}  // namespace vantor::app
