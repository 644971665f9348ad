// SIGTERM and SIGINT with the SDL backend under an Xvfb server the test starts: each is a quit
// request that wakes a wait on the main thread even when another thread takes the signal, the
// process is not ended by it, and the signal's earlier handling comes back when the backend goes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"

namespace vantor::ui {
namespace {

using namespace std::chrono_literals;

TEST(SdlQuitSignals, TermAndIntOnAnotherThreadWakeTheWaitAsAQuitRequest) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  // One client of the test's stays connected across the backends made one after the other.
  vantor::testing::XClient keep(server.display());
  ASSERT_TRUE(keep.connected());
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    struct sigaction before{};
    ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
    {
      auto backend = SdlBackend::create();
      ASSERT_TRUE(backend.has_value()) << backend.error().message();
      SdlBackend& sdl = **backend;
      // A window, as a program has one: SDL wakes a waiting loop through it.
      WindowSettings hidden;
      hidden.size = {100, 100};
      hidden.visible = false;
      ASSERT_TRUE(sdl.open_window(WindowId::unique(), hidden, "quit").has_value());
      (void)sdl.wait(sdl.now());
      ASSERT_FALSE(sdl.quit_requested());

      // The signal is handled on the thread that raises it, never on the waiting one.
      std::thread other([signal] { ::pthread_kill(::pthread_self(), signal); });
      const Instant until = sdl.now() + 60s;
      while (!sdl.quit_requested() && sdl.now() < until) (void)sdl.wait(until);
      other.join();
      EXPECT_TRUE(sdl.quit_requested());
      // Woken by the request itself: a request seen only when the wait ends on its own would
      // leave a program that waits without a deadline (at rest) waiting for good.
      EXPECT_TRUE(sdl.now() < until) << "the request was seen only when the wait ran out";
    }
    struct sigaction after{};
    ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

}  // namespace
}  // namespace vantor::ui
