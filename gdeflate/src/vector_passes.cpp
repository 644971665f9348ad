#include "vector_passes.h"

#include <atomic>

#include "decode_table.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#if !defined(__clang__)
// GCC 12 warns inside its own intrinsics, which start from deliberately undefined registers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define GDEFLATE_HAVE_AVX512_PATH 1
#else
#define GDEFLATE_HAVE_AVX512_PATH 0
#endif

namespace gdeflate {

namespace {

std::atomic<bool> switched_on{true};

#if GDEFLATE_HAVE_AVX512_PATH

// __builtin_cpu_supports also checks that the operating system saves the vector registers.
bool processor_has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

const bool has_avx512 = processor_has_avx512();

#define GDEFLATE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,bmi,bmi2,popcnt")))

// The bits of 32 lanes, 8 lanes to a register, and u32 values of 32 lanes, 16 to a register.
struct Bits {
  __m512i q[4];
};
struct Words {
  __m512i h[2];
};

// Shifts each lane's bits right by its amount (0 to 31).
GDEFLATE_AVX512 inline void shift_right(Bits& bits, const Words& amount) {
  for (unsigned h = 0; h < 2; ++h) {
    const __m512i a = amount.h[h];
    bits.q[2 * h] =
        _mm512_srlv_epi64(bits.q[2 * h], _mm512_cvtepu32_epi64(_mm512_castsi512_si256(a)));
    bits.q[2 * h + 1] =
        _mm512_srlv_epi64(bits.q[2 * h + 1], _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(a, 1)));
  }
}

// The low 32 bits of each lane's bits.
GDEFLATE_AVX512 inline Words low_words(const Bits& bits) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return Words{{_mm512_permutex2var_epi32(bits.q[0], even, bits.q[1]),
                _mm512_permutex2var_epi32(bits.q[2], even, bits.q[3])}};
}

// Inclusive prefix sums of 16 u32 lanes.
GDEFLATE_AVX512 inline __m512i prefix_sum16(__m512i x) {
  const __m512i zero = _mm512_setzero_si512();
  x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 15));
  x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 14));
  x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 12));
  x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 8));
  return x;
}

// A match copy that writes exactly its own bytes: one masked move when it is at most 64 bytes
// long and does not overlap its source, otherwise the scalar copy.
GDEFLATE_AVX512 inline void copy_match_avx512(std::uint8_t* dst, std::uint32_t distance,
                                              std::uint32_t length) {
  if (length <= 64 && distance >= length) {
    const __mmask64 k = _bzhi_u64(~std::uint64_t{0}, length);
    _mm512_mask_storeu_epi8(dst, k, _mm512_maskz_loadu_epi8(k, dst - distance));
    return;
  }
  copy_match(dst, distance, length);
}

GDEFLATE_AVX512 void passes_avx512(const std::uint32_t* tables, Lane* lanes,
                                   const std::uint8_t*& in_ref, const std::uint8_t* in_end,
                                   std::uint8_t* out, std::uint8_t*& op_ref,
                                   std::uint8_t* out_end) {
  // A pass takes at most one word per lane: two 64-byte loads cover it.
  constexpr std::ptrdiff_t PASS_INPUT = 4 * LANES;
  const std::uint8_t* in = in_ref;
  if (in_end - in < PASS_INPUT) return;
  const auto out_size = static_cast<std::uint32_t>(out_end - out);
  auto op_pos = static_cast<std::uint32_t>(op_ref - out);

  // The lanes' state, one field per register set.
  alignas(64) std::uint64_t lane_bits[LANES];
  alignas(64) std::uint32_t lane_count[LANES];
  alignas(64) std::uint32_t lane_length[LANES];
  alignas(64) std::uint32_t lane_position[LANES];
  for (unsigned i = 0; i < LANES; ++i) {
    lane_bits[i] = lanes[i].bits;
    lane_count[i] = lanes[i].count;
    lane_length[i] = lanes[i].match_length;
    lane_position[i] = static_cast<std::uint32_t>(lanes[i].match_position);
  }
  Bits bits;
  Words count, pending, position;
  for (unsigned k = 0; k < 4; ++k) bits.q[k] = _mm512_load_si512(lane_bits + 8 * k);
  for (unsigned h = 0; h < 2; ++h) {
    count.h[h] = _mm512_load_si512(lane_count + 16 * h);
    pending.h[h] = _mm512_load_si512(lane_length + 16 * h);
    position.h[h] = _mm512_load_si512(lane_position + 16 * h);
  }

  const __m512i one = _mm512_set1_epi32(1);
  const __m512i lane15 = _mm512_set1_epi32(15);
  const __m512i low_qwords =
      _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i high_qwords =
      _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  alignas(64) std::uint32_t values[LANES];
  alignas(64) std::uint32_t places[LANES];
  alignas(64) std::uint32_t lengths[LANES];

  while (in_end - in >= PASS_INPUT) {
    // Each lane's code: distances for a lane with a match pending, literals/lengths otherwise.
    Words low = low_words(bits);
    __mmask16 distance[2], subtable[2];
    Words table_start, entry;
    for (unsigned h = 0; h < 2; ++h) {
      distance[h] = _mm512_test_epi32_mask(pending.h[h], pending.h[h]);
      table_start.h[h] = _mm512_maskz_mov_epi32(distance[h], _mm512_set1_epi32(OFFSET_TABLE_START));
      __m512i index = _mm512_and_si512(low.h[h], _mm512_set1_epi32((1 << LITLEN_TABLE_BITS) - 1));
      index = _mm512_mask_and_epi32(index, distance[h], low.h[h],
                                    _mm512_set1_epi32((1 << OFFSET_TABLE_BITS) - 1));
      index = _mm512_add_epi32(index, table_start.h[h]);
      entry.h[h] = _mm512_i32gather_epi32(index, tables, 4);
      subtable[h] = _mm512_test_epi32_mask(entry.h[h], _mm512_set1_epi32(SUBTABLE_FLAG));
    }
    Bits next_bits = bits;
    Words next_count = count;
    if ((subtable[0] | subtable[1]) != 0) {
      // Long codewords: consume the main table's bits, then look up the subtable.
      Words main_bits;
      for (unsigned h = 0; h < 2; ++h) {
        main_bits.h[h] = _mm512_maskz_and_epi32(subtable[h], entry.h[h], _mm512_set1_epi32(0xF));
        next_count.h[h] = _mm512_sub_epi32(next_count.h[h], main_bits.h[h]);
      }
      shift_right(next_bits, main_bits);
      low = low_words(next_bits);
      for (unsigned h = 0; h < 2; ++h) {
        const __m512i e = entry.h[h];
        const __m512i sub_mask = _mm512_sub_epi32(
            _mm512_sllv_epi32(one, _mm512_and_si512(_mm512_srli_epi32(e, 8), _mm512_set1_epi32(0x1F))),
            one);
        const __m512i index =
            _mm512_add_epi32(_mm512_add_epi32(table_start.h[h], _mm512_srli_epi32(e, 16)),
                             _mm512_and_si512(low.h[h], sub_mask));
        entry.h[h] = _mm512_mask_i32gather_epi32(e, subtable[h], index, tables, 4);
      }
    }

    // The symbols' values (base plus extra bits) and the bits they used.
    Words value, used;
    __mmask16 literal[2], length[2];
    bool stop = false;
    for (unsigned h = 0; h < 2; ++h) {
      const __m512i e = entry.h[h];
      const __m512i codeword = _mm512_and_si512(e, _mm512_set1_epi32(0xF));
      const __m512i extra = _mm512_and_si512(_mm512_srli_epi32(e, 8), _mm512_set1_epi32(0x1F));
      const __m512i extra_bits = _mm512_and_si512(_mm512_srlv_epi32(low.h[h], codeword),
                                                  _mm512_sub_epi32(_mm512_sllv_epi32(one, extra), one));
      value.h[h] = _mm512_add_epi32(_mm512_srli_epi32(e, 16), extra_bits);
      used.h[h] = _mm512_add_epi32(codeword, extra);
      next_count.h[h] = _mm512_sub_epi32(next_count.h[h], used.h[h]);
      literal[h] = _mm512_test_epi32_mask(e, _mm512_set1_epi32(LITERAL_FLAG));
      length[h] = static_cast<__mmask16>(~(distance[h] | literal[h]));
      // The end of the block (a length of 0), or a distance before the page's output: the
      // scalar loop takes this pass.
      const __mmask16 end_of_block =
          _mm512_mask_cmpeq_epi32_mask(length[h], value.h[h], _mm512_setzero_si512());
      const __mmask16 too_far =
          _mm512_mask_cmpgt_epu32_mask(distance[h], value.h[h], position.h[h]);
      stop |= (end_of_block | too_far) != 0;
    }
    if (stop) break;
    shift_right(next_bits, used);

    // Output positions: a literal takes one byte, a length its match's bytes, in lane order.
    Words advance, sum;
    for (unsigned h = 0; h < 2; ++h) {
      advance.h[h] = _mm512_mask_mov_epi32(_mm512_maskz_mov_epi32(length[h], value.h[h]),
                                           literal[h], one);
      sum.h[h] = prefix_sum16(advance.h[h]);
    }
    sum.h[1] = _mm512_add_epi32(sum.h[1], _mm512_permutexvar_epi32(lane15, sum.h[0]));
    const auto produced = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lane15, sum.h[1]))));
    if (produced > out_size - op_pos) break;

    // Refills: each lane below 32 bits takes the next word, in lane order.
    Words refill_word;
    __mmask16 refill[2];
    for (unsigned h = 0; h < 2; ++h) {
      refill[h] = _mm512_cmplt_epu32_mask(next_count.h[h], _mm512_set1_epi32(32));
    }
    const unsigned taken0 = static_cast<unsigned>(_mm_popcnt_u32(refill[0]));
    const unsigned taken1 = static_cast<unsigned>(_mm_popcnt_u32(refill[1]));
    refill_word.h[0] = _mm512_maskz_expand_epi32(refill[0], _mm512_loadu_si512(in));
    refill_word.h[1] = _mm512_maskz_expand_epi32(refill[1], _mm512_loadu_si512(in + 4 * taken0));
    in += 4 * (taken0 + taken1);
    for (unsigned h = 0; h < 2; ++h) {
      // The word lands at bit `count` of the 64-bit lane: its low part shifted left, its high
      // part shifted right by 32 - count (a shift by 32 or more gives 0).
      const __m512i c = next_count.h[h];
      const __m512i lo = _mm512_sllv_epi32(refill_word.h[h], c);
      const __m512i hi = _mm512_srlv_epi32(refill_word.h[h], _mm512_sub_epi32(_mm512_set1_epi32(32), c));
      next_bits.q[2 * h] =
          _mm512_or_si512(next_bits.q[2 * h], _mm512_permutex2var_epi32(lo, low_qwords, hi));
      next_bits.q[2 * h + 1] =
          _mm512_or_si512(next_bits.q[2 * h + 1], _mm512_permutex2var_epi32(lo, high_qwords, hi));
      next_count.h[h] = _mm512_mask_add_epi32(c, refill[h], c, _mm512_set1_epi32(32));
    }

    // The pass's output: literal bytes at their places, then the copies of the matches whose
    // distances this pass decoded (their places come from earlier passes, so neither writes
    // what the other reads).
    const std::uint32_t literals = literal[0] | std::uint32_t{literal[1]} << 16;
    const std::uint32_t distances = distance[0] | std::uint32_t{distance[1]} << 16;
    const __m512i base = _mm512_set1_epi32(static_cast<int>(op_pos));
    Words place;
    for (unsigned h = 0; h < 2; ++h) {
      place.h[h] = _mm512_add_epi32(base, _mm512_sub_epi32(sum.h[h], advance.h[h]));
      _mm512_store_si512(values + 16 * h, value.h[h]);
      _mm512_store_si512(places + 16 * h,
                         _mm512_mask_mov_epi32(position.h[h], literal[h], place.h[h]));
      _mm512_store_si512(lengths + 16 * h, pending.h[h]);
    }
    for (std::uint32_t m = literals; m != 0; m &= m - 1) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
      out[places[i]] = static_cast<std::uint8_t>(values[i]);
    }
    for (std::uint32_t m = distances; m != 0; m &= m - 1) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
      copy_match_avx512(out + places[i], values[i], lengths[i]);
    }

    bits = next_bits;
    count = next_count;
    for (unsigned h = 0; h < 2; ++h) {
      pending.h[h] = _mm512_maskz_mov_epi32(length[h], value.h[h]);
      position.h[h] = _mm512_mask_mov_epi32(position.h[h], length[h], place.h[h]);
    }
    op_pos += produced;
  }

  for (unsigned k = 0; k < 4; ++k) _mm512_store_si512(lane_bits + 8 * k, bits.q[k]);
  for (unsigned h = 0; h < 2; ++h) {
    _mm512_store_si512(lane_count + 16 * h, count.h[h]);
    _mm512_store_si512(lane_length + 16 * h, pending.h[h]);
    _mm512_store_si512(lane_position + 16 * h, position.h[h]);
  }
  for (unsigned i = 0; i < LANES; ++i) {
    lanes[i].bits = lane_bits[i];
    lanes[i].count = lane_count[i];
    lanes[i].match_length = lane_length[i];
    lanes[i].match_position = lane_position[i];
  }
  in_ref = in;
  op_ref = out + op_pos;
}

#endif

}  // namespace

bool vector_passes_enabled() {
#if GDEFLATE_HAVE_AVX512_PATH
  return has_avx512 && switched_on.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

bool set_vector_passes(bool enabled) { return switched_on.exchange(enabled); }

void decode_passes_vector(const std::uint32_t* tables, Lane* lanes, const std::uint8_t*& in,
                          const std::uint8_t* in_end, std::uint8_t* out, std::uint8_t*& op,
                          std::uint8_t* out_end) {
#if GDEFLATE_HAVE_AVX512_PATH
  passes_avx512(tables, lanes, in, in_end, out, op, out_end);
#else
  (void)tables, (void)lanes, (void)in, (void)in_end, (void)out, (void)op, (void)out_end;
#endif
}

}  // namespace gdeflate
