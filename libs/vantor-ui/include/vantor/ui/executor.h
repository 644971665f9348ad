#pragma once
// A small thread pool that runs the toolkit's deferred tasks.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantor::ui {

class Executor {
 public:
  // Starts `threads` worker threads (at least one).
  explicit Executor(std::size_t threads = 2);
  // Runs the jobs already queued to their end, then joins the workers.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues a job; it runs on one of the workers.
  void spawn(std::function<void()> job);
  std::size_t thread_count() const { return threads_.size(); }

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vantor::ui
