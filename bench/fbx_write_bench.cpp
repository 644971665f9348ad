// Writing the 1,000,000-vertex benchmark model as binary FBX (building the scene and saving
// it), and in the same run a plain buffered write of the same byte count (the rate to aim at).
#include <benchmark/benchmark.h>

#include "bench_model.h"
#include "vantor/model/model_file_type_fbx.h"

int main(int argc, char** argv) {
  vantor::bench::register_model_write_benchmarks("BM_FbxModelWrite", "fbx", vantor::model::save_model_fbx);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
