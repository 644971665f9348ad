#pragma once
// Subscriptions: event listeners and long-running streams.
//
// The runtime asks the program for its subscription after every batch. Listeners see every event
// of every window with its capture status and window id. A stream runs on a thread of its own
// while a stream with the same id is returned; it hands messages to the runtime through a
// bounded channel (it waits while that channel is full) and must return once its output is
// closed or `stop` is requested.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "vantor/ui/channel.h"
#include "vantor/ui/event.h"
#include "vantor/ui/window.h"

namespace vantor::ui {

template <class M>
struct Subscription {
  using Listener = std::function<std::optional<M>(const Event&, Status, WindowId)>;
  struct Stream {
    std::string id;
    std::size_t capacity = 100;
    std::function<void(Sender<M> output, std::stop_token stop)> run;
  };

  std::vector<Listener> listeners;
  std::vector<Stream> streams;

  static Subscription none() { return {}; }
  // Every event of every window with its status and window id.
  static Subscription listen_with(Listener listener) {
    Subscription s;
    s.listeners.push_back(std::move(listener));
    return s;
  }
  // A stream identified by `id`, with an output channel of `capacity` messages.
  static Subscription run(std::string id, std::size_t capacity,
                          std::function<void(Sender<M>, std::stop_token)> body) {
    Subscription s;
    s.streams.push_back({std::move(id), capacity, std::move(body)});
    return s;
  }
  static Subscription batch(std::vector<Subscription> subs) {
    Subscription s;
    for (auto& sub : subs) {
      for (auto& l : sub.listeners) s.listeners.push_back(std::move(l));
      for (auto& st : sub.streams) s.streams.push_back(std::move(st));
    }
    return s;
  }
};

}  // namespace vantor::ui
