#pragma once
// The application's subscription: the two streams that feed the update besides the widgets.
//
// 1. An event listener over every window: `event_filter` passes the keyboard events and the
//    window events Opened, Closed and FileDropped that no widget captured, with their window id.
// 2. The controller stream: it creates the unbounded controller channel, hands its first sender
//    to the update (`Message::ControllerReady`), then forwards every message that background work
//    sends into the toolkit's bounded channel of `CONTROLLER_BUFFER` messages, waiting while that
//    is full and dropping nothing. The toolkit wakes its loop for every forwarded message.
//
// The subscription is the same on every call, so the toolkit keeps both running for the
// program's life.

#include <optional>
#include <stop_token>

#include "vantor/app/message.h"
#include "vantor/ui/subscription.h"

namespace vantor::app {

// The toolkit id of the controller stream.
inline constexpr std::string_view CONTROLLER_STREAM_ID = "vantor-app-controller";

// The event listener and the controller stream, as one batch.
ui::Subscription<Message> subscription();

// The message for an event of window `window`, or none: keyboard events and the window events
// Opened, Closed and FileDropped pass unless a widget captured them (a change of the modifier
// keys passes even then); mouse, touch and other window events never pass.
std::optional<Message> event_filter(const ui::Event& event, ui::Status status, ui::WindowId window);

// The controller stream with an output channel of `CONTROLLER_BUFFER` messages.
ui::Subscription<Message> controller_subscription();

// Runs the controller stream into `output` until `stop` is requested or nothing can arrive any
// more. Ends the program (a fatal error) when `output` is closed before the first message while
// no stop was requested.
void controller_stream(ui::Sender<Message> output, std::stop_token stop);

}  // namespace vantor::app
