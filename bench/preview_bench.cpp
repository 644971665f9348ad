// Preview loading from a fake install, as the preview job runs it (through the manager, the
// answer sent into a channel), without the viewport's drawing: a 2048 x 2048 BC7 image stored
// with its twelve mips; a 100,000-triangle model with two materials and four 2048 x 2048 BC7
// textures (the preview loads each material's Albedo texture); and a material of two of those
// textures. memcpy of one image's bytes is the floor.
//
// Goals: the image under 50 ms, the model with its textures under 150 ms.

#include <benchmark/benchmark.h>

#include <filesystem>

#include <vantor/app/message.h>
#include <vantor/threads/thread_pool.h>

#include "bench_model.h"
#include "duskreaver.h"
#include "export_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace duskreaver;

constexpr std::uint32_t SIDE = 2048;
constexpr std::uint32_t BC7 = 98;

// A BC7 image asset of SIDE x SIDE with every mip stored as a member of its own.
testing::FakeAsset bc7_image(std::uint32_t key_seed, std::string name) {
  std::uint32_t levels = 0;
  for (std::uint32_t s = SIDE; s >= 1; s /= 2) ++levels;
  std::vector<testing::FakeMember> members{
      testing::FakeMember{"Image.img", testing::image_header({BC7, SIDE, SIDE, levels})}};
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint32_t side = std::max(SIDE >> level, 1u);
    const std::uint64_t blocks = (side + 3) / 4;
    members.push_back(testing::FakeMember{"mip" + std::to_string(level) + ".img",
                                          testing::image_mip(blocks, blocks * 16, static_cast<std::uint8_t>(key_seed)),
                                          false});
  }
  return testing::fake_asset(key_seed, std::move(name), "Texture", std::move(members));
}

struct Install {
  std::unique_ptr<GameAssetManager> manager;
  std::uint64_t image_row = 0, model_row = 0, material_row = 0;
};

const Install& install() {
  static const Install i = [] {
    const fs::path folder = vantor::bench::bench_output_dir() / "preview";
    fs::remove_all(folder);
    testing::FakeIndex index;
    index.file_name = "@preview.csv";
    const auto k = testing::make_key;
    for (std::uint32_t t = 0; t < 4; ++t) index.assets.push_back(bc7_image(1 + t, "bench/tex_" + std::to_string(t)));
    index.assets.push_back(
        testing::material_asset(10, "bench/mat_a", {{"BaseColorMap", k(1)}, {"NormalMap", k(2)}}));
    index.assets.push_back(
        testing::material_asset(11, "bench/mat_b", {{"BaseColorMap", k(3)}, {"NormalMap", k(4)}}));
    index.assets.push_back(
        testing::grid_model_asset(20, "bench/model", 100'000, {{"a", k(10)}, {"b", k(11)}}));
    testing::FakeGame game;
    game.indices.push_back(std::move(index));
    Install out;
    out.manager = testing::load_export_game(folder, game);
    for (std::uint64_t r = 0; r < out.manager->shown_count(); ++r) {
      const std::string name = out.manager->row_cells(r)[0].text;
      if (name == "bench/tex_0") out.image_row = r;
      if (name == "bench/model") out.model_row = r;
      if (name == "bench/mat_a") out.material_row = r;
    }
    return out;
  }();
  return i;
}

void preview_row(benchmark::State& state, std::uint64_t row) {
  const Install& i = install();
  std::uint64_t id = 0;
  for (auto _ : state) {
    auto [controller, receiver] = vantor::app::controller_channel();
    i.manager->preview(vantor::app::Settings{}, row, false, ++id, controller);
    auto answer = receiver.try_recv();
    const auto* result = answer ? std::get_if<vantor::app::Message::PreviewResult>(&answer->payload) : nullptr;
    if (result == nullptr || std::holds_alternative<vantor::app::AssetPreview::Failed>(result->preview.payload) ||
        std::holds_alternative<vantor::app::AssetPreview::NotSupported>(result->preview.payload)) {
      state.SkipWithError("the preview did not load");
      break;
    }
    state.PauseTiming();
    answer.reset();  // dropping the answer is not the preview's cost
    state.ResumeTiming();
  }
}

void BM_PreviewImageBc7_2048(benchmark::State& state) { preview_row(state, install().image_row); }
void BM_PreviewModel100kTrianglesWithTextures(benchmark::State& state) { preview_row(state, install().model_row); }
void BM_PreviewMaterialTwoTextures(benchmark::State& state) { preview_row(state, install().material_row); }

// The floor: memcpy of one 2048 x 2048 BC7 level (4 MiB).
void BM_MemcpyOfOneImage(benchmark::State& state) {
  vantor::bench::run_memcpy(state, std::size_t{SIDE} * SIDE);  // BC7: one byte per pixel
}

}  // namespace

BENCHMARK(BM_PreviewImageBc7_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewModel100kTrianglesWithTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewMaterialTwoTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOfOneImage)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
