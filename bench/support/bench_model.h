#pragma once
// The benchmark model shared by the model writer benchmarks: 1,000,000 vertices with 2 UV
// layers, 4 influences and 1 colour layer, 2,000,000 faces, 64 bones, 4 materials.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "vantor/model/model.h"

namespace vantor::bench {

// Builds the model (deterministic contents).
model::Model make_bench_model(std::size_t vertices = 1'000'000, std::size_t faces = 2'000'000);

// A scratch folder for benchmark output (under the system's temporary folder).
std::filesystem::path bench_output_dir();

// Writes `bytes` bytes to `path` through an 8 KiB buffered file writer in chunks of `chunk`
// bytes: the plain-write baseline the writers are measured against. False on a failure.
bool plain_buffered_write(const std::filesystem::path& path, std::uint64_t bytes, std::size_t chunk = 64);

// The floor a benchmark is measured against: runs `state` copying `bytes` bytes with memcpy
// each iteration, reporting bytes per second.
void run_memcpy(benchmark::State& state, std::size_t bytes);

// Registers two benchmarks: `name` writes the shared benchmark model with `save` to
// <bench dir>/bench.<extension> and reports MB/s of the written file; `name`_PlainBufferedWrite
// writes the same byte count through a plain buffered writer in the same run.
using ModelSaveFn = std::function<Result<void>(std::filesystem::path, const model::Model&)>;
void register_model_write_benchmarks(const char* name, const char* extension, ModelSaveFn save);

}  // namespace vantor::bench
