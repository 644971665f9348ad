/*
 * Gives toolbar actions their button labels and wraps main-window and list messages in the nested
 * Message variants that the update loop receives.
 */
#include "vantor/app/message.h"

namespace vantor::app {

std::string_view toolbar_action_label(ToolbarAction action) noexcept {
  switch (action) {
    case ToolbarAction::LoadGame: return "Load Game";
    case ToolbarAction::LoadFile: return "Load File";
    case ToolbarAction::ExportSelected: return "Export Selected";
    case ToolbarAction::ExportAll: return "Export All";
    case ToolbarAction::Cancel: return "Cancel";
  }
  // An enum value outside the listed cases gets an empty label.
  return {};
}

Message main_window_message(MainWindowMessage message) {
  return Message{Message::MainWindow{std::move(message)}};
}

Message list_message(ListMessage message) {
  return main_window_message(
      MainWindowMessage{MainWindowMessage::Component{ComponentMessage{ComponentMessage::List{std::move(message)}}}});
}

}  // namespace vantor::app
