#pragma once
// The vector symbol loops of the GDeflate decoder: several lanes' turns decoded at once. With
// AVX-512 (F, BW, VL, DQ) and BMI2 a step is a whole pass (lanes 0 to 31); with AVX2 and BMI2 it
// is a group of 8 lanes (8 consecutive turns). A step is made only when its result is exactly
// what the same turns of the scalar loop give; anything unusual (the end of a block, a distance
// before the page's output, too little input or output room) stops the loop before that step
// and leaves it to the scalar loop. x86-64 only, chosen at run time; elsewhere it never runs.

#include <cstddef>
#include <cstdint>

#include "lanes.h"

namespace gdeflate {

// Positions are 32-bit in the vector loops: they are given at most this much room.
inline constexpr std::size_t VECTOR_SPACE_LIMIT = 0x7FFFFFFF;

enum class VectorLoop : unsigned { None = 0, Avx2 = 1, Avx512 = 2 };

// The best loop this processor can run.
VectorLoop best_vector_loop();

// The loop in use: the best one, at most the limit (the limit starts at Avx512).
VectorLoop vector_loop();

// Sets the limit for the whole process (tests compare the loops, benchmarks time them); returns
// the previous limit. The limit changes only the speed, never the results.
VectorLoop limit_vector_loop(VectorLoop limit);

// Decodes steps of the current Huffman block, starting at lane 0, from `in` (up to `in_end`)
// into `out` at `op` (room up to `out_end`, which lies at most VECTOR_SPACE_LIMIT bytes after
// `out`), with the literal/length table followed by the distance table in `tables`. Advances
// `in`, `op` and the lanes past every step made and returns the lane whose turn is next (0 when
// nothing was done); the lanes' pending matches are copied in the turns that decode their
// distances, as in the scalar loop.
unsigned decode_passes_vector(VectorLoop loop, const std::uint32_t* tables, Lane* lanes,
                              const std::uint8_t*& in, const std::uint8_t* in_end,
                              std::uint8_t* out, std::uint8_t*& op, std::uint8_t* out_end);

}  // namespace gdeflate
