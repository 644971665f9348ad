// Fatal errors end the program without a word: an uncaught exception on another thread, once
// the handler is installed, aborts with nothing on the error output (where the runtime's own
// handler names the exception).

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "vantor/app/fatal_error.h"

namespace vantor::app {
namespace {

void throw_on_a_thread() {
  std::thread([] { throw std::runtime_error("lost texture"); }).join();
}

TEST(FatalErrorDeathTest, UncaughtExceptionsEndTheProgramSilently) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without the handler the runtime reports the exception.
  EXPECT_EXIT(throw_on_a_thread(), ::testing::KilledBySignal(SIGABRT), "lost texture");
  EXPECT_EXIT(
      {
        install_fatal_error_handler();
        install_fatal_error_handler();
        throw_on_a_thread();
      },
      ::testing::KilledBySignal(SIGABRT), "^$");
  EXPECT_EXIT(fatal_error("Failed to initialize controller!"), ::testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
}  // namespace vantor::app
