// SIGTERM, SIGINT and SIGHUP with the SDL backend under an Xvfb server the test starts: each is a
// quit request that wakes a wait on the main thread even when another thread takes the signal,
// the process is not ended by it, and neither is it by the same signal once the backend has gone
// (the process is then ending).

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

TEST(SdlQuitSignals, QuitSignalsOnAnotherThreadWakeTheWaitAsAQuitRequest) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  // One client of the test's stays connected across the backends made one after the other.
  vantor::testing::XClient keep(server.display());
  ASSERT_TRUE(keep.connected());
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::sigabbrev_np(signal));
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
    // Handled on this thread before `raise` returns: this process would end here.
    ASSERT_EQ(::raise(signal), 0);
  }
}

}  // namespace
}  // namespace vantor::ui
