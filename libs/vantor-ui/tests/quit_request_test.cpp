// The runtime and a request from the system to end the program (SIGTERM, SIGINT): the loop ends
// as an exit action ends it, after the events that came with the request have reached the
// program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace vantor::ui::test {
namespace {

TEST(QuitRequest, EndsTheLoopAfterTheEventsThatCameWithIt) {
  HeadlessBackend backend;
  WindowId window;
  std::vector<std::string> updates;
  Program<Msg> p;
  p.boot = [&] {
    WindowSettings s;
    s.size = {200, 100};
    auto [id, task] = window_action::open<Msg>(s);
    window = id;
    return std::move(task);
  };
  p.update = [&](Msg m) {
    updates.push_back(m.name);
    return Task<Msg>::none();
  };
  p.view = [](WindowId) { return E(space<Msg>(Length::fill(), Length::fill())); };
  p.subscription = [] {
    return Subscription<Msg>::listen_with([](const Event& e, Status, WindowId) -> std::optional<Msg> {
      if (auto* key = keyboard_event<keyboard::KeyPressed>(e)) return Msg{key->key.character};
      return std::nullopt;
    });
  };
  Runtime<Msg> runtime(backend, std::move(p));
  ASSERT_TRUE(runtime.start().has_value());
  runtime.run_until_idle();
  ASSERT_FALSE(runtime.exited());

  backend.push(window, key_press("a"));
  backend.request_quit();
  runtime.step(backend.now());
  EXPECT_TRUE(runtime.exited());
  EXPECT_EQ(updates, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace vantor::ui::test
