/*
 * Wraps the sending end of a Message channel so that UI code can post messages back to the update
 * loop. A flag tells a controller built from a sender apart from a default-constructed one.
 * controller_channel makes a connected controller and receiver. placeholder_controller makes one
 * whose receiver is already closed.
 */
#include "vantor/app/controller.h"

#include <utility>

#include "vantor/app/message.h"

namespace vantor::app {

Controller::Controller() noexcept = default;
Controller::Controller(ui::Sender<Message> sender) noexcept : sender_(std::move(sender)), present_(true) {}
Controller::Controller(const Controller& other) = default;
// Moving hands the flag over and clears it in the source, so a moved-from controller reports
// is_present false; copies keep the flag as it is.
Controller::Controller(Controller&& other) noexcept
    : sender_(std::move(other.sender_)), present_(std::exchange(other.present_, false)) {}
Controller& Controller::operator=(const Controller& other) = default;
Controller& Controller::operator=(Controller&& other) noexcept {
  sender_ = std::move(other.sender_);
  present_ = std::exchange(other.present_, false);
  return *this;
}
Controller::~Controller() = default;

void Controller::send(Message message) const {
  // An unbounded channel never waits; a closed or absent one drops the message.
  (void)sender_.send(std::move(message));
}

bool Controller::is_present() const noexcept { return present_; }

bool Controller::is_closed() const { return sender_.is_closed(); }

void controller_send(const Controller& controller, Message message) { controller.send(std::move(message)); }

std::pair<Controller, ui::Receiver<Message>> controller_channel() {
  auto [tx, rx] = ui::channel<Message>();
  return {Controller(std::move(tx)), std::move(rx)};
}

Controller placeholder_controller() {
  auto [controller, receiver] = controller_channel();
  receiver.close();
  return std::move(controller);
}

}  // namespace vantor::app
