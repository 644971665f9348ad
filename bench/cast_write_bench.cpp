// Writing the 1,000,000-vertex benchmark model as Cast, and in the same run a plain buffered
// write of the same byte count (the rate to aim at).
#include <benchmark/benchmark.h>

#include "bench_model.h"
#include "vantor/model/model_file_type_cast.h"

int main(int argc, char** argv) {
  vantor::bench::register_model_write_benchmarks("BM_CastModelWrite", "cast", vantor::model::save_model_cast);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
