/*
 * Turns chosen table rows into a queue of asset ids and runs one export job per id on the worker
 * pool, through a shared Schedule that outlives schedule_exports. That call takes permits, and so
 * starts runners, while queued ids outnumber runners that are still starting. Each runner, under
 * the Schedule's mutex, pops an id from the queue's end and claims more runners for what remains,
 * then runs the job outside the lock. When the queue is empty, handed-over ids that were never
 * scheduled are queued and added to the total. A runner that finds nothing, or sees cancel, gives
 * back its permit and ends.
 */
#include "asset_exporter.h"

#include <vantor/app/message.h>
#include <vantor/core/saturating_cast.h>

#include <algorithm>
#include <optional>

namespace duskreaver {

bool ExportPermits::try_take() noexcept {
  // On failure, including spurious failure, compare_exchange_weak reloads `free`, so the loop
  // retries with the current count and never goes below zero.
  std::uint64_t free = available.load(std::memory_order_acquire);
  while (free != 0) {
    if (available.compare_exchange_weak(free, free - 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// There is one permit per pool thread.
std::uint64_t export_permit_count() noexcept { return vantor::threads::pool_thread_count(); }

std::uint32_t export_percent(std::uint64_t done, std::uint64_t total) noexcept {
  // Returns before dividing, so 0 / 0 gives 0.
  if (done == 0) return 0;
  // Example: done 1 of total 3 gives 33.33, which is truncated to 33.
  const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
  return std::min<std::uint32_t>(vantor::saturating_cast<std::uint32_t>(percent), 100);
}

ExportQueue export_queue(const AssetList& ids, const SearchResults& search_results,
                         std::span<const std::uint64_t> rows) {
  ExportQueue queue;
  queue.ids.reserve(rows.size());
  // The rows are walked backwards so the first row lands at the queue's end and is taken first.
  // Example: rows {4, 7} give the queue [id of 7, id of 4].
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::uint64_t position = *row;
    if (search_results.has_value()) {
      if (*row >= search_results->size()) {
        ++queue.skipped;
        continue;
      }
      // With a search applied, a row indexes the search results, which give the id-list position.
      position = (*search_results)[*row];
    }
    // Positions out of range are counted as skipped rather than failing.
    if (position >= ids.size()) {
      ++queue.skipped;
      continue;
    }
    queue.ids.push_back(ids[position]);
  }
  return queue;
}

namespace {

// The scheduler's state, shared by its runners; lives until the last runner ends.
struct Schedule {
  Schedule(ExportProgress& p, ExportPermits& pe, const std::atomic<bool>& c,
           vantor::threads::Scope& sc)
      : progress(p), permits(pe), cancel(c), scope(sc) {}

  std::mutex mutex;
  std::vector<AssetId> queue;               // taken from its end
  std::unordered_set<AssetId> scheduled;    // every id ever queued
  // claim_runners compares the queue's size with this count, so no more runners are started than
  // there are ids waiting.
  std::uint64_t starting = 0;               // runners started that have not taken an id yet
  std::shared_ptr<HandedOverIds> handed_over;
  ExportProgress& progress;
  ExportPermits& permits;
  const std::atomic<bool>& cancel;
  vantor::threads::Scope& scope;
  ExportJob job;
};

// Queues the handed-over ids that were never scheduled (lock held).
void take_handed_over(Schedule& s) {
  if (!s.handed_over) return;
  std::unordered_set<AssetId> handed;
  {
    // Swapping empties the shared set under its own mutex, so each handed-over id is taken once.
    std::lock_guard lock(s.handed_over->mutex);
    handed.swap(s.handed_over->ids);
  }
  std::uint64_t added = 0;
  for (const AssetId id : handed) {
    // Ids that were already scheduled are dropped.
    if (s.scheduled.insert(id).second) {
      s.queue.push_back(id);
      ++added;
    }
  }
  if (added != 0) s.progress.total.fetch_add(added, std::memory_order_acq_rel);
}

// How many more runners the queue asks for, with their permits taken (lock held).
std::uint64_t claim_runners(Schedule& s) {
  std::uint64_t count = 0;
  // Example: with 5 queued ids, 1 runner starting and 2 permits free, two runners are claimed and
  // starting becomes 3.
  while (s.queue.size() > s.starting && s.permits.try_take()) {
    ++s.starting;
    ++count;
  }
  return count;
}

void start_runners(const std::shared_ptr<Schedule>& s, std::uint64_t count);

// One permit's work: the next id, its job, the next id, ... until none is left or the export
// is cancelled; then the permit goes back.
void run(const std::shared_ptr<Schedule>& s) {
  bool first = true;
  for (;;) {
    std::optional<AssetId> id;
    std::uint64_t more = 0;
    {
      std::lock_guard lock(s->mutex);
      if (first) {
        // A runner's first pass removes it from the count of runners still starting.
        --s->starting;
        first = false;
      }
      // On cancel no id is taken, so the runner ends and the remaining ids stay queued.
      if (!s->cancel.load(std::memory_order_acquire)) {
        if (s->queue.empty()) take_handed_over(*s);
        if (!s->queue.empty()) {
          id = s->queue.back();
          s->queue.pop_back();
          more = claim_runners(*s);
        }
      }
    }
    // Runners are spawned after the lock is released; a count of 0 spawns none.
    start_runners(s, more);
    if (!id) break;
    // The job runs unlocked, so runners work in parallel.
    s->job(*id);
  }
  // Returns the permit that claim_runners took for this runner.
  s->permits.give_back();
}

void start_runners(const std::shared_ptr<Schedule>& s, std::uint64_t count) {
  // Each task copies the shared_ptr, which keeps the Schedule alive until the last runner ends.
  for (std::uint64_t i = 0; i < count; ++i) s->scope.spawn([s] { run(s); });
}

}  // namespace

void schedule_exports(std::vector<AssetId> queue, std::unordered_set<AssetId> scheduled,
                      std::shared_ptr<HandedOverIds> handed_over, ExportProgress& progress,
                      ExportPermits& permits, const std::atomic<bool>& cancel,
                      vantor::threads::Scope& scope, ExportJob job) {
  auto s = std::make_shared<Schedule>(progress, permits, cancel, scope);
  s->queue = std::move(queue);
  s->scheduled = std::move(scheduled);
  s->handed_over = std::move(handed_over);
  s->job = std::move(job);
  std::uint64_t count = 0;
  {
    std::lock_guard lock(s->mutex);
    // If cancel is already set, nothing is spawned and the Schedule is freed when `s` goes.
    if (cancel.load(std::memory_order_acquire)) return;
    // An empty queue may still get work from handed-over ids.
    if (s->queue.empty()) take_handed_over(*s);
    count = claim_runners(*s);
  }
  start_runners(s, count);
}

void send_progress(const ExportContext& context, std::uint64_t done, std::uint64_t total) {
  // An absent controller drops the message.
  vantor::app::controller_send(
      context.controller,
      vantor::app::Message{vantor::app::Message::Progress{export_percent(done, total), false}});
}

}  // namespace duskreaver
