#pragma once
// The benchmark model shared by the model writer benchmarks: 1,000,000 vertices with 2 UV
// layers, 4 influences and 1 colour layer, 2,000,000 faces, 64 bones, 4 materials.

#include <cstdint>
#include <filesystem>

#include "vantor/model/model.h"

namespace vantor::bench {

// Builds the model (deterministic contents).
model::Model make_bench_model(std::size_t vertices = 1'000'000, std::size_t faces = 2'000'000);

// A scratch folder for benchmark output (under the system's temporary folder).
std::filesystem::path bench_output_dir();

// Writes `bytes` bytes to `path` through an 8 KiB buffered file writer in chunks of `chunk`
// bytes: the plain-write baseline the writers are measured against. False on a failure.
bool plain_buffered_write(const std::filesystem::path& path, std::uint64_t bytes, std::size_t chunk = 64);

}  // namespace vantor::bench
