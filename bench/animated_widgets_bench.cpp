// What the animated widgets cost per frame: the spinner's step and draw, the animated border's
// draw (two quads) and a splash-logo frame (grid and cube over 575 x 568), each drawn into a
// frame of its own size, against clearing that frame alone (the floor of any redraw).
//
//   build/release/bench/animated_widgets_bench

#include <benchmark/benchmark.h>

#include "vantor/app/widgets/animated_border.h"
#include "vantor/app/widgets/spinner.h"
#include "vantor/app/widgets/splash_logo.h"

namespace {

using namespace vantor;
using namespace std::chrono_literals;

struct Msg {};

struct NoClipboard final : ui::Clipboard {
  std::optional<std::string> read() override { return std::nullopt; }
  void write(std::string) override {}
};

template <class W>
void frames(benchmark::State& state, W widget, ui::Size size, bool draw) {
  ui::TextEngine text;
  ui::Renderer renderer(text, static_cast<int>(size.width), static_cast<int>(size.height));
  ui::Tree tree = ui::Tree::make(widget);
  ui::Node node = widget.layout(tree, text, ui::Limits::exact(size));
  std::vector<Msg> out;
  ui::Instant now = ui::Clock::now();
  NoClipboard clipboard;
  for (auto _ : state) {
    now += 16ms;
    ui::Shell<Msg> shell(out, now);
    widget.update(tree, ui::Event(ui::window::Event(ui::window::RedrawRequested{now})), ui::Layout(node), std::nullopt,
                  text, clipboard, shell, {0, 0, size.width, size.height});
    renderer.begin_frame(static_cast<int>(size.width), static_cast<int>(size.height), ui::Color::black());
    if (draw)
      widget.draw(tree, renderer, app::VANTOR_THEME, {}, ui::Layout(node), std::nullopt, {0, 0, size.width, size.height});
    benchmark::DoNotOptimize(renderer.pixel(1, 1));
    out.clear();
  }
}

void BM_Spinner(benchmark::State& s) { frames(s, app::spinner<Msg>(), {48, 48}, true); }
void BM_SpinnerFrameClearOnly(benchmark::State& s) { frames(s, app::spinner<Msg>(), {48, 48}, false); }
void BM_AnimatedBorder(benchmark::State& s) { frames(s, app::AnimatedBorder<Msg>(), {36, 36}, true); }
void BM_AnimatedBorderFrameClearOnly(benchmark::State& s) { frames(s, app::AnimatedBorder<Msg>(), {36, 36}, false); }
void BM_SplashLogo(benchmark::State& s) { frames(s, app::SplashLogo<Msg>(Msg{}), {575, 568}, true); }
void BM_SplashLogoFrameClearOnly(benchmark::State& s) { frames(s, app::SplashLogo<Msg>(Msg{}), {575, 568}, false); }

BENCHMARK(BM_Spinner);
BENCHMARK(BM_SpinnerFrameClearOnly);
BENCHMARK(BM_AnimatedBorder);
BENCHMARK(BM_AnimatedBorderFrameClearOnly);
BENCHMARK(BM_SplashLogo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplashLogoFrameClearOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
