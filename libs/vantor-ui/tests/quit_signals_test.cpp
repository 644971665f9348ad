// The watch over the quit signals (SIGTERM, SIGINT, SIGHUP), each case in a process of its own
// (the handlers are set once per process): each signal is a request and ends nothing; one the
// process was started ignoring stays ignored; after the watch is cleared, as the backend clears
// it when it goes, a signal repeated while the process ends its work ends nothing either.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "quit_signals.h"

namespace vantor::ui::detail {
namespace {

using namespace std::chrono_literals;

struct Signal {
  int number;
  const char* name;
};
constexpr Signal QUIT_SIGNALS[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// The requests the watch has passed on, for the test to wait for.
class Requests {
 public:
  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      arrived_.notify_all();
    };
  }
  // Waits for a request; false only when a hang would be the reason.
  bool wait_for_one() {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 60s, [&] { return count_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  int count_ = 0;
};

// Ends the child of a death test: status 0, or status 1 after saying why on standard error.
[[noreturn]] void end_child(const char* failure) {
  if (failure) std::fputs(failure, stderr);
  std::_Exit(failure ? 1 : 0);
}

bool ignored(int signal) {
  struct sigaction now{};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

TEST(QuitSignalsDeathTest, EachSignalIsARequestThatEndsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Signal& signal : QUIT_SIGNALS) {
    SCOPED_TRACE(signal.name);
    EXPECT_EXIT(
        {
          Requests requests;
          if (!watch_quit_signals(requests.callback())) end_child("no watch");
          ::raise(signal.number);
          end_child(requests.wait_for_one() ? nullptr : "no request");
        },
        ::testing::ExitedWithCode(0), "^$");
  }
}

// Started under `nohup` or in the background by a script: the signal stays ignored (a child the
// process starts inherits that too), while the other quit signals are requests.
TEST(QuitSignalsDeathTest, ASignalIgnoredAtStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Signal& signal : QUIT_SIGNALS) {
    SCOPED_TRACE(signal.name);
    EXPECT_EXIT(
        {
          ::signal(signal.number, SIG_IGN);
          Requests requests;
          if (!watch_quit_signals(requests.callback())) end_child("no watch");
          if (!ignored(signal.number)) end_child("no longer ignored");
          ::raise(signal.number);
          const int other = signal.number == SIGTERM ? SIGINT : SIGTERM;
          if (ignored(other)) end_child("another quit signal ignored");
          ::raise(other);
          end_child(requests.wait_for_one() ? nullptr : "no request");
        },
        ::testing::ExitedWithCode(0), "^$");
  }
}

// The backend clears the watch when it goes; the process then still removes what it was
// writing before it ends, which a second Ctrl+C or a repeated SIGTERM must not cut short.
TEST(QuitSignalsDeathTest, ASignalAfterTheWatchIsClearedEndsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Signal& signal : QUIT_SIGNALS) {
    SCOPED_TRACE(signal.name);
    EXPECT_EXIT(
        {
          Requests requests;
          if (!watch_quit_signals(requests.callback())) end_child("no watch");
          ::raise(signal.number);
          if (!requests.wait_for_one()) end_child("no request");
          clear_quit_signals_watch();
          for (const Signal& repeated : QUIT_SIGNALS) ::raise(repeated.number);
          ::raise(signal.number);
          end_child(nullptr);
        },
        ::testing::ExitedWithCode(0), "^$");
  }
}

}  // namespace
}  // namespace vantor::ui::detail
