#include "vantor/threads/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "blocking.h"
#include "vantor/threads/parallel.h"
#include "vantor/threads/thread_pool.h"

namespace vantor::threads {
namespace {

using testing::this_thread_id;
using testing::wait_until_sleeping;
using testing::Watchdog;

// A writer on a thread of its own that queues for the lock and sleeps there.
class QueuedWriter {
 public:
  explicit QueuedWriter(RwLock<int>& lock, int value)
      : thread_([this, &lock, value] {
          tid_ = this_thread_id();
          auto guard = lock.write();
          *guard = value;
          wrote_ = true;
        }) {
    while (tid_ == 0) std::this_thread::yield();
    wait_until_sleeping(tid_);
  }
  ~QueuedWriter() { thread_.join(); }
  bool wrote() const { return wrote_; }

 private:
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> wrote_{false};
  std::thread thread_;
};

TEST(RwLock, NestedReadOnTheSameThreadPassesAQueuedWriter) {
  Watchdog dog("a nested read on the reading thread");
  RwLock<int> lock(1);
  std::optional<ReadGuard<int>> outer(lock.read());
  {
    QueuedWriter writer(lock, 2);
    {
      const auto nested = lock.read();  // must not queue behind the writer
      EXPECT_EQ(*nested, 1);
    }
    EXPECT_FALSE(writer.wrote());
    outer.reset();  // the writer goes ahead now
  }
  EXPECT_EQ(*lock.read(), 2);
}

TEST(RwLock, NestedReadOnAPoolThreadPassesAQueuedWriter) {
  init_thread_pool();
  Watchdog dog("a nested read on a pool thread");
  RwLock<int> lock(1);
  std::optional<ReadGuard<int>> outer(lock.read());
  {
    QueuedWriter writer(lock, 2);
    // A detached job on a pool thread that the reading thread waits for.
    std::promise<std::pair<int, bool>> seen;
    spawn([&] {
      const auto nested = lock.read();
      seen.set_value({*nested, current_worker_index().has_value()});
    });
    const auto [value, on_worker] = seen.get_future().get();
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(on_worker);
    // A parallel loop whose every item takes the read lock, as the readers of the asset map do.
    const auto values = parallel_map(
        4096, [&](std::size_t i) { return *lock.read() + static_cast<int>(i); }, 16);
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], 1 + static_cast<int>(i));
    EXPECT_FALSE(writer.wrote());
    outer.reset();
  }
  EXPECT_EQ(*lock.read(), 2);
}

TEST(RwLock, WriterWaitsForReadersAndExcludesThem) {
  Watchdog dog("a writer after readers");
  RwLock<std::vector<int>> lock;
  std::atomic<bool> stop{false};
  std::atomic<bool> torn{false};
  // Readers check that they never see a vector in the middle of a write (sizes stay equal to
  // the first element).
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        {
          const auto guard = lock.read();
          if (!guard->empty() && static_cast<int>(guard->size()) != guard->front()) torn = true;
        }
        // Reads that always overlap would keep a writer out of this lock for good.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  for (int n = 1; n <= 300; ++n) {
    auto guard = lock.write();
    guard->assign(static_cast<std::size_t>(n), 0);
    guard->front() = n;
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(lock.read()->size(), 300u);
}

TEST(RwLock, TryLocksReportContention) {
  RawRwLock lock;
  lock.lock_shared();
  EXPECT_TRUE(lock.try_lock_shared());
  EXPECT_FALSE(lock.try_lock());
  lock.unlock_shared();
  lock.unlock_shared();
  EXPECT_TRUE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_shared());
  lock.unlock();
}

}  // namespace
}  // namespace vantor::threads
