// Preview renderer timings for a 100,000-triangle skinned model at 1280 x 720:
//   BM_FirstFrame   new controller, resize, model upload (buffers, pipelines, texture), one frame
//   BM_SetModel     model upload alone
//   BM_RenderFrame  one frame of the model as it stands (solid, wireframe), and of the empty
//                   scene (grid only) as the floor that clearing, resolving and reading back cost
// The model is the preview benchmarks' sphere (bench/support/preview_sphere.h).

#include <benchmark/benchmark.h>

#include "preview_sphere.h"
#include "vantor/viewport/preview_controller.h"

namespace {

using namespace vantor;

std::optional<viewport::PreviewController> make_controller(benchmark::State& state) {
  auto controller = viewport::PreviewController::create();
  if (!controller) {
    state.SkipWithError(controller.error().describe().c_str());
    return std::nullopt;
  }
  controller->update({viewport::ViewportMessage::Resize{{0, 0, 1280, 720}}}, 10000.0f, PreviewControls::Maya);
  return std::move(*controller);
}

void BM_FirstFrame(benchmark::State& state) {
  if (!make_controller(state)) return;  // the shared device exists before timing starts
  for (auto _ : state) {
    auto controller = make_controller(state);
    if (!controller) return;
    if (!controller->renderer().set_model("sphere", bench::preview_sphere(), bench::preview_sphere_textures())) {
      state.SkipWithError("set_model failed");
      return;
    }
    viewport::ViewportFrame frame = controller->renderer().render();
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SetModel(benchmark::State& state) {
  auto controller = make_controller(state);
  if (!controller) return;
  for (auto _ : state) {
    if (!controller->renderer().set_model("sphere", bench::preview_sphere(), bench::preview_sphere_textures())) {
      state.SkipWithError("set_model failed");
      return;
    }
  }
}
BENCHMARK(BM_SetModel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderFrame(benchmark::State& state) {
  auto controller = make_controller(state);
  if (!controller) return;
  if (state.range(0) != 2 && !controller->renderer().set_model("sphere", bench::preview_sphere(), bench::preview_sphere_textures())) {
    state.SkipWithError("set_model failed");
    return;
  }
  if (state.range(0) == 1) {
    controller->update({viewport::ViewportMessage::ToggleWireframe{}}, 10000.0f, PreviewControls::Maya);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    viewport::ViewportFrame frame = controller->renderer().render();
    if (frame.width != 1280) {
      state.SkipWithError("empty frame");
      return;
    }
    bytes += frame.pixels.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  const char* labels[] = {"solid", "wireframe", "empty scene"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
