#pragma once
// Tile-stream helpers shared by the GDeflate benchmarks.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdeflate/gdeflate.h"

namespace gdeflate_bench {

// The pages of a tile stream (views into `stream`); empty when the container is malformed.
inline std::vector<InputPage> cut_pages(const std::vector<std::uint8_t>& stream) {
  std::vector<InputPage> pages;
  if (stream.size() < 8 || stream[0] != 4 || stream[1] != 0xFB) return pages;
  const unsigned tiles = stream[2] | stream[3] << 8;
  std::size_t at = 8 + 4 * std::size_t{tiles};
  if (stream.size() < at) return pages;
  auto entry = [&](unsigned k) {
    std::uint32_t v;
    std::memcpy(&v, stream.data() + 8 + 4 * k, 4);
    return v;
  };
  for (unsigned i = 0; i < tiles; ++i) {
    const std::uint32_t size = i == 0          ? entry(tiles > 1 ? 1 : 0)
                               : i + 1 < tiles ? entry(i + 1) - entry(i)
                                               : entry(0);
    if (stream.size() - at < size) return {};
    pages.push_back(InputPage{stream.data() + at, size});
    at += size;
  }
  return pages;
}

}  // namespace gdeflate_bench
