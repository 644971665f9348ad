#pragma once
// The vector symbol loop of the GDeflate decoder: one whole pass (32 turns, lanes 0 to 31) at a
// time, every lane's symbol decoded at once. A pass is made only when its result is exactly
// what 32 scalar turns give; anything unusual (the end of a block, a distance before the
// page's output, too little input or output room) stops the loop before that pass and leaves
// it to the scalar loop. Built for x86-64 processors with AVX-512 (F, BW, VL, DQ) and BMI2,
// chosen at run time; elsewhere it never runs.

#include <cstddef>
#include <cstdint>

#include "lanes.h"

namespace gdeflate {

// Positions are 32-bit in the vector loop: it runs only for pages with at most this much room.
inline constexpr std::size_t VECTOR_SPACE_LIMIT = 0x7FFFFFFF;

// Whether decode_passes_vector does anything: the processor can run it and it is switched on.
bool vector_passes_enabled();

// Switches the vector loop on or off for the whole process (tests compare it with the scalar
// loop); returns the previous setting. Off has no effect on the results, only on speed.
bool set_vector_passes(bool enabled);

// Decodes whole passes of the current Huffman block, starting at lane 0, from `in` (up to
// `in_end`) into `out` at `op` (room up to `out_end`, which lies at most VECTOR_SPACE_LIMIT
// bytes after `out`), with the literal/length table followed by the distance table in `tables`.
// Advances `in`, `op` and the lanes past every pass made; the lanes' pending matches are
// copied in the pass that decodes their distances, as in the scalar loop.
void decode_passes_vector(const std::uint32_t* tables, Lane* lanes, const std::uint8_t*& in,
                          const std::uint8_t* in_end, std::uint8_t* out, std::uint8_t*& op,
                          std::uint8_t* out_end);

}  // namespace gdeflate
