#pragma once
// The controller: how background work answers the window.
//
// Loads, exports, preview loads and native dialogs hold a `Controller`, a sender into one
// unbounded multi-producer channel of `Message`. Sending never blocks and never fails: a message
// sent through an absent controller, or into a channel whose receiver is gone, is dropped without
// notice. Messages of one sender arrive in the order sent; messages of different senders in the
// order they entered the channel. Copying a controller adds a sender to the same channel; the
// channel stays open for its receiver while any sender exists.
//
// `controller_stream` (subscription.h) owns the receiving end and forwards every message to the
// update on the main thread.

#include <cstddef>

#include "vantor/ui/channel.h"

namespace vantor::app {

struct Message;

// Capacity of the bounded channel through which the controller stream hands messages to the
// toolkit (it waits there while the toolkit is behind; the unbounded channel absorbs bursts).
inline constexpr std::size_t CONTROLLER_BUFFER = 100;

class Controller {
 public:
  // An absent controller: everything sent through it is dropped.
  Controller() noexcept;
  explicit Controller(ui::Sender<Message> sender) noexcept;
  Controller(const Controller& other);
  Controller(Controller&& other) noexcept;
  Controller& operator=(const Controller& other);
  Controller& operator=(Controller&& other) noexcept;
  ~Controller();

  // Sends one message without waiting; dropped when the controller is absent or closed.
  void send(Message message) const;
  // Whether the controller holds a sender (the receiver may still be gone).
  bool is_present() const noexcept;
  // Whether nothing sent through it can arrive (absent, or its receiver is gone).
  bool is_closed() const;

 private:
  // Sending does not change the sender; the channel locks internally.
  mutable ui::Sender<Message> sender_;
  bool present_ = false;
};

// Sends one message through a controller; never blocks, never reports a failure.
void controller_send(const Controller& controller, Message message);

// A new unbounded controller channel: the controller and the receiver the stream reads.
std::pair<Controller, ui::Receiver<Message>> controller_channel();

// The placeholder the application state holds until the stream's real controller arrives: a
// sender whose receiver no longer exists, so everything sent through it is dropped.
Controller placeholder_controller();

}  // namespace vantor::app
