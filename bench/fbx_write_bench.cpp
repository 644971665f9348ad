// Writing the 1,000,000-vertex benchmark model as binary FBX (building the scene and saving
// it), and in the same run a plain buffered write of the same byte count (the rate to aim at).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_model.h"
#include "vantor/model/model_file_type_fbx.h"

namespace {

const vantor::model::Model& bench_model() {
  static const vantor::model::Model model = vantor::bench::make_bench_model();
  return model;
}

std::filesystem::path fbx_path() { return vantor::bench::bench_output_dir() / "bench.fbx"; }

std::uintmax_t fbx_file_size() {
  static const std::uintmax_t size = [] {
    if (!vantor::model::save_model_fbx(fbx_path(), bench_model())) return std::uintmax_t{0};
    return std::filesystem::file_size(fbx_path());
  }();
  return size;
}

void BM_FbxModelWrite(benchmark::State& state) {
  const auto& model = bench_model();
  for (auto _ : state) {
    auto r = vantor::model::save_model_fbx(fbx_path(), model);
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(fbx_file_size() * state.iterations()));
  state.counters["file_MB"] = static_cast<double>(fbx_file_size()) / 1e6;
}
BENCHMARK(BM_FbxModelWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainBufferedWrite(benchmark::State& state) {
  const std::uintmax_t bytes = fbx_file_size();
  auto path = vantor::bench::bench_output_dir() / "plain_fbx.bin";
  for (auto _ : state) {
    if (!vantor::bench::plain_buffered_write(path, bytes)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_PlainBufferedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
