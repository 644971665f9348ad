// The export of 1000 mixed assets (images, models with shared material textures, materials,
// animations, raw files) from a fake install, as the export job runs it: assets per second, MB
// written per second, and CPU use (user + system time over wall time, against the pool's
// thread count). Two more runs of the same export split the time: one times every job (the
// pool's busy share: job time over wall time x permits), one replaces each job by nothing (what
// the scheduler itself costs per asset). memcpy of the bytes an export writes is the floor.
//
// Goals: the pool kept at least 85% busy; the scheduler under 5% of the export's time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include <vantor/app/message.h>
#include <vantor/threads/thread_pool.h>

#include "asset_exporter.h"
#include "bench_model.h"
#include "duskreaver.h"
#include "export_fixture.h"
#include "export_job.h"

namespace {

namespace fs = std::filesystem;
using namespace duskreaver;

constexpr std::uint32_t ASSETS = 1000;

struct Install {
  std::unique_ptr<GameAssetManager> manager;
  std::vector<std::uint64_t> rows;
  fs::path out;
};

const Install& install() {
  static const Install i = [] {
    const fs::path folder = vantor::bench::bench_output_dir() / "export";
    fs::remove_all(folder);
    Install out;
    out.manager = testing::load_export_game(folder / "game", testing::mixed_export_game(ASSETS));
    out.rows.resize(out.manager->shown_count());
    for (std::uint64_t r = 0; r < out.rows.size(); ++r) out.rows[r] = r;
    out.out = folder / "out";
    return out;
  }();
  return i;
}

vantor::app::Settings export_settings() {
  vantor::app::Settings s;
  s.output_directory = install().out.string();
  return s;
}

std::uint64_t tree_bytes(const fs::path& root) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The export as the shell runs it: through the manager, with progress into a channel.
void BM_Export1000MixedAssets(benchmark::State& state) {
  const Install& i = install();
  const auto settings = export_settings();
  std::uint64_t bytes = 0;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(i.out);
    auto [controller, receiver] = vantor::app::controller_channel();
    state.ResumeTiming();
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    i.manager->export_assets(settings, i.rows, controller);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += cpu_seconds() - cpu0;
    state.PauseTiming();
    bytes = tree_bytes(i.out);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["assets/s"] = benchmark::Counter(ASSETS * n, benchmark::Counter::kIsRate);
  state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["cpu_use"] = cpu / wall;  // busy processors on average
  state.counters["pool_threads"] = static_cast<double>(vantor::threads::pool_thread_count());
  state.counters["cpu_per_pool_thread"] = cpu / wall / static_cast<double>(vantor::threads::pool_thread_count());
}

// The same export driven through the scheduler directly with every job timed: the pool's busy
// share is the jobs' time over wall time x permits.
void run_scheduled(const ExportJob& job, std::uint64_t permits_count) {
  const Install& i = install();
  ExportContext context{export_settings(), i.manager->tables().ids, i.manager->tables().search_results,
                        i.manager->tables().assets, vantor::app::Controller(), std::make_shared<HandedOverIds>()};
  ExportQueue queue;
  {
    const auto results = context.search_results->read();
    const auto ids = context.ids->read();
    queue = export_queue(*ids, *results, i.rows);
  }
  std::unordered_set<AssetId> scheduled(queue.ids.begin(), queue.ids.end());
  ExportProgress progress;
  progress.total = i.rows.size();
  ExportPermits permits(permits_count);
  std::atomic<bool> cancel{false};
  vantor::threads::scope([&](vantor::threads::Scope& scope) {
    schedule_exports(std::move(queue.ids), std::move(scheduled), context.handed_over, progress, permits, cancel,
                     scope, [&](AssetId id) { job(id); });
  });
}

void BM_ExportPoolBusyShare(benchmark::State& state) {
  const Install& i = install();
  const auto settings = export_settings();
  ExportContext context{settings, i.manager->tables().ids, i.manager->tables().search_results,
                        i.manager->tables().assets, vantor::app::Controller(), std::make_shared<HandedOverIds>()};
  const std::uint64_t permits = export_permit_count();
  double job_seconds = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(i.out);
    ExportProgress progress;
    progress.total = ASSETS;
    std::atomic<std::int64_t> job_ns{0};
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    run_scheduled(
        [&](AssetId id) {
          const auto j0 = std::chrono::steady_clock::now();
          export_asset(context, progress, id);
          job_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - j0).count();
        },
        permits);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    job_seconds += static_cast<double>(job_ns.load()) / 1e9;
  }
  state.counters["pool_busy"] = job_seconds / (wall * static_cast<double>(permits));
  state.counters["permits"] = static_cast<double>(permits);
}

// The scheduler alone: every job does nothing; reported per asset and as a share of one real
// export's time (measured in this run).
void BM_SchedulerOnly(benchmark::State& state) {
  for (auto _ : state) run_scheduled([](AssetId id) { benchmark::DoNotOptimize(id); }, export_permit_count());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ASSETS));
}

// The floor: memcpy of as many bytes as one export writes.
void BM_MemcpyOfTheWrittenBytes(benchmark::State& state) {
  const Install& i = install();
  if (!fs::exists(i.out)) {
    auto [controller, receiver] = vantor::app::controller_channel();
    i.manager->export_assets(export_settings(), i.rows, controller);
  }
  vantor::bench::run_memcpy(state, tree_bytes(i.out));
}

}  // namespace

BENCHMARK(BM_Export1000MixedAssets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportPoolBusyShare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SchedulerOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOfTheWrittenBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
