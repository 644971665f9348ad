#pragma once
// The export: the context every export job and game reader receives, the scheduler that runs
// one job per asset on the worker pool, and the job itself.
//
// Scheduling. The rows become asset ids through the current search result, first row first;
// ids are not de-duplicated. At most `ExportPermits::capacity` jobs run at once: each permit
// drives one runner on the pool, which takes the next queued id, runs its job, and takes the
// next, until the queue is empty (then the ids that jobs handed over and that were never
// scheduled are queued) or the export is cancelled. No thread spins or sleeps waiting for a
// permit: a runner ends when there is nothing left, and the pool's threads only run jobs.
//
// Limits: a row at or past the shown rows is skipped and counted as done; cancel stops the
// scheduling of further ids, jobs that already run finish.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

#include <vantor/app/controller.h>
#include <vantor/app/settings.h>
#include <vantor/threads/rw_lock.h>
#include <vantor/threads/thread_pool.h>

#include "asset.h"
#include "asset_list.h"
#include "asset_map.h"
#include "reader_error.h"

namespace duskreaver {

// Ids that running jobs hand to the scheduler for export.
struct HandedOverIds {
  std::mutex mutex;
  std::unordered_set<AssetId> ids;
};

// What every export job and game reader receives; built once per export (or per preview) and
// shared by reference.
struct ExportContext {
  vantor::app::Settings settings;
  std::shared_ptr<vantor::threads::RwLock<AssetList>> ids;
  std::shared_ptr<vantor::threads::RwLock<SearchResults>> search_results;
  std::shared_ptr<vantor::threads::RwLock<AssetMap>> assets;
  vantor::app::Controller controller;          // absent: progress is dropped
  std::shared_ptr<HandedOverIds> handed_over;  // null in a preview's context
};

// The export's counters: assets to export and assets finished (exported, failed or skipped).
struct ExportProgress {
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> done{0};
};

// How many jobs may run at once; `available` equals `capacity` when none runs.
struct ExportPermits {
  explicit ExportPermits(std::uint64_t count) : available(count), capacity(count) {}
  std::atomic<std::uint64_t> available;
  const std::uint64_t capacity;

  // Takes one permit unless none is left.
  bool try_take() noexcept;
  void give_back() noexcept { available.fetch_add(1, std::memory_order_acq_rel); }
};

// The permits of an export on this machine: the worker pool's thread count rule.
std::uint64_t export_permit_count() noexcept;

// The progress in percent: done / total x 100 in single precision, truncated, at most 100
// (0 for 0 / 0).
std::uint32_t export_percent(std::uint64_t done, std::uint64_t total) noexcept;

// The ids of shown rows `rows`, in the order the scheduler takes them from the queue's end
// (the first row last), and how many rows lie past the shown rows and were skipped.
struct ExportQueue {
  std::vector<AssetId> ids;
  std::uint64_t skipped = 0;
};
ExportQueue export_queue(const AssetList& ids, const SearchResults& search_results,
                         std::span<const std::uint64_t> rows);

// The job of one id; it runs on a pool thread, several at once.
using ExportJob = std::function<void(AssetId id)>;

// Runs `job` for every id of `queue` (taken from its end), and then for the ids handed over
// through `handed_over` (may be null) that `scheduled` does not hold yet, each added to
// `progress.total`, at most `permits.capacity` at a time, inside `scope`. Stops taking ids once
// `cancel` is set. Returns at once: the scope's end waits for the jobs.
void schedule_exports(std::vector<AssetId> queue, std::unordered_set<AssetId> scheduled,
                      std::shared_ptr<HandedOverIds> handed_over, ExportProgress& progress,
                      ExportPermits& permits, const std::atomic<bool>& cancel,
                      vantor::threads::Scope& scope, ExportJob job);

// Sends the export's progress with `done` finished assets (finished flag false).
void send_progress(const ExportContext& context, std::uint64_t done, std::uint64_t total);

}  // namespace duskreaver
