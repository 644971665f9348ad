#include "vantor/threads/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "blocking.h"
#include "vantor/threads/parallel.h"

namespace vantor::threads {
namespace {

using testing::Watchdog;

TEST(ThreadPool, ThreadCountFollowsTheProcessorCount) {
  struct Case {
    std::size_t processors;
    std::size_t threads;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{8, 4}, Case{9, 4}, Case{10, 5},
                       Case{11, 5}, Case{12, 6}, Case{16, 8}, Case{64, 32}, Case{65, 32}}) {
    EXPECT_EQ(thread_count_for(c.processors), c.threads) << c.processors << " processors";
  }
  EXPECT_EQ(pool_thread_count(), thread_count_for(std::thread::hardware_concurrency()));
}

TEST(ThreadPool, WorkerNames) {
  struct Case {
    std::uint64_t index;
    const char* full;
    const char* os;
  };
  for (const Case c :
       {Case{0, "vantor-thread[0]", "vantor-thread[0"},
        Case{5, "vantor-thread[5]", "vantor-thread[5"},
        Case{12, "vantor-thread[12]", "vantor-thread[1"},
        Case{18446744073709551615u, "vantor-thread[18446744073709551615]", "vantor-thread[1"}}) {
    EXPECT_EQ(worker_thread_name(c.index), c.full);
    EXPECT_EQ(os_thread_name(c.index), c.os);
  }
}

// The index and operating-system name of every worker, found by holding all of them at once.
std::map<std::size_t, std::string> worker_identities() {
  const std::size_t n = pool_thread_count();
  std::latch all_there(static_cast<std::ptrdiff_t>(n));
  std::mutex mutex;
  std::map<std::size_t, std::string> seen;
  std::latch done(static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    spawn([&] {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      {
        std::lock_guard lock(mutex);
        seen.emplace(current_worker_index().value_or(~std::size_t{0}), name);
      }
      all_there.arrive_and_wait();  // each job keeps its thread until all are placed
      done.count_down();
    });
  }
  done.wait();
  return seen;
}

TEST(ThreadPool, WorkersAreNamedByIndexAndASecondInitChangesNothing) {
  Watchdog dog("the pool's workers");
  init_thread_pool();
  const auto first = worker_identities();
  ASSERT_EQ(first.size(), pool_thread_count());
  std::size_t expected = 0;
  for (const auto& [index, name] : first) {
    EXPECT_EQ(index, expected++);
    EXPECT_EQ(name, os_thread_name(index));
  }
  init_thread_pool();
  EXPECT_EQ(worker_identities(), first);
  EXPECT_FALSE(current_worker_index().has_value());  // the test's own thread is no worker
}

TEST(ThreadPool, SpawnRunsADetachedJobOnAWorker) {
  Watchdog dog("a detached job");
  std::promise<std::optional<std::size_t>> ran_on;
  spawn([&] { ran_on.set_value(current_worker_index()); });
  const auto index = ran_on.get_future().get();
  ASSERT_TRUE(index.has_value());
  EXPECT_LT(*index, pool_thread_count());
}

TEST(ThreadPool, ScopeWaitsForEveryJobSpawnedInIt) {
  Watchdog dog("a scope");
  std::atomic<int> done{0};
  scope([&](Scope& s) {
    for (int i = 0; i < 64; ++i) {
      s.spawn([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        s.spawn([&] { done.fetch_add(1); });  // spawned from a job of the scope
        done.fetch_add(1);
      });
    }
  });
  EXPECT_EQ(done.load(), 128);
}

TEST(ThreadPool, JoinReturnsBothResults) {
  const auto [a, b] = join([] { return 6 * 7; }, [] { return std::string("both"); });
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, "both");
  // Nested fork-join, as recursive halving uses it.
  std::function<long(long, long)> sum = [&](long lo, long hi) -> long {
    if (hi - lo <= 8) {
      long s = 0;
      for (long i = lo; i < hi; ++i) s += i;
      return s;
    }
    const long mid = lo + (hi - lo) / 2;
    const auto [l, r] = join([&] { return sum(lo, mid); }, [&] { return sum(mid, hi); });
    return l + r;
  };
  EXPECT_EQ(sum(0, 100000), 4999950000L);
}

void spin(std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// While the workers run jobs that keep spawning loop tasks, a search started on the main thread
// runs to its end, and the main thread runs none of those tasks while it waits for its own loop.
// One worker stays free: it takes part of the search, so the main thread does wait at the end of
// its loops, which is when it could pick up foreign work.
TEST(ThreadPool, MainThreadRunsOnlyItsOwnLoopWhileThePoolIsBusy) {
  Watchdog dog("a search during a busy pool");
  init_thread_pool();
  const auto main_thread = std::this_thread::get_id();
  const std::size_t busy_jobs = pool_thread_count() - 1;
  std::atomic<bool> stop{false};
  std::atomic<int> foreign_tasks_on_main{0};
  std::atomic<std::size_t> busy_tasks{0};
  std::latch busy_started(static_cast<std::ptrdiff_t>(busy_jobs));
  std::latch busy_done(static_cast<std::ptrdiff_t>(busy_jobs));
  for (std::size_t j = 0; j < busy_jobs; ++j) {
    spawn([&] {
      busy_started.count_down();
      while (!stop) {
        parallel_for(16, 1, [&](std::size_t, std::size_t) {
          if (std::this_thread::get_id() == main_thread) foreign_tasks_on_main.fetch_add(1);
          busy_tasks.fetch_add(1);
          spin(std::chrono::microseconds(100));
        });
      }
      busy_done.count_down();
    });
  }
  busy_started.wait();
  std::size_t own_on_main = 0;
  std::size_t own_elsewhere = 0;
  for (int search = 0; search < 100; ++search) {
    std::atomic<std::size_t> on_main{0};
    const auto kept = parallel_filter(
        64,
        [&](std::size_t i) {
          if (std::this_thread::get_id() == main_thread) on_main.fetch_add(1);
          spin(std::chrono::microseconds(50));
          return i % 7 == 3;
        },
        1);
    ASSERT_EQ(kept.size(), 9u);
    for (std::size_t k = 0; k < kept.size(); ++k) ASSERT_EQ(kept[k], 7 * k + 3);
    own_on_main += on_main;
    own_elsewhere += 64 - on_main;
  }
  stop = true;
  busy_done.wait();
  EXPECT_GT(busy_tasks.load(), 0u);
  EXPECT_GT(own_on_main, 0u);    // the caller works on its own loop
  EXPECT_GT(own_elsewhere, 0u);  // and the free worker helps
  EXPECT_EQ(foreign_tasks_on_main.load(), 0);
}

}  // namespace
}  // namespace vantor::threads
