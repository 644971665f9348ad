// Fuzzes the GDeflate page decoder: the first two bytes choose the output space, the rest is
// the page. The decoder must never read past the page nor write past the space, and every
// symbol loop this processor can run (scalar, AVX2, AVX-512) must give the same result.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdeflate/gdeflate.h"
#include "vector_passes.h"

namespace {

struct Outcome {
  DecompressResult result;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  std::vector<std::uint8_t> out;
};

Outcome decode(const std::vector<std::uint8_t>& page, std::size_t space,
               gdeflate::VectorLoop loop) {
  static Decompressor* d = gdeflate_alloc_decompressor();
  gdeflate::limit_vector_loop(loop);
  Outcome o;
  o.out.assign(space, 0);  // exact size, so AddressSanitizer sees any write past the end
  o.result = gdeflate_decompress_page(d, page.data(), page.size(), o.out.data(), o.out.size(),
                                      &o.consumed, &o.produced);
  if (o.result == GDEFLATE_SUCCESS && (o.consumed > page.size() || o.produced > space)) {
    __builtin_trap();
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t space = (std::size_t{data[0]} | std::size_t{data[1]} << 8) * 4;
  // An exact-size copy so AddressSanitizer sees any read past the end.
  const std::vector<std::uint8_t> page(data + 2, data + size);
  const Outcome scalar = decode(page, space, gdeflate::VectorLoop::None);
  for (auto loop : {gdeflate::VectorLoop::Avx2, gdeflate::VectorLoop::Avx512}) {
    if (gdeflate::best_vector_loop() < loop) break;
    const Outcome vector = decode(page, space, loop);
    if (vector.result != scalar.result) __builtin_trap();
    // After a failure only the result is defined.
    if (scalar.result == GDEFLATE_SUCCESS &&
        (vector.consumed != scalar.consumed || vector.produced != scalar.produced ||
         vector.out != scalar.out)) {
      __builtin_trap();
    }
  }
  return 0;
}
