// Fuzzes the tile-stream container and its decoding: the first three bytes give the unpacked
// size, the rest is the stream.

#include <cstdint>
#include <vector>

#include "tile_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint32_t unpacked =
      data[0] | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16;
  const std::vector<std::uint8_t> stream(data + 3, data + size);
  const auto r = duskreaver::decompress_tile_stream(stream, unpacked);
  if (r && r->size() != unpacked) __builtin_trap();
  return 0;
}
