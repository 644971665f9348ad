// Fuzzes the GDeflate page decoder: the first two bytes choose the output space, the rest is
// the page. The decoder must never read past the page nor write past the space.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdeflate/gdeflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t space = (std::size_t{data[0]} | std::size_t{data[1]} << 8) * 4;
  // Exact-size copies so AddressSanitizer sees any read or write past either end.
  std::vector<std::uint8_t> page(data + 2, data + size);
  std::vector<std::uint8_t> out(space);
  static Decompressor* d = gdeflate_alloc_decompressor();
  std::size_t consumed = 0, produced = 0;
  const DecompressResult r = gdeflate_decompress_page(d, page.data(), page.size(), out.data(),
                                                      out.size(), &consumed, &produced);
  if (r == GDEFLATE_SUCCESS && (consumed > page.size() || produced > space)) __builtin_trap();
  return 0;
}
