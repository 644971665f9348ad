/*
 * Opens and runs the pop-out preview window. open_preview_window_only creates a fresh PreviewState
 * and window and closes any earlier pop-out; open_preview_window adds a PreviewSelected message
 * after that. preview_window_update forwards component messages to the preview component and
 * reports the window's opening and closing.
 */
#include "vantor/app/windows/preview_window.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "vantor/app/components/preview.h"
#include "vantor/app/windows/main_window.h"

namespace vantor::app {

ui::WindowSettings preview_window_settings() {
  ui::WindowSettings settings = main_window_settings();
  // Same size and placement as the main window, but shown at once rather than after a splash.
  settings.visible = true;
  return settings;
}

ui::Task<Message> open_preview_window_only(App& app) {
  std::optional<PreviewState> preview = new_preview_state();
  // Without a preview state no window opens, and any earlier pop-out stays as it is.
  if (!preview) return {};
  auto [id, open] = ui::window_action::open<Message>(preview_window_settings());
  // A pop-out window still open is closed with its state, never left on screen without one.
  ui::Task<Message> close_old;
  if (app.preview_window) close_old = ui::window_action::close<Message>(app.preview_window->id);
  app.preview_window.reset();
  app.preview_window.emplace(id, std::move(*preview));
  // The close of the old window and the open of the new one are batched; the state already holds
  // the new id.
  return ui::Task<Message>::batch_of(std::move(close_old), std::move(open));
}

ui::Task<Message> open_preview_window(App& app) {
  ui::Task<Message> open = open_preview_window_only(app);
  // An empty task means no window was opened, so no preview is requested.
  if (open.empty()) return {};
  return ui::Task<Message>::batch_of(std::move(open), ui::Task<Message>::done(Message{Message::PreviewSelected{}}));
}

ui::Task<Message> preview_window_update(PreviewWindow& window, AppState& state, PreviewWindowMessage message) {
  using Task = ui::Task<Message>;
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, PreviewWindowMessage::Component>) {
          return preview_component_update(window.component, state, std::move(m.message));
        } else {
          static_assert(std::is_same_v<T, PreviewWindowMessage::Event>);
          if (ui::window_event<ui::window::Opened>(m.event)) return Task::done(Message{Message::WindowOpened{window.id}});
          // Closing this window reports PreviewWindowClosed instead of ending the application.
          if (ui::window_event<ui::window::Closed>(m.event)) return Task::done(Message{Message::PreviewWindowClosed{}});
          return {};
        }
      },
      message.payload);
}

}  // namespace vantor::app
