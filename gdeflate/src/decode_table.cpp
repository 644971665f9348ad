#include "decode_table.h"

#include <array>
#include <cstring>

namespace gdeflate {

namespace {

constexpr std::array<std::uint32_t, PRECODE_SYMBOLS> make_precode_values() {
  std::array<std::uint32_t, PRECODE_SYMBOLS> v{};
  for (unsigned s = 0; s < PRECODE_SYMBOLS; ++s) v[s] = s << 16;
  return v;
}

constexpr std::uint32_t base_value(std::uint32_t base, std::uint32_t extra) {
  return base << 16 | extra << 8;
}

constexpr std::array<std::uint32_t, LITLEN_SYMBOLS> make_litlen_values() {
  constexpr std::uint16_t bases[28] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13,  15,  17,  19,  23,
                                       27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
  constexpr std::uint8_t extra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  std::array<std::uint32_t, LITLEN_SYMBOLS> v{};
  for (unsigned b = 0; b < 256; ++b) v[b] = LITERAL_FLAG | b << 16;
  v[256] = 0;  // end of block: length 0
  for (unsigned i = 0; i < 28; ++i) v[257 + i] = base_value(bases[i], extra[i]);
  // 285, 286 and 287 all code 3 plus 16 extra bits (lengths 3 to 65538).
  for (unsigned s = 285; s < 288; ++s) v[s] = base_value(3, 16);
  return v;
}

constexpr std::array<std::uint32_t, OFFSET_SYMBOLS> make_offset_values() {
  constexpr std::uint32_t bases[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                       17,   25,   33,   49,    65,    97,    129,   193,
                                       257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
  std::array<std::uint32_t, OFFSET_SYMBOLS> v{};
  for (unsigned s = 0; s < OFFSET_SYMBOLS; ++s) {
    v[s] = base_value(bases[s], s < 4 ? 0 : (s - 2) / 2);
  }
  return v;
}

constexpr auto OFFSET_VALUE_ARRAY = make_offset_values();
constexpr auto LITLEN_VALUE_ARRAY = make_litlen_values();

static_assert(OFFSET_VALUE_ARRAY[29] == (24577u << 16 | 13u << 8));
static_assert(OFFSET_VALUE_ARRAY[30] == (32769u << 16 | 14u << 8));
static_assert(OFFSET_VALUE_ARRAY[31] == (49153u << 16 | 14u << 8));
static_assert(LITLEN_VALUE_ARRAY[284] == base_value(227, 5));

constexpr std::array<std::uint8_t, 256> make_byte_reversal() {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= ((b >> i) & 1) << (7 - i);
    r[b] = static_cast<std::uint8_t>(v);
  }
  return r;
}

constexpr auto BYTE_REVERSAL = make_byte_reversal();

// The low `length` bits (1 to 16) of `code` in reverse order.
inline std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
  const std::uint32_t r16 =
      std::uint32_t{BYTE_REVERSAL[code & 0xFF]} << 8 | BYTE_REVERSAL[(code >> 8) & 0xFF];
  return r16 >> (16 - length);
}

static_assert(BYTE_REVERSAL[0x01] == 0x80 && BYTE_REVERSAL[0x0F] == 0xF0);

}  // namespace

const std::array<std::uint32_t, PRECODE_SYMBOLS> PRECODE_VALUES = make_precode_values();
const std::array<std::uint32_t, LITLEN_SYMBOLS> LITLEN_VALUES = make_litlen_values();
const std::array<std::uint32_t, OFFSET_SYMBOLS> OFFSET_VALUES = make_offset_values();

bool build_decode_table(std::uint32_t* table, const std::uint8_t* lengths, unsigned symbol_count,
                        const std::uint32_t* values, unsigned table_bits, unsigned max_length,
                        std::uint16_t* sorted) {
  // Count the codewords of each length and sort the symbols by length, then value.
  // Four sets of counters: consecutive symbols often share a length, and one set would make
  // each increment wait for the one before.
  unsigned counts[4][MAX_CODEWORD_LENGTH + 1] = {};
  {
    unsigned i = 0;
    for (; i + 4 <= symbol_count; i += 4) {
      counts[0][lengths[i]]++;
      counts[1][lengths[i + 1]]++;
      counts[2][lengths[i + 2]]++;
      counts[3][lengths[i + 3]]++;
    }
    for (; i < symbol_count; ++i) counts[0][lengths[i]]++;
  }
  unsigned count[2 * MAX_CODEWORD_LENGTH + 2] = {};
  for (unsigned len = 0; len <= max_length; ++len) {
    count[len] = counts[0][len] + counts[1][len] + counts[2][len] + counts[3][len];
  }
  unsigned offsets[MAX_CODEWORD_LENGTH + 2] = {};
  for (unsigned len = 1; len < max_length; ++len) offsets[len + 1] = offsets[len] + count[len];
  for (unsigned s = 0; s < symbol_count; ++s) {
    if (lengths[s] != 0) sorted[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  // From here on `lengths` is not read: the table may overlay it.
  std::uint32_t used = 0;
  for (unsigned len = 1; len <= max_length; ++len) used += count[len] << (max_length - len);
  const std::uint32_t full = 1u << max_length;
  const unsigned main_size = 1u << table_bits;
  if (used > full) return false;
  if (used < full) {
    std::uint32_t entry;
    if (used == 0) {
      entry = values[0] | 1;  // an empty code: every lookup gives symbol 0 with 1 bit
    } else if (count[1] == 1 && used == full / 2) {
      entry = values[sorted[0]] | 1;  // one codeword of length 1: both 0 and 1 mean it
    } else {
      return false;
    }
    for (unsigned i = 0; i < main_size; ++i) table[i] = entry;
    return true;
  }

  // A complete code: enumerate codewords in canonical order (MSB-first `code`), storing them
  // bit-reversed. Short codewords fill every main entry they begin; the main table is filled as
  // if it were 2^len entries long and doubled each time the length grows.
  std::uint32_t code = 0;
  unsigned next = 0;
  unsigned len = 1;
  unsigned filled = 2;  // the part of the main table that is current: 2^len entries
  for (; len <= table_bits && len <= max_length; ++len) {
    if (len > 1) {
      // Copy the filled part onto the next part of equal size.
      std::memcpy(table + filled, table, filled * sizeof *table);
      filled *= 2;
    }
    for (unsigned k = 0; k < count[len]; ++k) {
      const std::uint32_t entry = values[sorted[next++]] | len;
      table[reverse_bits(code, len)] = entry;
      ++code;
    }
    code <<= 1;
  }
  // Any codewords longer than the main table fill the rest of the main table first by copying.
  while (filled < main_size) {
    std::memcpy(table + filled, table, filled * sizeof *table);
    filled *= 2;
  }

  // Longer codewords share subtables after the main table.
  unsigned table_end = main_size;
  std::uint32_t current_prefix = ~0u;
  unsigned sub_start = 0;
  unsigned sub_bits = 0;
  const std::uint32_t main_mask = main_size - 1;
  for (; len <= max_length; ++len) {
    for (unsigned k = 0; k < count[len]; ++k) {
      const std::uint32_t reversed = reverse_bits(code, len);
      const std::uint32_t prefix = reversed & main_mask;
      if (prefix != current_prefix) {
        current_prefix = prefix;
        sub_start = table_end;
        sub_bits = len - table_bits;
        unsigned remaining = count[len] - k;
        while (remaining < (1u << sub_bits)) {
          ++sub_bits;
          remaining = 2 * remaining + count[table_bits + sub_bits];
        }
        table[prefix] = SUBTABLE_FLAG | sub_start << 16 | sub_bits << 8 | table_bits;
        table_end += 1u << sub_bits;
      }
      const std::uint32_t entry = values[sorted[next++]] | (len - table_bits);
      const unsigned stride = 1u << (len - table_bits);
      for (std::uint32_t j = reversed >> table_bits; j < (1u << sub_bits); j += stride) {
        table[sub_start + j] = entry;
      }
      ++code;
    }
    code <<= 1;
  }
  return true;
}

}  // namespace gdeflate
