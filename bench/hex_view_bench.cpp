// One frame of the hex view in its vertical scrollable, filling a 980 x 625 window (view build,
// tree diff, layout, drawing of the visible rows, the sticky header and the scrollbar), scrolled
// to the middle of a 1 GiB buffer, against the same frame over a 64 KiB buffer.
//
//   build/release/bench/hex_view_bench
//
// Goal: under 4 ms per frame at the middle of the 1 GiB buffer.
//
// The 1 GiB buffer takes 1 MiB of memory: one 1 MiB memfd of varied bytes mapped 1024 times
// side by side over a reserved 1 GiB range, so every row has real, differing bytes to draw.
// "Still" frames redraw the same rows (their texts come from the text engine's cache);
// "Scrolling" frames move one screen further every iteration, so every text is shaped anew.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "vantor/app/widgets/hex_view.h"
#include "vantor/ui/widget/scrollable.h"

namespace {

using namespace vantor;

struct Msg {};

constexpr ui::Size WINDOW{980, 625};
constexpr std::size_t MIB = 1u << 20;
constexpr std::size_t GIB = 1u << 30;

// 1 GiB of repeated 1 MiB pages, built once.
std::span<const std::uint8_t> gigabyte() {
  static std::span<const std::uint8_t> data = [] {
    int fd = memfd_create("hex-view-bench", 0);
    if (fd < 0 || ftruncate(fd, MIB) != 0) std::abort();
    std::vector<std::uint8_t> page(MIB);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& b : page) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
    if (pwrite(fd, page.data(), MIB, 0) != static_cast<ssize_t>(MIB)) std::abort();
    auto* base = static_cast<std::uint8_t*>(mmap(nullptr, GIB, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base == MAP_FAILED) std::abort();
    for (std::size_t at = 0; at < GIB; at += MIB)
      if (mmap(base + at, MIB, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) std::abort();
    close(fd);
    return std::span<const std::uint8_t>(base, GIB);
  }();
  return data;
}

std::span<const std::uint8_t> small() {
  static std::vector<std::uint8_t> data = [] {
    auto big = gigabyte();
    return std::vector<std::uint8_t>(big.begin(), big.begin() + 64 * 1024);
  }();
  return data;
}

ui::Element<Msg> view(std::span<const std::uint8_t> data) {
  return ui::scrollable<Msg>(ui::Element<Msg>(app::HexView<Msg>(data)))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .style(app::scrollable_style);
}

void frame(benchmark::State& state, std::span<const std::uint8_t> data, bool scrolling) {
  ui::TextEngine text;
  ui::Renderer renderer(text, static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height));
  ui::Element<Msg> root = view(data);
  ui::Tree tree = ui::Tree::make(root.widget());
  const double pitch = 21;
  const double rows = static_cast<double>(data.size() / 16);
  double scrolled = std::floor(rows / 2) * pitch + 7;
  const ui::Rectangle window{0, 0, WINDOW.width, WINDOW.height};
  for (auto _ : state) {
    ui::Element<Msg> next = view(data);  // a fresh tree of widgets every frame, as a view pass builds it
    tree.diff(next.widget());
    root = std::move(next);
    tree.state_as<ui::ScrollableState>().offset_y = ui::ScrollOffset::absolute(scrolled);
    ui::Node node = root.widget().layout(tree, text, ui::Limits{{0, 0}, WINDOW});
    renderer.begin_frame(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height), ui::Color::black());
    root.widget().draw(tree, renderer, app::VANTOR_THEME, {}, ui::Layout(node), std::nullopt, window);
    benchmark::DoNotOptimize(renderer.pixel(100, 100));
    if (scrolling) {
      scrolled += 30 * pitch;
      if (scrolled > (rows - 40) * pitch) scrolled = 7;
    }
  }
  state.counters["rows"] = rows;
}

void BM_HexFrameStill_1GiB(benchmark::State& s) { frame(s, gigabyte(), false); }
void BM_HexFrameStill_64KiB(benchmark::State& s) { frame(s, small(), false); }
void BM_HexFrameScrolling_1GiB(benchmark::State& s) { frame(s, gigabyte(), true); }
void BM_HexFrameScrolling_64KiB(benchmark::State& s) { frame(s, small(), true); }

BENCHMARK(BM_HexFrameStill_1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFrameStill_64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFrameScrolling_1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFrameScrolling_64KiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
