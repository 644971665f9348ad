// One frame of the program's main window (980 x 625) over the game's asset manager holding
// 1,000,000 assets: the application's view built from the state, the tree diff, the layout and
// the drawing, with the table scrolled to row 500,000 and its 50 rows built (cells asked of the
// manager on every frame). The reference measured in the same run is a copy of one frame's
// pixels; the view alone (build only) shows how the frame's time divides, and a redraw of an
// animation frame (no view, no layout) what a turning border costs per frame.
//
//   build/release/bench/main_window_bench
//   MAIN_WINDOW_BENCH_PNG=frame.png build/release/bench/main_window_bench   (also saves a frame)
//
// Goal: under 8 ms per frame.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <vantor/app/app_state.h>
#include <vantor/app/components/preview.h>
#include <vantor/app/theme.h>
#include <vantor/app/view.h>
#include <vantor/threads/thread_pool.h>
#include <vantor/ui/ui.h>

#include "app_description.h"
#include "asset.h"
#include "bench_model.h"
#include "asset_list.h"
#include "asset_map.h"
#include "duskreaver.h"

namespace {

using namespace vantor;

constexpr ui::Size WINDOW{980, 625};
constexpr std::uint64_t ASSETS = 1'000'000;
constexpr std::uint64_t FIRST_ROW = 500'000;

// A manager whose tables hold `count` assets: images, models, animations and materials named
// like the game's, as a load would leave them.
std::shared_ptr<duskreaver::GameAssetManager> million_assets(std::uint64_t count) {
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  auto container = std::make_shared<const duskreaver::ResourceContainer>(
      duskreaver::ResourceContainer{"/games/duskreaver4/@resources.csv"});
  std::vector<duskreaver::Asset> assets;
  assets.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    duskreaver::ResourceEntry entry;
    entry.container = container;
    for (std::size_t b = 0; b < 8; ++b) entry.key[b] = static_cast<std::uint8_t>(i >> (8 * b));
    entry.key[15] = 0x5a;
    using duskreaver::Asset;
    using duskreaver::AssetStatus;
    switch (i % 4) {
      case 0:
        entry.name = fmt::format("textures/environment/rock_{:07}_albedo", i);
        assets.push_back(Asset::image(std::move(entry), AssetStatus::Loaded, 2048, 1024));
        break;
      case 1:
        entry.name = fmt::format("models/characters/npc_{:07}_body_lod0", i);
        assets.push_back(Asset::model(std::move(entry), AssetStatus::Exported, 7, 91));
        break;
      case 2:
        entry.name = fmt::format("animations/npc/walk_cycle_{:07}", i);
        assets.push_back(Asset::animation(std::move(entry), AssetStatus::Loaded, 30, 120));
        break;
      default:
        entry.name = fmt::format("materials/environment/rock_{:07}", i);
        assets.push_back(Asset::material(std::move(entry), AssetStatus::Loaded));
        break;
    }
  }
  const duskreaver::AssetTables& tables = manager->tables();
  {
    auto map = tables.assets->write();
    map->insert(std::move(assets));
  }
  auto list = duskreaver::AssetList::build(*tables.assets->read(), app::Settings{}.load_settings);
  *tables.ids->write() = std::move(list);
  return manager;
}

struct Fixture {
  std::unique_ptr<app::App> app;
  ui::TextEngine text;
  ui::Renderer renderer{text, static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height)};
  ui::Element<app::Message> root;
  ui::Tree tree;
  ui::Node layout;

  // `picture`: the header shows a picture in its animated border.
  explicit Fixture(bool picture) {
    threads::init_thread_pool();
    static const std::shared_ptr<duskreaver::GameAssetManager> manager = million_assets(ASSETS);
    app::AppState state = duskreaver::describe_application();
    state.asset_manager = manager;
    if (state.asset_manager->shown_count() != ASSETS) std::abort();
    state.first_row = FIRST_ROW;
    state.end_row = FIRST_ROW + app::VISIBLE_ROWS;
    state.selection = {FIRST_ROW + 3, FIRST_ROW + 4};
    app = std::make_unique<app::App>(std::move(state), ui::WindowId::unique(), ui::WindowId::unique());
    if (picture) {
      auto image = ui::ImageHandle::from_rgba(32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 200));
      if (!image) std::abort();
      app->main_window.header_image = *image;
    }
    root = app::view(*app, app->main_window.id);
    tree = ui::Tree::make(root.widget());
    layout = root.widget().layout(tree, text, ui::Limits{{0, 0}, WINDOW});
    // Scroll the body to the built rows.
    struct Scroll final : ui::Operation {
      ui::WidgetId body;
      explicit Scroll(ui::WidgetId id) : body(id) {}
      void scrollable(const ui::WidgetId* id, ui::Rectangle, ui::Rectangle, ui::Vector,
                      ui::ScrollableOperable& s) override {
        if (id && *id == body) s.scroll_to({0, static_cast<float>(FIRST_ROW) * app::ROW_HEIGHT});
      }
    } scroll(app->main_window.component.list->body_scroll_id);
    root.widget().operate(tree, ui::Layout(layout), text, scroll);
  }

  void frame() {
    ui::Element<app::Message> next = app::view(*app, app->main_window.id);
    tree.diff(next.widget());
    root = std::move(next);
    layout = root.widget().layout(tree, text, ui::Limits{{0, 0}, WINDOW});
    renderer.begin_frame(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height),
                         app::VANTOR_THEME.palette.background);
    root.widget().draw(tree, renderer, app::VANTOR_THEME, ui::DrawStyle{app::VANTOR_THEME.palette.text},
                       ui::Layout(layout), ui::Point{300, 300}, ui::Rectangle{0, 0, WINDOW.width, WINDOW.height});
  }
};

Fixture& fixture(bool picture = false) {
  if (picture) {
    static Fixture f(true);
    return f;
  }
  static Fixture f(false);
  return f;
}

struct NoClipboard final : ui::Clipboard {
  std::optional<std::string> read() override { return std::nullopt; }
  void write(std::string) override {}
};

void BM_MainWindowFrame(benchmark::State& state) {
  Fixture& f = fixture();
  f.frame();
  if (const char* png = std::getenv("MAIN_WINDOW_BENCH_PNG")) (void)f.renderer.save_png(png);
  for (auto _ : state) {
    f.frame();
    benchmark::DoNotOptimize(f.renderer.pixel(20, 300));
  }
}

// A redraw as an animation asks for one: the animated border around a header picture (a game's
// asset manager may supply one; this game's does not) turning while the window has the focus.
// The redraw event goes through the tree and the whole window is drawn again, without a new view
// or layout, as the toolkit does it; at the border's 33 ms this is the focused window's cost.
void BM_MainWindowRedraw(benchmark::State& state) {
  Fixture& f = fixture(true);
  f.frame();
  NoClipboard clipboard;
  std::vector<app::Message> published;
  ui::Instant now = ui::Clock::now();
  const ui::Rectangle viewport{0, 0, WINDOW.width, WINDOW.height};
  for (auto _ : state) {
    now += std::chrono::milliseconds(33);
    ui::Shell<app::Message> shell(published, now);
    f.root.widget().update(f.tree, ui::Event(ui::window::Event(ui::window::RedrawRequested{now})),
                           ui::Layout(f.layout), ui::Point{300, 300}, f.text, clipboard, shell, viewport);
    if (shell.redraw_request().kind != ui::RedrawRequest::Kind::At) std::abort();  // the border asks again
    f.renderer.begin_frame(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height),
                           app::VANTOR_THEME.palette.background);
    f.root.widget().draw(f.tree, f.renderer, app::VANTOR_THEME, ui::DrawStyle{app::VANTOR_THEME.palette.text},
                         ui::Layout(f.layout), ui::Point{300, 300}, viewport);
    benchmark::DoNotOptimize(f.renderer.pixel(20, 300));
  }
}

void BM_MainWindowViewOnly(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    ui::Element<app::Message> next = app::view(*f.app, f.app->main_window.id);
    benchmark::DoNotOptimize(next.get());
  }
}

// The reference: copying one frame's pixels.
void BM_FrameCopy(benchmark::State& state) {
  vantor::bench::run_memcpy(state, static_cast<std::size_t>(WINDOW.width * WINDOW.height * 4));
}

BENCHMARK(BM_MainWindowFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowViewOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
