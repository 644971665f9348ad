// GDeflate decoding, one thread: a 64 MiB mixed corpus made by the test encoder, the largest
// reference vector, and memcpy of the same sizes for scale. Counters report output bytes/s.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench_corpus.h"
#include "bench_model.h"
#include "gdeflate/gdeflate.h"
#include "gdeflate_encoder.h"
#include "vector_passes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoded stream and its decoded size, which sizes both the output buffer and the
// bytes-processed count.
struct Stream {
  Bytes stream;
  std::size_t size = 0;
};

const Stream& mixed_stream() {
  // Built once on first use, shared by all three decode benchmarks and the memcpy benchmark, and
  // never timed.
  static const Stream s = [] {
    // 64 << 20 is 67,108,864 bytes.
    const Bytes data = vantor::bench::make_mixed_corpus(64u << 20);
    gdeflate_test::StreamOptions options;
    options.kind = gdeflate_test::BlockKind::Dynamic;
    options.block_bytes = 16384;
    // The encoder uses dynamic blocks of 16,384 input bytes; the option name says blocks that do
    // not shrink are stored.
    options.store_incompressible = true;
    return Stream{gdeflate_test::encode_tile_stream(data, options), data.size()};
  }();
  return s;
}

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  // Reads the whole file as bytes; a file that cannot be opened throws, naming the path.
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

const Stream& largest_vector() {
  static const Stream s = [] {
    const std::string base = std::string(GDEFLATE_VECTORS_DIR) + "/tiles_block_types_l9";
    // Only the size of the .bin file is kept, to size the output buffer.
    return Stream{read_file(base + ".gdf"), read_file(base + ".bin").size()};
  }();
  return s;
}

void decode(benchmark::State& state, const Stream& s) {
  // The stream is split and the decompressor allocated outside the loop; the same decompressor is
  // reused by every iteration.
  const auto pages = gdeflate_test::split_tile_stream(s.stream);
  Bytes out(s.size);
  Decompressor* d = gdeflate_alloc_decompressor();
  for (auto _ : state) {
    // Each iteration decodes every page into the same buffer.
    const auto r =
        gdeflate_decompress(d, pages.data(), pages.size(), out.data(), out.size(), nullptr);
    if (r != GDEFLATE_SUCCESS) {
      state.SkipWithError("decode failed");
      // Stops at the first failure, so the reported rate covers only the iterations that ran.
      break;
    }
    benchmark::DoNotOptimize(out.data());
    // DoNotOptimize and ClobberMemory keep the decoded output from being treated as unused.
    benchmark::ClobberMemory();
  }
  gdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size));
  // Decoded bytes over encoded bytes; for example, 64 MiB decoded from 16 MiB gives 4.
  state.counters["ratio"] = static_cast<double>(s.size) / static_cast<double>(s.stream.size());
}

void BM_DecodeMixedCorpus64MiB(benchmark::State& state) { decode(state, mixed_stream()); }
// The same with the vector loop limited: what processors with only AVX2, or neither, get.
void decode_limited(benchmark::State& state, gdeflate::VectorLoop loop) {
  // Compares the loop levels by order; a level above what this processor supports is skipped.
  if (gdeflate::best_vector_loop() < loop) {
    state.SkipWithError("this processor cannot run this loop");
    return;
  }
  // The previous limit is restored after decoding, so later benchmarks run with the loop they had
  // before.
  const auto previous = gdeflate::limit_vector_loop(loop);
  decode(state, mixed_stream());
  gdeflate::limit_vector_loop(previous);
}
void BM_DecodeMixedCorpus64MiB_Avx2Loop(benchmark::State& state) {
  decode_limited(state, gdeflate::VectorLoop::Avx2);
}
void BM_DecodeMixedCorpus64MiB_ScalarLoop(benchmark::State& state) {
  decode_limited(state, gdeflate::VectorLoop::None);
}
void BM_MemcpyMixedCorpus64MiB(benchmark::State& state) {
  vantor::bench::run_memcpy(state, mixed_stream().size);
}
void BM_DecodeLargestVector(benchmark::State& state) { decode(state, largest_vector()); }
void BM_MemcpyLargestVector(benchmark::State& state) {
  vantor::bench::run_memcpy(state, largest_vector().size);
}

// Each decode run is paired with a memcpy of the same byte count for scale.
BENCHMARK(BM_DecodeMixedCorpus64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMixedCorpus64MiB_Avx2Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMixedCorpus64MiB_ScalarLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMixedCorpus64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLargestVector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyLargestVector)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
