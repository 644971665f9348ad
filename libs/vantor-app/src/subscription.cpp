#include "vantor/app/subscription.h"

#include <string>
#include <utility>

#include "vantor/app/controller.h"
#include "vantor/app/fatal_error.h"

namespace vantor::app {

ui::Subscription<Message> subscription() {
  return ui::Subscription<Message>::batch({ui::Subscription<Message>::listen_with(event_filter),
                                           controller_subscription()});
}

std::optional<Message> event_filter(const ui::Event& event, ui::Status status, ui::WindowId window) {
  // A change of the modifier keys always passes, so the state's modifiers stay true to the keys
  // held even while a focused text input consumes the typing.
  if (status == ui::Status::Captured && !ui::keyboard_event<ui::keyboard::ModifiersChanged>(event))
    return std::nullopt;
  bool passes = std::holds_alternative<ui::keyboard::Event>(event) || ui::window_event<ui::window::Opened>(event) ||
                ui::window_event<ui::window::Closed>(event) || ui::window_event<ui::window::FileDropped>(event);
  if (!passes) return std::nullopt;
  std::optional<Message> message(std::in_place, Message{Message::Event{{}, window}});
  std::get<Message::Event>(message->payload).event = event;
  return message;
}

ui::Subscription<Message> controller_subscription() {
  return ui::Subscription<Message>::run(std::string(CONTROLLER_STREAM_ID), CONTROLLER_BUFFER, controller_stream);
}

void controller_stream(ui::Sender<Message> output, std::stop_token stop) {
  auto [controller, receiver] = controller_channel();
  if (!output.send(Message{Message::ControllerReady{std::move(controller)}}, stop)) {
    // The toolkit ending the stream (shutdown) is orderly; a closed output otherwise is not.
    if (stop.stop_requested()) return;
    fatal_error("Failed to initialize controller!");
  }
  // The stream keeps no sender of its own: once the application state and every job have
  // dropped theirs, nothing can arrive and the stream ends.
  while (auto message = receiver.recv(stop)) {
    // A failed forward (the toolkit closed the output) drops this one message only.
    (void)output.send(std::move(*message), stop);
  }
}

}  // namespace vantor::app
