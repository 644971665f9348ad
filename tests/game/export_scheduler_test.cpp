// The export scheduler: rows to ids (search, rows past the table), the progress percentages,
// the order jobs start in, the permit bound, handed-over ids, duplicates and cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <vantor/threads/thread_pool.h>

#include "asset_exporter.h"

namespace duskreaver {
namespace {

using vantor::app::LoadSettings;

// Raw files named `names`; the table lists them in name order.
AssetMap raw_files(const std::vector<std::string>& names) {
  std::vector<Asset> assets;
  for (const std::string& name : names) {
    ResourceEntry entry;
    entry.name = name;
    // Every entry shares the type "Sound" and the path "raw", so only the names tell the assets
    // apart and set their order in the list.
    entry.type_name = std::make_shared<const std::string>("Sound");
    entry.path = "raw";
    assets.push_back(Asset::raw_file(std::move(entry)));
  }
  AssetMap map;
  map.insert(std::move(assets));
  return map;
}

// Percentages are truncated: 1/3 gives 33, 2/3 gives 66 and 999/1000 gives 99. A done count above
// the total is capped at 100. A zero total gives 0 when nothing is done and 100 otherwise.
// UINT64_MAX over UINT64_MAX must still give 100.
TEST(ExportPercent, DoneOverTotalTruncatedAndCapped) {
  struct Case {
    std::uint64_t done, total;
    std::uint32_t percent;
  };
  const Case cases[] = {
      {0, 0, 0},         {0, 5, 0},           {1, 3, 33},  {2, 3, 66},
      {3, 3, 100},       {1, 1'000'000, 0},   {7, 3, 100}, {5, 0, 100},
      {999, 1000, 99},   {UINT64_MAX, UINT64_MAX, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(export_percent(c.done, c.total), c.percent) << c.done << " / " << c.total;
  }
}

TEST(ExportPermits, FollowThePoolRule) {
  EXPECT_EQ(export_permit_count(), vantor::threads::thread_count_for(vantor::threads::processor_count()));
  struct Case {
    std::size_t processors, permits;
  };
  // The cases show half the processor count, rounded down, with 4 as the least: 10 gives 5, and 0
  // gives 4.
  for (const Case c : {Case{8, 4}, Case{9, 4}, Case{10, 5}, Case{16, 8}, Case{0, 4}}) {
    EXPECT_EQ(vantor::threads::thread_count_for(c.processors), c.permits) << c.processors;
  }
  // With a capacity of 2, the third try_take fails, and one give_back moves available from 0 to 1.
  ExportPermits permits(2);
  EXPECT_TRUE(permits.try_take());
  EXPECT_TRUE(permits.try_take());
  EXPECT_FALSE(permits.try_take());
  permits.give_back();
  EXPECT_EQ(permits.available.load(), 1u);
}

TEST(ExportQueue, RowsBecomeIdsFirstRowLast) {
  const AssetMap map = raw_files({"c", "a", "b", "d"});
  const AssetList list = AssetList::build(map, LoadSettings::LOAD_RAW_FILES);
  ASSERT_EQ(list.size(), 4u);
  const auto id = [&](std::size_t position) { return list[position]; };
  struct Case {
    const char* name;
    SearchResults search;
    std::vector<std::uint64_t> rows;
    std::vector<AssetId> queue;
    std::uint64_t skipped;
  };
  // Ids come out in reverse row order, so the first row is started last. With a search, each row
  // indexes the search results, which hold list positions: rows {0, 1} over {1, 3} give positions
  // 1 and 3, queued as id(3), id(1). Rows past the shown rows, and search positions past the list,
  // are dropped and counted in skipped.
  const Case cases[] = {
      {"rows_0_1_2", std::nullopt, {0, 1, 2}, {id(2), id(1), id(0)}, 0},
      {"any_order_kept", std::nullopt, {3, 0}, {id(0), id(3)}, 0},
      {"duplicates_kept", std::nullopt, {1, 1}, {id(1), id(1)}, 0},
      {"search_maps_rows", std::vector<std::uint64_t>{1, 3}, {0, 1}, {id(3), id(1)}, 0},
      {"past_the_rows", std::nullopt, {0, 4, 99}, {id(0)}, 2},
      {"past_the_search", std::vector<std::uint64_t>{2}, {0, 1}, {id(2)}, 1},
      {"search_past_the_list", std::vector<std::uint64_t>{9}, {0}, {}, 1},
      {"empty", std::nullopt, {}, {}, 0},
  };
  for (const Case& c : cases) {
    const ExportQueue q = export_queue(list, c.search, c.rows);
    EXPECT_EQ(q.ids, c.queue) << c.name;
    EXPECT_EQ(q.skipped, c.skipped) << c.name;
  }
}

// Runs the scheduler over `queue` in a pool scope; returns once every job has ended.
struct ScheduleRun {
  std::vector<AssetId> queue;
  std::uint64_t permits = 4;
  // Shared with the jobs, which may put ids here while the schedule runs.
  std::shared_ptr<HandedOverIds> handed_over = std::make_shared<HandedOverIds>();
  std::atomic<bool> cancel{false};
  ExportProgress progress;

  void operator()(const ExportJob& job) {
    // The total starts at the queue's length; ids handed over while it runs raise it.
    progress.total = queue.size();
    ExportPermits p(permits);
    // The set stops handed-over ids that are already queued from being scheduled again. Duplicates
    // collapse in the set but stay in the queue.
    std::unordered_set<AssetId> scheduled(queue.begin(), queue.end());
    // The scope returns only after every job spawned in it has ended, so the permit check below
    // sees the final count.
    vantor::threads::scope([&](vantor::threads::Scope& scope) {
      schedule_exports(queue, std::move(scheduled), handed_over, progress, p, cancel, scope, job);
    });
    EXPECT_EQ(p.available.load(), p.capacity) << "every permit came back";
  }
};

class ExportScheduler : public ::testing::Test {
 protected:
  void SetUp() override { vantor::threads::init_thread_pool(); }

  std::mutex mutex_;
  std::vector<AssetId> started_;
  // Jobs run on pool threads, so each started id is appended under the mutex.
  ExportJob record() {
    return [this](AssetId id) {
      std::lock_guard lock(mutex_);
      started_.push_back(id);
    };
  }
};

TEST_F(ExportScheduler, OnePermitRunsTheQueueFromItsEndDuplicatesTwice) {
  ScheduleRun run;
  run.queue = {30, 10, 20, 10};
  run.permits = 1;
  run(record());
  // With one permit, jobs run one after another from the queue's end, and the duplicate 10 runs
  // twice.
  EXPECT_EQ(started_, (std::vector<AssetId>{10, 20, 10, 30}));
}

TEST_F(ExportScheduler, AnEmptyQueueRunsNothing) {
  ScheduleRun run;
  run(record());
  EXPECT_TRUE(started_.empty());
}

TEST_F(ExportScheduler, SeveralRunnersRunEveryIdOnce) {
  ScheduleRun run;
  for (AssetId id = 300; id > 0; --id) run.queue.push_back(id);
  run.permits = 3;
  run(record());
  std::vector<AssetId> sorted = started_;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted.size(), 300u);
  for (AssetId id = 1; id <= 300; ++id) EXPECT_EQ(sorted[id - 1], id);
}

TEST_F(ExportScheduler, NoMoreJobsRunThanPermits) {
  for (const std::uint64_t permits : {1u, 2u, 3u}) {
    ScheduleRun run;
    for (AssetId id = 1; id <= 40; ++id) run.queue.push_back(id);
    run.permits = permits;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> ran{0};
    // running counts the jobs in flight, and the compare-exchange loop raises most to the highest
    // count seen. The sleep keeps each job alive long enough for overlaps to show.
    run([&](AssetId) {
      const int now = running.fetch_add(1) + 1;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      running.fetch_sub(1);
      ran.fetch_add(1);
    });
    EXPECT_EQ(ran.load(), 40) << permits;
    EXPECT_LE(most.load(), static_cast<int>(permits)) << permits;
    EXPECT_GE(most.load(), 1) << permits;
  }
}

TEST_F(ExportScheduler, HandedOverIdsRunOnceAndGrowTheTotal) {
  ScheduleRun run;
  run.queue = {2, 1};
  run.permits = 2;
  std::mutex mutex;
  std::map<AssetId, int> runs;
  run([&](AssetId id) {
    {
      std::lock_guard lock(mutex);
      ++runs[id];
    }
    // Id 1 runs first because it is at the queue's end. Of {1, 2, 7, 8}, only 7 and 8 are new, so
    // the total goes from 2 to 4. The job for 8 then adds just 9, making 5.
    if (id == 1) {
      std::lock_guard lock(run.handed_over->mutex);
      run.handed_over->ids = {1, 2, 7, 8};  // 1 and 2 are scheduled already
    }
    if (id == 8) {
      std::lock_guard lock(run.handed_over->mutex);
      run.handed_over->ids = {7, 9};  // 7 is scheduled already
    }
  });
  EXPECT_EQ(runs, (std::map<AssetId, int>{{1, 1}, {2, 1}, {7, 1}, {8, 1}, {9, 1}}));
  EXPECT_EQ(run.progress.total.load(), 5u);
  // The scheduler empties the handed-over list once it has taken the ids.
  EXPECT_TRUE(run.handed_over->ids.empty());
}

TEST_F(ExportScheduler, CancelStopsFurtherJobsRunningOnesFinish) {
  for (const std::uint64_t permits : {1u, 2u}) {
    ScheduleRun run;
    // Pushing 100 down to 1 makes the jobs start with 1, 2, 3. With one permit, job 3 sets the
    // flag while no other job is running.
    for (AssetId id = 100; id > 0; --id) run.queue.push_back(id);
    run.permits = permits;
    std::atomic<int> finished{0};
    run([&](AssetId id) {
      if (id == 3) run.cancel.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      finished.fetch_add(1);
    });
    if (permits == 1) {
      EXPECT_EQ(finished.load(), 3);  // 1, 2, 3; nothing after the flag
    } else {
      EXPECT_GE(finished.load(), 3);  // the other runner may have taken a few more meanwhile
      EXPECT_LT(finished.load(), 100);
    }
  }
}

TEST_F(ExportScheduler, ACancelledScheduleStartsNothing) {
  ScheduleRun run;
  run.queue = {1, 2, 3};
  // The flag is set before scheduling, so not even the first job starts.
  run.cancel = true;
  run(record());
  EXPECT_TRUE(started_.empty());
}

}  // namespace
}  // namespace duskreaver
