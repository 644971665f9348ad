#include "vantor/threads/thread_pool.h"

#include <fmt/format.h>
#include <pthread.h>
#include <tbb/global_control.h>
#include <tbb/task_scheduler_observer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vantor::threads {

namespace {

// Linux keeps 15 bytes of a thread's name (16 with the terminating NUL).
constexpr std::size_t OS_THREAD_NAME_LIMIT = 15;

// How long start-up waits for the workers to come up before it goes on without them.
constexpr auto WORKER_START_TIMEOUT = std::chrono::seconds(10);

thread_local std::optional<std::size_t> this_worker_index;

// Names every worker thread the first time it enters the pool's arena, in order of arrival.
class WorkerNamer final : public tbb::task_scheduler_observer {
 public:
  explicit WorkerNamer(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {
    observe(true);
  }
  // The observer lives as long as the process; it is never destroyed.
  ~WorkerNamer() override = default;

  void on_scheduler_entry(bool is_worker) override {
    if (!is_worker || this_worker_index) return;
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    this_worker_index = index;
    pthread_setname_np(pthread_self(), os_thread_name(index).c_str());
  }

 private:
  std::atomic<std::size_t> next_{0};
};

struct Pool {
  tbb::global_control* limit = nullptr;
  tbb::task_arena* arena = nullptr;
  WorkerNamer* namer = nullptr;
};

// Holds `count` enqueued tasks until each of them sits on a worker thread of its own, so that
// every worker has started and entered the arena.
struct StartBarrier {
  std::mutex mutex;
  std::condition_variable arrived_cv;
  std::size_t arrived = 0;
  std::size_t count = 0;
  std::chrono::steady_clock::time_point deadline;
};

void wait_for_workers(tbb::task_arena& arena, std::size_t count) {
  auto barrier = std::make_shared<StartBarrier>();
  barrier->count = count;
  barrier->deadline = std::chrono::steady_clock::now() + WORKER_START_TIMEOUT;
  for (std::size_t i = 0; i < count; ++i) {
    arena.enqueue([barrier] {
      std::unique_lock lock(barrier->mutex);
      ++barrier->arrived;
      barrier->arrived_cv.notify_all();
      barrier->arrived_cv.wait_until(lock, barrier->deadline,
                                     [&] { return barrier->arrived >= barrier->count; });
    });
  }
  std::unique_lock lock(barrier->mutex);
  barrier->arrived_cv.wait_until(lock, barrier->deadline,
                                 [&] { return barrier->arrived >= barrier->count; });
}

Pool build_pool() {
  const std::size_t workers = pool_thread_count();
  Pool pool;
  // Room for the workers plus one thread from outside (the main thread) that joins for a call.
  const auto slots = static_cast<int>(workers + 1);
  // Never destroyed: the pool lives until the process ends.
  pool.limit = new tbb::global_control(tbb::global_control::max_allowed_parallelism,
                                       static_cast<std::size_t>(slots));
  pool.arena = new tbb::task_arena(slots, 1);
  pool.arena->initialize();
  pool.namer = new WorkerNamer(*pool.arena);
  wait_for_workers(*pool.arena, workers);
  return pool;
}

Pool& the_pool() {
  static Pool pool = build_pool();
  return pool;
}

}  // namespace

std::size_t processor_count() noexcept { return std::thread::hardware_concurrency(); }

std::size_t pool_thread_count() noexcept { return thread_count_for(processor_count()); }

std::string worker_thread_name(std::uint64_t index) {
  return fmt::format("vantor-thread[{}]", index);
}

std::string os_thread_name(std::uint64_t index) {
  std::string name = worker_thread_name(index);
  if (name.size() > OS_THREAD_NAME_LIMIT) name.resize(OS_THREAD_NAME_LIMIT);
  return name;
}

void init_thread_pool() { (void)the_pool(); }

std::optional<std::size_t> current_worker_index() noexcept { return this_worker_index; }

namespace detail {

tbb::task_arena& pool_arena() { return *the_pool().arena; }

}  // namespace detail

void spawn(std::function<void()> job) { detail::pool_arena().enqueue(std::move(job)); }

}  // namespace vantor::threads
