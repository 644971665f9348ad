#pragma once
// Multi-producer, single-consumer channels, bounded or unbounded.
//
// Senders are copyable (each copy is one more sender); the channel closes for the receiver when
// the last sender is gone and for senders when the receiver is gone. `send` on a full bounded
// channel waits; on a closed channel it fails. Messages of one sender arrive in the order sent.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace vantor::ui {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable_any readable;
  std::condition_variable_any writable;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> notify;  // called (unlocked) after each message
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) { attach(); }
  Sender(const Sender& o) : state_(o.state_) { attach(); }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() { detach(); }

  // Sends one message, waiting while a bounded channel is full (or until `stop` is requested).
  // False when the receiver is gone, the sender is empty or the wait was stopped.
  bool send(T value, std::stop_token stop = {}) {
    if (!state_) return false;
    std::function<void()> notify;
    {
      std::unique_lock lock(state_->mutex);
      auto& s = *state_;
      if (s.capacity > 0 &&
          !s.writable.wait(lock, stop, [&] { return !s.receiver_alive || s.queue.size() < s.capacity; }))
        return false;
      if (!s.receiver_alive) return false;
      s.queue.push_back(std::move(value));
      notify = s.notify;
    }
    state_->readable.notify_one();
    if (notify) notify();
    return true;
  }
  // Sends without waiting; false when full or closed.
  bool try_send(T value) {
    if (!state_) return false;
    std::function<void()> notify;
    {
      std::lock_guard lock(state_->mutex);
      auto& s = *state_;
      if (!s.receiver_alive || (s.capacity > 0 && s.queue.size() >= s.capacity)) return false;
      s.queue.push_back(std::move(value));
      notify = s.notify;
    }
    state_->readable.notify_one();
    if (notify) notify();
    return true;
  }
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->readable.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    state_ = std::move(o.state_);
    return *this;
  }
  ~Receiver() { close(); }

  // The next message, waiting for one; nothing once every sender is gone and the queue is
  // empty, or when `stop` is requested.
  std::optional<T> recv(std::stop_token stop = {}) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    auto& s = *state_;
    if (!s.readable.wait(lock, stop, [&] { return !s.queue.empty() || s.senders == 0; })) return std::nullopt;
    return pop(lock);
  }
  // The next message if one is queued.
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    return pop(lock);
  }
  // Called after every message that arrives (from the sending thread, without the lock held).
  void set_notify(std::function<void()> notify) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->notify = std::move(notify);
  }
  // Closes the channel for the senders; queued messages are dropped.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->queue.clear();
      state_->notify = nullptr;
    }
    state_->writable.notify_all();
    state_.reset();
  }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    auto& s = *state_;
    if (s.queue.empty()) return std::nullopt;
    T v = std::move(s.queue.front());
    s.queue.pop_front();
    lock.unlock();
    s.writable.notify_one();
    return v;
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel holding at most `capacity` queued messages (0: unbounded).
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity = 0) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vantor::ui
