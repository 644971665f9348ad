/*
 * Supplies the model writer benchmarks: a deterministic model, a scratch folder, a plain
 * buffered-write baseline and a memcpy floor. Both benchmarks registered per writer hold one
 * Shared through a shared_ptr, so the save function, output path and cached output size outlive
 * the registering call and are reused by every run.
 */
#include "bench_model.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <vector>

#include "vantor/core/buffered_writer.h"

namespace vantor::bench {

model::Model make_bench_model(std::size_t vertices, std::size_t faces) {
  using namespace vantor::model;
  Model m;
  m.up_axis = Axis::Y;
  // The 64 bones form one chain: bone i's parent is i - 1, and bone 0 gets -1.
  m.skeleton.bones.resize(64);
  for (std::size_t i = 0; i < m.skeleton.bones.size(); ++i) {
    m.skeleton.bones[i].name = "bone_" + std::to_string(i);
    m.skeleton.bones[i].parent = static_cast<std::int32_t>(i) - 1;
    m.skeleton.bones[i].local_position = {0, 1, 0};
  }
  for (int i = 0; i < 4; ++i) {
    Material mat;
    mat.name = "material_" + std::to_string(i);
    mat.insert_texture({"albedo_" + std::to_string(i), TextureUsage::Albedo, "", 1000u + i});
    mat.insert_texture({"normal_" + std::to_string(i), TextureUsage::Normal, "", 2000u + i});
    m.materials.push_back(mat);
  }
  Mesh mesh;
  mesh.name = "bench";
  mesh.material = 0;
  mesh.vertices = VertexBuffer::with_capacity(vertices, 2, 4, 1);
  std::uint32_t seed = 12345;
  // A linear congruential step; the top 24 bits of the seed divided by 2^24 give a float in [0,
  // 1).
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (std::size_t i = 0; i < vertices; ++i) {
    VertexMut v = mesh.vertices.create_vertex();
    v.set_position({next() * 100, next() * 100, next() * 100});
    v.set_normal({next(), next(), next()});
    v.set_uv(0, {next(), next()});
    v.set_uv(1, {next(), next()});
    for (std::size_t j = 0; j < 4; ++j)
      v.set_weight(j, {static_cast<std::uint16_t>((i + j) % 64), 0.25f});
    v.set_color(0, 0xFF000000u | static_cast<std::uint32_t>(i));
  }
  mesh.faces.reserve(faces);
  for (std::size_t f = 0; f < faces; ++f) {
    // Faces take three consecutive vertices modulo vertices, which must then be nonzero; with
    // 2,000,000 faces over 1,000,000 vertices, face 999,999 is (999999, 0, 1) and every triple
    // appears twice.
    auto a = static_cast<std::uint32_t>(f % vertices);
    mesh.faces.push_back({a, static_cast<std::uint32_t>((a + 1) % vertices), static_cast<std::uint32_t>((a + 2) % vertices)});
  }
  m.meshes.push_back(std::move(mesh));
  return m;
}

std::filesystem::path bench_output_dir() {
  auto dir = std::filesystem::temp_directory_path() / "talvex-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

bool plain_buffered_write(const std::filesystem::path& path, std::uint64_t bytes, std::size_t chunk) {
  std::vector<unsigned char> data(chunk, 0x5A);
  auto w = BufferedFileWriter::create(path);
  if (!w) return false;
  // The last write is cut short: 150 bytes in 64-byte chunks go out as 64, 64 and 22.
  for (std::uint64_t done = 0; done < bytes; done += chunk) w->write(data.data(), std::min<std::uint64_t>(chunk, bytes - done));
  return w->finish().has_value();
}

void register_model_write_benchmarks(const char* name, const char* extension, ModelSaveFn save) {
  struct Shared {
    ModelSaveFn save;
    std::filesystem::path path;
    std::uintmax_t size = 0;
    // A function-local static, so the model is built once on first use and every registration
    // shares it.
    const model::Model& model() {
      static const model::Model m = make_bench_model();
      return m;
    }
    std::uintmax_t file_size() {
      // The first call saves once more to learn the size; a failed save leaves 0, so the next call
      // tries again.
      if (size == 0 && save(path, model())) size = std::filesystem::file_size(path);
      return size;
    }
  };
  auto shared = std::make_shared<Shared>(Shared{std::move(save), bench_output_dir() / (std::string("bench.") + extension)});
  benchmark::RegisterBenchmark(name, [shared](benchmark::State& state) {
    const auto& model = shared->model();
    for (auto _ : state) {
      auto r = shared->save(shared->path, model);
      if (!r) state.SkipWithError(r.error().message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(shared->file_size() * state.iterations()));
    state.counters["file_MB"] = static_cast<double>(shared->file_size()) / 1e6;
  })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  benchmark::RegisterBenchmark((std::string(name) + "_PlainBufferedWrite").c_str(), [shared](benchmark::State& state) {
    // The baseline writes as many bytes as the model file; a failed model save makes this 0 and
    // nothing is written.
    const std::uintmax_t bytes = shared->file_size();
    auto path = bench_output_dir() / "plain.bin";
    for (auto _ : state) {
      if (!plain_buffered_write(path, bytes)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

void run_memcpy(benchmark::State& state, std::size_t bytes) {
  // Both buffers are written before timing starts; DoNotOptimize and ClobberMemory keep the copy
  // from being removed.
  std::vector<char> source(bytes, 1), target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

}  // namespace vantor::bench
