// The controller channel and the stream that forwards it to the update: sending never blocks or
// fails, each sender's messages arrive in order and whole, the first message is the controller,
// and every forwarded message wakes the loop.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vantor/app/controller.h"
#include "vantor/app/message.h"
#include "vantor/app/subscription.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/runtime.h"
#include "vantor/ui/widget/space.h"

namespace vantor::app {
namespace {

using namespace std::chrono_literals;

Message cell(std::uint64_t row, std::uint64_t column) { return Message{Message::CopyCell{row, column}}; }

const Message::CopyCell* as_cell(const Message& m) { return std::get_if<Message::CopyCell>(&m.payload); }

TEST(Controller, AnAbsentOrPlaceholderControllerDropsWhatItIsSent) {
  Controller absent;
  EXPECT_FALSE(absent.is_present());
  EXPECT_TRUE(absent.is_closed());
  controller_send(absent, cell(1, 2));

  Controller placeholder = placeholder_controller();
  EXPECT_TRUE(placeholder.is_present());
  EXPECT_TRUE(placeholder.is_closed());
  controller_send(placeholder, cell(1, 2));
  Controller copy = placeholder;
  controller_send(copy, cell(3, 4));
  EXPECT_TRUE(copy.is_closed());
}

TEST(Controller, OneSendersMessagesArriveInOrderAndCopiesKeepTheChannelOpen) {
  auto [controller, receiver] = controller_channel();
  Controller copy = controller;
  for (std::uint64_t i = 0; i < 5; ++i) controller_send(controller, cell(0, i));
  controller = Controller();  // the first sender goes; the copy keeps the channel open
  controller_send(copy, cell(1, 0));
  for (std::uint64_t i = 0; i < 5; ++i) {
    auto m = receiver.try_recv();
    ASSERT_TRUE(m.has_value());
    ASSERT_NE(as_cell(*m), nullptr);
    EXPECT_EQ(as_cell(*m)->column, i);
  }
  auto last = receiver.try_recv();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(as_cell(*last)->row, 1u);
  EXPECT_FALSE(copy.is_closed());

  copy = Controller();  // no sender left: the receiver learns that nothing more can come
  EXPECT_FALSE(receiver.recv().has_value());
}

TEST(Controller, SendingNeverWaitsForTheReceiver) {
  auto [controller, receiver] = controller_channel();
  // Far more than any bounded buffer, with nobody reading.
  for (std::uint64_t i = 0; i < 100000; ++i) controller_send(controller, cell(0, i));
  std::uint64_t n = 0;
  while (auto m = receiver.try_recv()) {
    ASSERT_EQ(as_cell(*m)->column, n);
    ++n;
  }
  EXPECT_EQ(n, 100000u);
  receiver.close();
  controller_send(controller, cell(0, 0));  // the receiver is gone: dropped, no failure
  EXPECT_TRUE(controller.is_closed());
}

// The stream run by hand: the first message is the controller, and what is sent through it is
// forwarded into a bounded output, waiting while that is full.
TEST(ControllerStream, HandsOverTheControllerFirstThenForwardsEverythingThroughAFullBuffer) {
  auto [output, from_stream] = ui::channel<Message>(CONTROLLER_BUFFER);
  std::jthread stream([tx = std::move(output)](std::stop_token stop) mutable { controller_stream(std::move(tx), stop); });

  auto first = from_stream.recv();
  ASSERT_TRUE(first.has_value());
  auto* ready = std::get_if<Message::ControllerReady>(&first->payload);
  ASSERT_NE(ready, nullptr);
  Controller controller = ready->controller;
  first.reset();

  constexpr std::uint64_t COUNT = 3 * CONTROLLER_BUFFER + 7;
  for (std::uint64_t i = 0; i < COUNT; ++i) controller_send(controller, cell(0, i));
  // Let the stream fill its output and wait on it before anything is read.
  std::this_thread::sleep_for(20ms);
  for (std::uint64_t i = 0; i < COUNT; ++i) {
    auto m = from_stream.recv();
    ASSERT_TRUE(m.has_value());
    ASSERT_NE(as_cell(*m), nullptr);
    ASSERT_EQ(as_cell(*m)->column, i);
  }
  stream.request_stop();
}

TEST(ControllerStream, EndsOnceEverySenderIsGone) {
  auto [output, from_stream] = ui::channel<Message>(CONTROLLER_BUFFER);
  std::thread stream([tx = std::move(output)]() mutable { controller_stream(std::move(tx), {}); });
  {
    auto first = from_stream.recv();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(std::holds_alternative<Message::ControllerReady>(first->payload));
  }  // the only controller is dropped with the message
  stream.join();  // returns: nothing can arrive any more
  EXPECT_FALSE(from_stream.recv().has_value());
}

TEST(ControllerStream, AStopBeforeTheFirstMessageEndsTheStreamQuietly) {
  auto [output, from_stream] = ui::channel<Message>(CONTROLLER_BUFFER);
  std::stop_source stop;
  stop.request_stop();
  from_stream.close();
  controller_stream(std::move(output), stop.get_token());  // returns; no fatal error
  SUCCEED();
}

void run_stream_into_closed_output() {
  auto [output, from_stream] = ui::channel<Message>(CONTROLLER_BUFFER);
  from_stream.close();
  controller_stream(std::move(output), {});
}

TEST(ControllerStreamDeathTest, AClosedOutputBeforeTheFirstMessageIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(run_stream_into_closed_output(), "");
}

// A burst of 10,000 messages from 8 threads through the real runtime while its update is slow:
// everything arrives, each sender's messages in order, the controller first, and the loop wakes
// for them (it waits without a deadline).
TEST(ControllerStream, ABurstFromEightThreadsReachesASlowUpdateWholeAndInOrder) {
  constexpr std::uint64_t THREADS = 8;
  constexpr std::uint64_t PER_THREAD = 1250;
  ui::HeadlessBackend backend;
  std::vector<Message> received;
  std::vector<std::jthread> senders;
  std::atomic<bool> go{false};

  ui::Program<Message> program;
  program.boot = [] { return ui::Task<Message>::none(); };
  program.update = [&](Message m) {
    if (auto* ready = std::get_if<Message::ControllerReady>(&m.payload)) {
      for (std::uint64_t t = 0; t < THREADS; ++t)
        senders.emplace_back([&go, t, controller = ready->controller] {
          while (!go.load()) std::this_thread::yield();
          for (std::uint64_t i = 0; i < PER_THREAD; ++i) controller_send(controller, cell(t, i));
        });
      go.store(true);
      // The update is still running while the burst starts.
      std::this_thread::sleep_for(5ms);
    } else if (received.size() % 97 == 0) {
      std::this_thread::sleep_for(1ms);  // a deliberately slow receiver
    }
    received.push_back(std::move(m));
    return ui::Task<Message>::none();
  };
  program.view = [](ui::WindowId) { return ui::Element<Message>(); };
  program.subscription = subscription;

  ui::Runtime<Message> runtime(backend, std::move(program));
  ASSERT_TRUE(runtime.start().has_value());
  // Only the forwarded messages wake the loop; should some go missing, this ends the wait.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  std::jthread watchdog([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::this_thread::sleep_for(10ms);
      if (std::chrono::steady_clock::now() > deadline) backend.wake();
    }
  });
  while (received.size() < 1 + THREADS * PER_THREAD && std::chrono::steady_clock::now() < deadline)
    runtime.step(std::nullopt);
  watchdog.request_stop();
  senders.clear();

  ASSERT_EQ(received.size(), 1 + THREADS * PER_THREAD);
  EXPECT_TRUE(std::holds_alternative<Message::ControllerReady>(received[0].payload));
  std::array<std::uint64_t, THREADS> next{};
  for (std::size_t i = 1; i < received.size(); ++i) {
    auto* c = as_cell(received[i]);
    ASSERT_NE(c, nullptr) << i;
    ASSERT_LT(c->row, THREADS);
    ASSERT_EQ(c->column, next[c->row]) << "sender " << c->row;
    ++next[c->row];
  }
  for (auto n : next) EXPECT_EQ(n, PER_THREAD);
}

}  // namespace
}  // namespace vantor::app
