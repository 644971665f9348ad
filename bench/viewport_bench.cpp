// Preview renderer timings for a 100,000-triangle skinned model at 1280 x 720:
//   BM_FirstFrame   new controller, resize, model upload (buffers, pipelines, texture), one frame
//   BM_SetModel     model upload alone
//   BM_RenderFrame  one frame of the model as it stands (solid, wireframe), and of the empty
//                   scene (grid only) as the floor that clearing, resolving and reading back cost
// The model is a sphere of 250 x 200 quads with 4 influences per vertex over 64 bones, one
// textured material and one UV layer, the shape of a game model rather than random triangles.

#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "vantor/viewport/preview_controller.h"

namespace {

using namespace vantor;

constexpr std::uint32_t ROWS = 250;
constexpr std::uint32_t COLUMNS = 200;  // 2 x 250 x 200 = 100,000 triangles

model::Model make_sphere_model() {
  model::Model m;
  m.up_axis = model::Axis::Y;
  m.skeleton.bones.resize(64);
  for (std::size_t i = 0; i < m.skeleton.bones.size(); ++i) {
    m.skeleton.bones[i].parent = static_cast<std::int32_t>(i) - 1;
    m.skeleton.bones[i].world_position = {0, -40.0f + 80.0f * static_cast<float>(i) / 63.0f, 0};
  }
  m.materials.resize(1);
  model::Mesh mesh;
  mesh.material = 0;
  mesh.vertices = model::VertexBuffer::with_capacity((ROWS + 1) * (COLUMNS + 1), 1, 4, 0);
  const float radius = 40.0f;
  for (std::uint32_t r = 0; r <= ROWS; ++r) {
    const float polar = 3.1415927f * static_cast<float>(r) / ROWS;
    for (std::uint32_t c = 0; c <= COLUMNS; ++c) {
      const float azimuth = 6.2831855f * static_cast<float>(c) / COLUMNS;
      const model::Vector3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position({n.x * radius, n.y * radius, n.z * radius});
      v.set_normal(n);
      v.set_uv(0, {static_cast<float>(c) / COLUMNS, static_cast<float>(r) / ROWS});
      for (std::size_t j = 0; j < 4; ++j) {
        v.set_weight(j, {static_cast<std::uint16_t>((r * 64 / (ROWS + 1) + j) % 64), 0.25f});
      }
    }
  }
  for (std::uint32_t r = 0; r < ROWS; ++r) {
    for (std::uint32_t c = 0; c < COLUMNS; ++c) {
      const std::uint32_t a = r * (COLUMNS + 1) + c;
      const std::uint32_t b = a + COLUMNS + 1;
      mesh.faces.push_back({a, a + 1, b});
      mesh.faces.push_back({a + 1, b + 1, b});
    }
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

std::vector<std::optional<texture::Image>> make_textures() {
  auto image = texture::Image::create(texture::ImageFormat::R8G8B8A8_UNORM, 256, 256, 1);
  auto frame = image->create_frame();
  for (std::size_t i = 0; i < (*frame)->size(); ++i) (**frame)[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::optional<texture::Image>> images;
  images.push_back(std::move(*image));
  return images;
}

const model::Model& sphere() {
  static const model::Model m = make_sphere_model();
  return m;
}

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
    if (!controller->renderer().set_model("sphere", sphere(), make_textures())) {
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
    if (!controller->renderer().set_model("sphere", sphere(), make_textures())) {
      state.SkipWithError("set_model failed");
      return;
    }
  }
}
BENCHMARK(BM_SetModel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderFrame(benchmark::State& state) {
  auto controller = make_controller(state);
  if (!controller) return;
  if (state.range(0) != 2 && !controller->renderer().set_model("sphere", sphere(), make_textures())) {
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
