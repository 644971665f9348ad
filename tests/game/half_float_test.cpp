// Half-precision widening: every one of the 65536 halves widens to the same bits in software
// and through the processor's instruction, and known values come out exactly.

#include "half_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace duskreaver {
namespace {

TEST(HalfFloat, KnownValuesWidenExactly) {
  struct Case {
    std::uint16_t half;
    std::uint32_t bits;
  };
  for (const Case& c : {Case{0x0000, 0x00000000}, Case{0x8000, 0x80000000}, Case{0x3C00, 0x3F800000},
                        Case{0xC000, 0xC0000000}, Case{0x3555, 0x3EAAA000}, Case{0x7BFF, 0x477FE000},
                        Case{0x0001, 0x33800000},  // the smallest subnormal, 2^-24
                        Case{0x03FF, 0x387FC000},  // the largest subnormal
                        Case{0x0400, 0x38800000},  // the smallest normal, 2^-14
                        Case{0x7C00, 0x7F800000}, Case{0xFC00, 0xFF800000},
                        Case{0x7E00, 0x7FC00000},    // quiet NaN
                        Case{0x7C01, 0x7FC02000},    // signalling NaN: made quiet, payload kept
                        Case{0xFD55, 0xFFEAA000}}) {  // negative signalling NaN
    EXPECT_EQ(std::bit_cast<std::uint32_t>(widen_half_soft(c.half)), c.bits) << std::hex << c.half;
    float via_dispatch;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(c.half), static_cast<std::uint8_t>(c.half >> 8)};
    widen_halves(bytes, &via_dispatch, 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(via_dispatch), c.bits) << std::hex << c.half;
  }
}

TEST(HalfFloat, EveryHalfWidensAlikeInSoftwareAndOnTheProcessor) {
  // Four at a time, as the model reader asks for them; the last group is a short one.
  std::uint32_t mismatches = 0;
  for (std::uint32_t h = 0; h < 65536; h += 3) {
    std::uint8_t bytes[8] = {};
    const std::size_t n = h + 3 <= 65536 ? 3 : 65536 - h;
    for (std::size_t k = 0; k < n; ++k) {
      bytes[2 * k] = static_cast<std::uint8_t>(h + k);
      bytes[2 * k + 1] = static_cast<std::uint8_t>((h + k) >> 8);
    }
    float out[4] = {-7, -7, -7, -7};
    widen_halves(bytes, out, n);
    for (std::size_t k = 0; k < n; ++k) {
      mismatches += std::bit_cast<std::uint32_t>(out[k]) !=
                    std::bit_cast<std::uint32_t>(widen_half_soft(static_cast<std::uint16_t>(h + k)));
    }
    EXPECT_EQ(out[3], -7.0f);  // nothing written past n
  }
  EXPECT_EQ(mismatches, 0u) << (half_widening_uses_f16c() ? "F16C" : "software");
}

}  // namespace
}  // namespace duskreaver
