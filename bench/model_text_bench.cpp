// Writing the 1,000,000-vertex benchmark model in each text format; the rate is bytes of output
// (all files of the format) per second. Goal: 150 MB/s or more for every format.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_model.h"
#include "vantor/model/model_file_type.h"

namespace {

using vantor::model::ModelFileType;

// The model is built once, on the first call, and shared by every format. That first call comes
// before the timing loop, so building it is never timed.
const vantor::model::Model& bench_model() {
  static const vantor::model::Model model = vantor::bench::make_bench_model();
  return model;
}

// The sizes are summed from the bench output directory. std::filesystem::file_size throws if a
// listed file is not there.
std::uintmax_t output_bytes(const std::vector<std::string>& files) {
  std::uintmax_t total = 0;
  for (const auto& f : files) total += std::filesystem::file_size(vantor::bench::bench_output_dir() / f);
  return total;
}

// Every iteration saves over the same "text_bench" base path. The sizes are taken once, after the
// loop, from the last iteration's files. `files` must name every file the format writes for the
// rate to be right.
void write_format(benchmark::State& state, ModelFileType type, std::vector<std::string> files) {
  const auto& model = bench_model();
  const auto base = vantor::bench::bench_output_dir() / "text_bench";
  for (auto _ : state) {
    auto r = vantor::model::save_model(model, base, type);
    // A failed save returns before any bytes or counters are recorded.
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
  }
  const std::uintmax_t bytes = output_bytes(files);
  // For example, 300 MB of files over 3 iterations records 900 MB processed.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Obj(benchmark::State& s) { write_format(s, ModelFileType::Obj, {"text_bench.obj", "text_bench.mtl"}); }
void BM_Smd(benchmark::State& s) { write_format(s, ModelFileType::Smd, {"text_bench.smd"}); }
void BM_XnaLara(benchmark::State& s) { write_format(s, ModelFileType::XnaLara, {"text_bench.mesh.ascii"}); }
void BM_XModelExport(benchmark::State& s) {
  write_format(s, ModelFileType::XModelExport, {"text_bench.xmodel_export"});
}
void BM_Maya(benchmark::State& s) { write_format(s, ModelFileType::Maya, {"text_bench.ma", "text_bench_BIND.mel"}); }

// The same kind of file output without any formatting: 640 MB through an 8 KiB buffered writer.
void BM_PlainBufferedWrite(benchmark::State& state) {
  // 640 MB puts this plain write on the scale of the formatted outputs.
  const std::uint64_t bytes = 640'000'000;
  const auto path = vantor::bench::bench_output_dir() / "text_plain.bin";
  for (auto _ : state) {
    if (!vantor::bench::plain_buffered_write(path, bytes)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

// UseRealTime bases the rate on wall-clock time, so time spent waiting on the file system is
// included. Each benchmark runs exactly three iterations.
BENCHMARK(BM_PlainBufferedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Obj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Smd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_XnaLara)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_XModelExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Maya)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
