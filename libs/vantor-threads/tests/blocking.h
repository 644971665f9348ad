#pragma once
// Test helpers for code that may deadlock: a watchdog that ends the test program with a message
// instead of hanging, and a wait until another thread sleeps inside a lock.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace vantor::threads::testing {

// Aborts the program with `what` unless destroyed within `limit`.
class Watchdog {
 public:
  explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
      : thread_([this, what, limit] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s did not finish (deadlock?)\n", what);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

inline pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Whether thread `tid` of this process sits in a futex wait (where a blocked lock sleeps).
inline bool sleeps_in_futex(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (f >> number) && number == SYS_futex;
}

// Waits until thread `tid` sleeps in a futex wait.
inline void wait_until_sleeping(pid_t tid) {
  while (!sleeps_in_futex(tid)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace vantor::threads::testing
