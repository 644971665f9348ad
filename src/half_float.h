#pragma once
// Half-precision (IEEE 754 binary16) to f32 widening: exact for every value, subnormals,
// infinities and NaN payloads kept, a signalling NaN made quiet. The processor's conversion
// instruction (F16C) is used where it exists; the software path gives the same bits.

#include <cstddef>
#include <cstdint>

namespace duskreaver {

// The f32 of one half, in software.
float widen_half_soft(std::uint16_t half) noexcept;

// Widens `n` (at most 4) little-endian halves at `src` into `dst`.
void widen_halves(const std::uint8_t* src, float* dst, std::size_t n) noexcept;

// Whether widen_halves uses the processor's instruction (for tests).
bool half_widening_uses_f16c() noexcept;

}  // namespace duskreaver
