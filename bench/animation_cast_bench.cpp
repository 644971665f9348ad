// Writing a 200-bone, 1,000-frame animation (a translation, rotation and scale curve per bone,
// one key per frame) as Cast; bytes processed are the file's size, so the rate reads in MB/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "bench_model.h"
#include "vantor/animation/animation_file_type_cast.h"

namespace {

using namespace vantor::animation;

// Builds three curves per bone (translation, rotation, scale), each with one key per frame, so the
// defaults give 600 curves of 1,000 keys: 600,000 keys in all.
Animation make_bench_animation(std::uint32_t bones = 200, std::uint32_t frames = 1000) {
  Animation animation;
  animation.framerate = 30.0f;
  for (std::uint32_t b = 0; b < bones; ++b) {
    const std::string name = "bone_" + std::to_string(b);
    TranslationKeys translation;
    RotationKeys rotation;
    ScaleKeys scale;
    translation.keys.reserve(frames);
    rotation.keys.reserve(frames);
    scale.keys.reserve(frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
      // Adding the bone index makes each bone's values differ even though every bone shares the
      // same frame numbers; for example, bone 2 at frame 50 gives t = 0.5 + 2 = 2.5.
      const float t = static_cast<float>(f) * 0.01f + static_cast<float>(b);
      translation.keys.push_back({f, {std::sin(t), std::cos(t), t}});
      // The squares of these four components always sum to one, since sin² + cos² = 1.
      rotation.keys.push_back({f, {0.0f, std::sin(t * 0.5f), 0.0f, std::cos(t * 0.5f)}});
      // Only the middle scale component changes, growing by 0.001 per frame: 1.0 at frame 0 and
      // 1.999 at frame 999.
      scale.keys.push_back({f, {1.0f, 1.0f + 0.001f * static_cast<float>(f), 1.0f}});
    }
    // A bone's three curves share its name and differ only in their key type.
    animation.curves.push_back({name, std::move(translation), CurveMode::Absolute});
    animation.curves.push_back({name, std::move(rotation), CurveMode::Absolute});
    animation.curves.push_back({name, std::move(scale), CurveMode::Absolute});
  }
  return animation;
}

const Animation& bench_animation() {
  // The function-local static is built on the first call and then shared by both benchmarks, so
  // building the animation is never inside a timed loop.
  static const Animation animation = make_bench_animation();
  return animation;
}

std::filesystem::path cast_path() { return vantor::bench::bench_output_dir() / "bench_animation.cast"; }

void BM_CastAnimationWrite(benchmark::State& state) {
  const Animation& animation = bench_animation();
  for (auto _ : state) {
    // Every iteration overwrites the same path. A failed save marks the run as errored, but the
    // loop keeps running.
    auto r = save_animation_cast(cast_path(), animation);
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
  // The size is read once, after the loop, from the last file written. Multiplying it by the
  // iteration count makes the reported rate file bytes per second.
  const auto size = std::filesystem::file_size(cast_path());
  state.SetBytesProcessed(static_cast<std::int64_t>(size * state.iterations()));
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_CastAnimationWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CastAnimationBuildTree(benchmark::State& state) {
  const Animation& animation = bench_animation();
  for (auto _ : state) {
    // This measures only the in-memory tree that is built before writing, so it can be set against
    // the full write above.
    auto tree = build_animation_cast(animation);
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(BM_CastAnimationBuildTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
