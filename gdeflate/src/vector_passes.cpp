#include "vector_passes.h"

#include <algorithm>
#include <atomic>

#include "decode_table.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#if !defined(__clang__)
// GCC 12 warns inside its own intrinsics, which start from deliberately undefined registers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define GDEFLATE_HAVE_VECTOR_LOOPS 1
#else
#define GDEFLATE_HAVE_VECTOR_LOOPS 0
#endif

namespace gdeflate {

namespace {

std::atomic<VectorLoop> limit{VectorLoop::Avx512};

#if GDEFLATE_HAVE_VECTOR_LOOPS

// __builtin_cpu_supports also checks that the operating system saves the vector registers.
VectorLoop processor_vector_loop() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2") ||
      !__builtin_cpu_supports("popcnt")) {
    return VectorLoop::None;
  }
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
    return VectorLoop::Avx512;
  }
  return VectorLoop::Avx2;
}

// The lanes' state, one array per field, for the vector registers.
struct LaneColumns {
  alignas(64) std::uint64_t bits[LANES];
  alignas(64) std::uint32_t count[LANES];
  alignas(64) std::uint32_t length[LANES];
  alignas(64) std::uint32_t position[LANES];

  explicit LaneColumns(const Lane* lanes) {
    for (unsigned i = 0; i < LANES; ++i) {
      bits[i] = lanes[i].bits;
      count[i] = lanes[i].count;
      length[i] = lanes[i].match_length;
      position[i] = static_cast<std::uint32_t>(lanes[i].match_position);
    }
  }
  void store(Lane* lanes) const {
    for (unsigned i = 0; i < LANES; ++i) {
      lanes[i] = Lane{bits[i], count[i], length[i], position[i]};
    }
  }
};

#define GDEFLATE_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,bmi,bmi2,popcnt")))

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
    bits.q[2 * h + 1] = _mm512_srlv_epi64(bits.q[2 * h + 1],
                                          _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(a, 1)));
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
  LaneColumns columns(lanes);
  Bits bits;
  Words count, pending, position;
  for (unsigned k = 0; k < 4; ++k) bits.q[k] = _mm512_load_si512(columns.bits + 8 * k);
  for (unsigned h = 0; h < 2; ++h) {
    count.h[h] = _mm512_load_si512(columns.count + 16 * h);
    pending.h[h] = _mm512_load_si512(columns.length + 16 * h);
    position.h[h] = _mm512_load_si512(columns.position + 16 * h);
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
            _mm512_sllv_epi32(one,
                              _mm512_and_si512(_mm512_srli_epi32(e, 8), _mm512_set1_epi32(0x1F))),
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
      const __m512i extra_bits =
          _mm512_and_si512(_mm512_srlv_epi32(low.h[h], codeword),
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
      advance.h[h] =
          _mm512_mask_mov_epi32(_mm512_maskz_mov_epi32(length[h], value.h[h]), literal[h], one);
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
      const __m512i hi =
          _mm512_srlv_epi32(refill_word.h[h], _mm512_sub_epi32(_mm512_set1_epi32(32), c));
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

  for (unsigned k = 0; k < 4; ++k) _mm512_store_si512(columns.bits + 8 * k, bits.q[k]);
  for (unsigned h = 0; h < 2; ++h) {
    _mm512_store_si512(columns.count + 16 * h, count.h[h]);
    _mm512_store_si512(columns.length + 16 * h, pending.h[h]);
    _mm512_store_si512(columns.position + 16 * h, position.h[h]);
  }
  columns.store(lanes);
  in_ref = in;
  op_ref = out + op_pos;
}

#define GDEFLATE_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// For each 8-bit set of lanes taking a word: the word each lane takes (its rank in the set).
struct ExpandIndices {
  alignas(32) std::uint32_t index[256][8];
};

constexpr ExpandIndices make_expand_indices() {
  ExpandIndices t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned rank = 0;
    for (unsigned l = 0; l < 8; ++l) t.index[m][l] = (m >> l) & 1 ? rank++ : 0;
  }
  return t;
}

constexpr ExpandIndices EXPAND_INDICES = make_expand_indices();

// The low 32 bits of four lanes' bits in each of `b0` (lanes 0-3) and `b1` (lanes 4-7).
GDEFLATE_AVX2 inline __m256i low_words8(__m256i b0, __m256i b1) {
  const __m256 even = _mm256_shuffle_ps(_mm256_castsi256_ps(b0), _mm256_castsi256_ps(b1),
                                        _MM_SHUFFLE(2, 0, 2, 0));  // lanes 0 1 4 5 | 2 3 6 7
  return _mm256_permute4x64_epi64(_mm256_castps_si256(even), _MM_SHUFFLE(3, 1, 2, 0));
}

// Shifts each of 8 lanes' bits right by its amount (0 to 31).
GDEFLATE_AVX2 inline void shift_right8(__m256i& b0, __m256i& b1, __m256i amount) {
  b0 = _mm256_srlv_epi64(b0, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(amount)));
  b1 = _mm256_srlv_epi64(b1, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(amount, 1)));
}

GDEFLATE_AVX2 inline bool any(__m256i mask) { return !_mm256_testz_si256(mask, mask); }

GDEFLATE_AVX2 inline unsigned lane_bits8(__m256i mask) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

// One group of 8 lanes (8 consecutive turns) starting at lane `first`. False, with nothing
// changed, when the scalar loop must take these turns.
GDEFLATE_AVX2 inline bool group_avx2(const std::uint32_t* tables, LaneColumns& lanes,
                                     unsigned first, const std::uint8_t*& in, std::uint8_t* out,
                                     std::uint32_t& op_pos, std::uint32_t out_size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  __m256i b0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.bits + first));
  __m256i b1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.bits + first + 4));
  __m256i count = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.count + first));
  const __m256i pending = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.length + first));
  const __m256i position =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.position + first));

  // Each lane's code: distances for a lane with a match pending, literals/lengths otherwise.
  __m256i low = low_words8(b0, b1);
  const __m256i distance =
      _mm256_xor_si256(_mm256_cmpeq_epi32(pending, zero), _mm256_set1_epi32(-1));
  const __m256i table_start = _mm256_and_si256(distance, _mm256_set1_epi32(OFFSET_TABLE_START));
  const __m256i index_mask = _mm256_xor_si256(
      _mm256_set1_epi32((1 << LITLEN_TABLE_BITS) - 1),
      _mm256_and_si256(distance,
                       _mm256_set1_epi32((1 << LITLEN_TABLE_BITS) - (1 << OFFSET_TABLE_BITS))));
  __m256i entry =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables),
                             _mm256_add_epi32(_mm256_and_si256(low, index_mask), table_start), 4);
  const __m256i subtable_flag = _mm256_set1_epi32(SUBTABLE_FLAG);
  const __m256i subtable =
      _mm256_cmpeq_epi32(_mm256_and_si256(entry, subtable_flag), subtable_flag);
  if (any(subtable)) {
    // Long codewords: consume the main table's bits, then look up the subtable.
    const __m256i main_bits =
        _mm256_and_si256(subtable, _mm256_and_si256(entry, _mm256_set1_epi32(0xF)));
    count = _mm256_sub_epi32(count, main_bits);
    shift_right8(b0, b1, main_bits);
    low = low_words8(b0, b1);
    const __m256i sub_mask = _mm256_sub_epi32(
        _mm256_sllv_epi32(one,
                          _mm256_and_si256(_mm256_srli_epi32(entry, 8), _mm256_set1_epi32(0x1F))),
        one);
    const __m256i index =
        _mm256_add_epi32(_mm256_add_epi32(table_start, _mm256_srli_epi32(entry, 16)),
                         _mm256_and_si256(low, sub_mask));
    entry = _mm256_mask_i32gather_epi32(entry, reinterpret_cast<const int*>(tables), index,
                                        subtable, 4);
  }

  // The symbols' values (base plus extra bits) and the bits they used.
  const __m256i codeword = _mm256_and_si256(entry, _mm256_set1_epi32(0xF));
  const __m256i extra = _mm256_and_si256(_mm256_srli_epi32(entry, 8), _mm256_set1_epi32(0x1F));
  const __m256i value =
      _mm256_add_epi32(_mm256_srli_epi32(entry, 16),
                       _mm256_and_si256(_mm256_srlv_epi32(low, codeword),
                                        _mm256_sub_epi32(_mm256_sllv_epi32(one, extra), one)));
  const __m256i used = _mm256_add_epi32(codeword, extra);
  const __m256i literal_flag = _mm256_set1_epi32(LITERAL_FLAG);
  const __m256i literal = _mm256_cmpeq_epi32(_mm256_and_si256(entry, literal_flag), literal_flag);
  const __m256i length =
      _mm256_xor_si256(_mm256_or_si256(distance, literal), _mm256_set1_epi32(-1));
  // The end of the block (a length of 0), or a distance before the page's output. Values and
  // positions are below 2^31, so the signed comparison is exact.
  const __m256i end_of_block = _mm256_and_si256(length, _mm256_cmpeq_epi32(value, zero));
  const __m256i too_far = _mm256_and_si256(distance, _mm256_cmpgt_epi32(value, position));
  if (any(_mm256_or_si256(end_of_block, too_far))) return false;

  // Output places: a literal takes one byte, a length its match's bytes, in lane order.
  const __m256i advance =
      _mm256_or_si256(_mm256_and_si256(length, value), _mm256_and_si256(literal, one));
  __m256i sum = _mm256_add_epi32(advance, _mm256_slli_si256(advance, 4));
  sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 8));  // within each half of 4 lanes
  const __m256i low_half_total = _mm256_shuffle_epi32(sum, _MM_SHUFFLE(3, 3, 3, 3));
  sum = _mm256_add_epi32(sum, _mm256_permute2x128_si256(low_half_total, low_half_total, 0x08));
  const auto produced = static_cast<std::uint32_t>(_mm256_extract_epi32(sum, 7));
  if (produced > out_size - op_pos) return false;

  // Refills: each lane below 32 bits takes the next word, in lane order.
  count = _mm256_sub_epi32(count, used);
  shift_right8(b0, b1, used);
  const __m256i refill = _mm256_cmpgt_epi32(_mm256_set1_epi32(32), count);
  const unsigned refill_lanes = lane_bits8(refill);
  const __m256i words = _mm256_and_si256(
      refill,
      _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
          _mm256_load_si256(reinterpret_cast<const __m256i*>(EXPAND_INDICES.index[refill_lanes]))));
  in += 4 * static_cast<unsigned>(_mm_popcnt_u32(refill_lanes));
  // The word lands at bit `count` of the 64-bit lane: its low part shifted left, its high part
  // shifted right by 32 - count (a shift by 32 or more gives 0).
  const __m256i lo = _mm256_sllv_epi32(words, count);
  const __m256i hi = _mm256_srlv_epi32(words, _mm256_sub_epi32(_mm256_set1_epi32(32), count));
  const __m256i pairs_lo = _mm256_unpacklo_epi32(lo, hi);  // lanes 0 1 | 4 5
  const __m256i pairs_hi = _mm256_unpackhi_epi32(lo, hi);  // lanes 2 3 | 6 7
  b0 = _mm256_or_si256(b0, _mm256_permute2x128_si256(pairs_lo, pairs_hi, 0x20));
  b1 = _mm256_or_si256(b1, _mm256_permute2x128_si256(pairs_lo, pairs_hi, 0x31));
  count = _mm256_add_epi32(count, _mm256_and_si256(refill, _mm256_set1_epi32(32)));

  // The group's output: the copies of the matches whose distances these turns decoded (their
  // places come from earlier turns), then the literal bytes. The copies go first: their 16-byte
  // windows read the bytes after the match, and this group's literals would still be waiting
  // in the store buffer.
  const __m256i place =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(op_pos)), _mm256_sub_epi32(sum, advance));
  alignas(32) std::uint32_t values[8];
  alignas(32) std::uint32_t places[8];
  alignas(32) std::uint32_t lengths[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), value);
  _mm256_store_si256(reinterpret_cast<__m256i*>(places),
                     _mm256_blendv_epi8(position, place, literal));
  _mm256_store_si256(reinterpret_cast<__m256i*>(lengths), pending);
  for (unsigned m = lane_bits8(distance); m != 0; m &= m - 1) {
    const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
    copy_match_in(out + places[i], values[i], lengths[i], out + out_size);
  }
  for (unsigned m = lane_bits8(literal); m != 0; m &= m - 1) {
    const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
    out[places[i]] = static_cast<std::uint8_t>(values[i]);
  }

  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.bits + first), b0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.bits + first + 4), b1);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.count + first), count);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.length + first),
                     _mm256_and_si256(length, value));
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.position + first),
                     _mm256_blendv_epi8(position, place, length));
  op_pos += produced;
  return true;
}

// Groups of 8 lanes in turn order from lane 0 on; returns the lane whose turn is next.
GDEFLATE_AVX2 unsigned groups_avx2(const std::uint32_t* tables, Lane* lanes,
                                   const std::uint8_t*& in_ref, const std::uint8_t* in_end,
                                   std::uint8_t* out, std::uint8_t*& op_ref,
                                   std::uint8_t* out_end) {
  // A group takes at most one word per lane: one 32-byte load covers it.
  constexpr std::ptrdiff_t GROUP_INPUT = 32;
  const std::uint8_t* in = in_ref;
  if (in_end - in < GROUP_INPUT) return 0;
  const auto out_size = static_cast<std::uint32_t>(out_end - out);
  auto op_pos = static_cast<std::uint32_t>(op_ref - out);
  LaneColumns columns(lanes);
  unsigned lane = 0;
  while (in_end - in >= GROUP_INPUT &&
         group_avx2(tables, columns, lane, in, out, op_pos, out_size)) {
    lane = (lane + 8) % LANES;
  }
  columns.store(lanes);
  in_ref = in;
  op_ref = out + op_pos;
  return lane;
}

#endif

}  // namespace

VectorLoop best_vector_loop() {
#if GDEFLATE_HAVE_VECTOR_LOOPS
  static const VectorLoop processor_loop = processor_vector_loop();  // also safe from static init
  return processor_loop;
#else
  return VectorLoop::None;
#endif
}

VectorLoop vector_loop() {
  return std::min(best_vector_loop(), limit.load(std::memory_order_relaxed));
}

VectorLoop limit_vector_loop(VectorLoop new_limit) { return limit.exchange(new_limit); }

unsigned decode_passes_vector(VectorLoop loop, const std::uint32_t* tables, Lane* lanes,
                              const std::uint8_t*& in, const std::uint8_t* in_end,
                              std::uint8_t* out, std::uint8_t*& op, std::uint8_t* out_end) {
#if GDEFLATE_HAVE_VECTOR_LOOPS
  switch (loop) {
    case VectorLoop::Avx512:
      passes_avx512(tables, lanes, in, in_end, out, op, out_end);
      return 0;
    case VectorLoop::Avx2:
      return groups_avx2(tables, lanes, in, in_end, out, op, out_end);
    case VectorLoop::None:
      break;
  }
#else
  (void)loop, (void)tables, (void)lanes, (void)in, (void)in_end, (void)out, (void)op, (void)out_end;
#endif
  return 0;
}

}  // namespace gdeflate
