/*
 * Drives the splash window: it reports its opening, hands over to the main window when it
 * finishes, and opens the website on request.
 */
#include "vantor/app/windows/splash_window.h"

#include <type_traits>
#include <variant>

#include "vantor/platform/shell.h"

namespace vantor::app {

ui::Task<Message> splash_window_update(SplashWindow& splash, const AppState& state, SplashMessage message) {
  using Task = ui::Task<Message>;
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, SplashMessage::Event>) {
          if (ui::window_event<ui::window::Opened>(m.event)) return Task::done(Message{Message::WindowOpened{splash.id}});
          // Closing the splash while it is still open ends the application; the close it issues
          // itself comes after open is cleared, so that close does not.
          if (ui::window_event<ui::window::Closed>(m.event) && splash.open) return ui::exit<Message>();
        } else if constexpr (std::is_same_v<T, SplashMessage::Finished>) {
          if (!splash.open) return {};
          // Clearing open first also makes a repeated Finished do nothing.
          splash.open = false;
          return Task::batch_of(ui::window_action::close<Message>(splash.id),
                                Task::done(main_window_message(MainWindowMessage{MainWindowMessage::SplashFinished{}})));
        } else {
          static_assert(std::is_same_v<T, SplashMessage::OpenWebsite>);
          (void)platform::shell_open_link(state.website);
        }
        return {};
      },
      message.payload);
}

}  // namespace vantor::app
