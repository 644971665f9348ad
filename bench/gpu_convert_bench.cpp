// Converts a 2048 x 2048 BC7 texture to RGBA8 through the GPU layer (upload, one draw through
// the converter shader, copy and read-back), the way an image export does per frame.
//   build/release/bench/gpu_convert_bench   (the "Mpix" counter is megapixels per second)
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/texture/gpu_converter.h"

namespace {

using vantor::texture::GpuTextureFormat;

// Seeded random BC7 blocks (never the reserved mode with an all-zero first byte).
std::vector<std::uint8_t> random_bc7(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> blocks(std::size_t{width / 4} * (height / 4) * 16);
  std::mt19937 rng(7);
  for (auto& b : blocks) b = static_cast<std::uint8_t>(rng());
  for (std::size_t i = 0; i < blocks.size(); i += 16) blocks[i] |= 0x40;
  return blocks;
}

void convert(benchmark::State& state, GpuTextureFormat source, vantor::texture::ConvertOptions options) {
  const std::uint32_t side = static_cast<std::uint32_t>(state.range(0));
  auto gpu = vantor::gpu::GpuInstance::get();
  if (!gpu) {
    state.SkipWithError(gpu.error().describe().c_str());
    return;
  }
  const std::vector<std::uint8_t> data =
      source == GpuTextureFormat::Bc7RgbaUnorm ? random_bc7(side, side) : std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0x5A);
  const vantor::texture::GpuConverter converter{**gpu, options, source, GpuTextureFormat::Rgba8Unorm, side, side,
                                                vantor::texture::ImageFormat::R8G8B8A8_UNORM};
  for (auto _ : state) {
    auto result = converter.convert(data);
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(result->data());
  }
  const double pixels = double(side) * side;
  state.counters["Mpix"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel((*gpu)->adapter_name());
}

void BM_Bc7ToRgba8(benchmark::State& state) { convert(state, GpuTextureFormat::Bc7RgbaUnorm, {}); }
void BM_Bc7ToRgba8ScaleBias(benchmark::State& state) {
  convert(state, GpuTextureFormat::Bc7RgbaUnorm, {vantor::texture::ConvertOptions::ScaleBias, 2.0f, -0.5f});
}

// The same pass from uncompressed pixels, for comparison: what the block decoding costs.
void BM_Rgba8ToRgba8(benchmark::State& state) { convert(state, GpuTextureFormat::Rgba8Unorm, {}); }

BENCHMARK(BM_Bc7ToRgba8)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bc7ToRgba8ScaleBias)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rgba8ToRgba8)->Arg(4)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
