// One viewport frame of the preview sphere (100,000 triangles, bench/support/preview_sphere.h)
// at 980 x 625, the main window's size, the whole way the program takes it:
//   BM_ViewportWidgetFrame   on a redraw with a render pending: the GPU render and read-back, the
//                            frame made drawable for the toolkit, the controller taking the frame,
//                            and the widget drawing it into the window's frame
//   BM_RendererFrame         the renderer's render and read-back alone (the GPU's share)
//   BM_FrameMemcpy           copying the frame's bytes once (the floor of any hand-over)
//
//   build/release/bench/viewport_widget_bench

#include <benchmark/benchmark.h>

#include "bench_model.h"
#include "preview_sphere.h"
#include "vantor/app/widgets/viewport_widget.h"
#include "vantor/ui/renderer.h"

namespace {

using namespace vantor;

constexpr ui::Rectangle BOUNDS{0, 0, 980, 625};

std::optional<viewport::PreviewController> sphere_controller(benchmark::State& state) {
  auto controller = viewport::PreviewController::create();
  if (!controller) {
    state.SkipWithError(controller.error().describe().c_str());
    return std::nullopt;
  }
  controller->update({viewport::ViewportMessage::Resize{{BOUNDS.x, BOUNDS.y, BOUNDS.width, BOUNDS.height}}}, 10000.0f,
                     PreviewControls::Maya);
  if (!controller->renderer().set_model("sphere", bench::preview_sphere(), bench::preview_sphere_textures())) {
    state.SkipWithError("set_model failed");
    return std::nullopt;
  }
  return std::move(*controller);
}

void BM_ViewportWidgetFrame(benchmark::State& state) {
  auto controller = sphere_controller(state);
  if (!controller) return;
  ui::TextEngine text;
  ui::Renderer renderer(text, static_cast<int>(BOUNDS.width), static_cast<int>(BOUNDS.height));
  app::ViewportWidgetState widget;
  for (auto _ : state) {
    controller->request_redraw();
    const ui::Event redraw{ui::window::Event(ui::window::RedrawRequested{ui::Clock::now()})};
    app::ViewportInput in = app::viewport_update(*controller, widget, redraw, BOUNDS, std::nullopt, false);
    if (!in.message) {
      state.SkipWithError("no frame rendered");
      return;
    }
    controller->update(*in.message, 10000.0f, PreviewControls::Maya);
    renderer.begin_frame(static_cast<int>(BOUNDS.width), static_cast<int>(BOUNDS.height), ui::Color::black());
    app::draw_viewport(renderer, *controller, widget, BOUNDS);
    benchmark::DoNotOptimize(renderer.pixel(490, 312));
  }
  state.counters["triangles"] = bench::PREVIEW_SPHERE_TRIANGLES;
}
BENCHMARK(BM_ViewportWidgetFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RendererFrame(benchmark::State& state) {
  auto controller = sphere_controller(state);
  if (!controller) return;
  for (auto _ : state) {
    viewport::ViewportFrame frame = controller->renderer().render();
    if (frame.width != BOUNDS.width) {
      state.SkipWithError("empty frame");
      return;
    }
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FrameMemcpy(benchmark::State& state) {
  bench::run_memcpy(state, static_cast<std::size_t>(BOUNDS.width * BOUNDS.height) * 4);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
