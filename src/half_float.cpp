/*
 * Widens IEEE binary16 values to f32, either one at a time in software or up to four at once with
 * the F16C conversion instruction. widen_halves chooses the instruction only when has_f16c says
 * both the processor and the operating system support it; that answer is computed once and cached.
 * Otherwise widen_halves calls widen_half_soft once per element. Both paths read the halves from
 * unaligned bytes through memcpy.
 */
#include "half_float.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace duskreaver {

float widen_half_soft(std::uint16_t h) noexcept {
  const std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1F;
  std::uint32_t mantissa = h & 0x3FF;
  std::uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // A subnormal half is a normal f32: shift the leading 1 into the implicit place.
      int shift = 0;
      while ((mantissa & 0x400) == 0) {
        mantissa <<= 1;
        ++shift;
      }
      // Example: h = 0x0001, the smallest subnormal, shifts 10 times until bit 10 is set, giving
      // exponent 127 - 14 - 10 = 103, which is 2^-24; the leading 1 is then masked off because it
      // becomes implicit.
      bits = sign | static_cast<std::uint32_t>(127 - 14 - shift) << 23 | (mantissa & 0x3FF) << 13;
    }
  } else if (exponent == 31) {
    // Infinity keeps a zero mantissa, while a NaN keeps its payload in the top of the f32 mantissa
    // and also gets the quiet bit set.
    bits = sign | 0x7F800000u | mantissa << 13 | (mantissa ? 0x400000u : 0);
  } else {
    // Adding 112 rebiases the exponent from 15 to 127.
    bits = sign | (exponent + 112) << 23 | mantissa << 13;
  }
  return std::bit_cast<float>(bits);
}

namespace {

#if defined(__x86_64__)
__attribute__((target("f16c"))) void widen_f16c(const std::uint8_t* src, float* dst,
                                               std::size_t n) noexcept {
  // n must be at most 4: the buffer is zeroed so that unused lanes convert as zeros, and only its
  // low 8 bytes, four halves, are loaded.
  std::uint16_t halves[8] = {};
  std::memcpy(halves, src, 2 * n);
  float out[4];
  _mm_storeu_ps(out, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(halves))));
  std::memcpy(dst, out, 4 * n);
}

// Checked on first use, so a widening during static initialisation sees the answer too.
bool has_f16c() noexcept {
  // A function-local static is initialised once, on the first call, even when several threads call
  // at the same time.
  static const bool yes = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1, f16c = (c >> 29) & 1;
    if (!osxsave || !avx || !f16c) return false;
    // The instruction is VEX-encoded: the system must save the vector registers.
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // Bits 1 and 2 of XCR0 show that the system saves the SSE and AVX register state.
    return (lo & 6) == 6;
  }();
  return yes;
}
#else
bool has_f16c() noexcept { return false; }
#endif

}  // namespace

bool half_widening_uses_f16c() noexcept { return has_f16c(); }

void widen_halves(const std::uint8_t* src, float* dst, std::size_t n) noexcept {
#if defined(__x86_64__)
  if (has_f16c()) {
    widen_f16c(src, dst, n);
    return;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t h;
    std::memcpy(&h, src + 2 * i, 2);
    dst[i] = widen_half_soft(h);
  }
}

}  // namespace duskreaver
