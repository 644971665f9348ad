/*
 * Builds a deterministic byte corpus from a fixed-seed std::mt19937: it appends chunks of 4096 to
 * 64095 bytes, each randomly text words, 16-byte records, random bytes, or a zero run followed by
 * a ramp, then trims the result to size.
 */
#include "bench_corpus.h"

#include <cstring>
#include <random>

namespace vantor::bench {

std::vector<std::uint8_t> make_mixed_corpus(std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(size);
  std::mt19937 rng(2026);
  static const char* words[] = {"the ",    "reaver ", "lantern ", "of ",    "dusk ", "gate ",
                                "hollow ", "vessel ", "ash ",     "crown ", "and ",  "bone ",
                                "mire ",   "spire ",  "wyrm ",    "oath "};
  while (out.size() < size) {
    const std::size_t chunk = 4096 + rng() % 60000;
    // Cases 0 and 1 both emit text, so words get two of the five picks.
    switch (rng() % 5) {
      case 0:
      case 1:
        for (std::size_t n = 0; n < chunk;) {
          const char* w = words[rng() % 16];
          const std::size_t len = std::strlen(w);
          out.insert(out.end(), w, w + len);
          n += len;
        }
        break;
      case 2:
        // Each record is three floats and two 16-bit indices in host byte order, and n steps by
        // 16, so a 4100-byte chunk gives 257 records, 4112 bytes.
        for (std::size_t n = 0; n < chunk; n += 16) {
          const float v[3] = {static_cast<float>(rng() % 1000) * 0.01f,
                              static_cast<float>(n % 977) * 0.5f, 1.0f};
          const std::uint16_t idx[2] = {static_cast<std::uint16_t>(n / 16),
                                        static_cast<std::uint16_t>(n / 16 + 1)};
          out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(v),
                     reinterpret_cast<const std::uint8_t*>(v) + 12);
          out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(idx),
                     reinterpret_cast<const std::uint8_t*>(idx) + 4);
        }
        break;
      case 3:
        for (std::size_t n = 0; n < chunk / 4; ++n) out.push_back(static_cast<std::uint8_t>(rng()));
        break;
      default:
        out.insert(out.end(), chunk / 2, 0);
        for (std::size_t n = 0; n < chunk / 2; ++n)
          out.push_back(static_cast<std::uint8_t>(n % 64));
        break;
    }
  }
  // Every case can overshoot its chunk, so the last one is cut back to exactly size.
  out.resize(size);
  return out;
}

}  // namespace vantor::bench
