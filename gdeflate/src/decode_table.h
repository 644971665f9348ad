#pragma once
// Canonical Huffman decode tables of the GDeflate decoder.
//
// Entries are u32: bits 0-7 the number of bits to consume; bit 31 marks a subtable pointer
// (bits 8-23 its start index, bits 0-7 its index bits); otherwise bits 8-31 hold the symbol's
// value from the caller's value table.

#include <array>
#include <cstdint>

namespace gdeflate {

inline constexpr std::uint32_t SUBTABLE_FLAG = 0x80000000u;
inline constexpr std::uint32_t LITERAL_FLAG = 0x40000000u;

inline constexpr unsigned PRECODE_SYMBOLS = 19;
inline constexpr unsigned LITLEN_SYMBOLS = 288;
inline constexpr unsigned OFFSET_SYMBOLS = 32;
inline constexpr unsigned PRECODE_TABLE_BITS = 7;
inline constexpr unsigned LITLEN_TABLE_BITS = 10;
inline constexpr unsigned OFFSET_TABLE_BITS = 8;
inline constexpr unsigned MAX_CODEWORD_LENGTH = 15;
inline constexpr unsigned MAX_PRECODE_LENGTH = 7;
// Entries of the main table plus the most any acceptable code needs for subtables.
inline constexpr unsigned PRECODE_TABLE_ENTRIES = 128;
inline constexpr unsigned LITLEN_TABLE_ENTRIES = 1334;
inline constexpr unsigned OFFSET_TABLE_ENTRIES = 402;

// Fills `table` for the code given by `lengths` (one per symbol, each 0 to `max_length`).
// Returns whether the lengths form an acceptable code: a complete code, no codeword at all
// (every entry then gives symbol 0 with 1 bit), or a single codeword of length 1. `table` must
// hold the entries the table kind above allows; `sorted` must hold `symbol_count` u16.
// Reads `lengths` only before it writes `table`, so the two may overlap.
bool build_decode_table(std::uint32_t* table, const std::uint8_t* lengths, unsigned symbol_count,
                        const std::uint32_t* values, unsigned table_bits, unsigned max_length,
                        std::uint16_t* sorted);

// Value tables of the three codes (bits 8-31 of an entry, already in place).
extern const std::array<std::uint32_t, PRECODE_SYMBOLS> PRECODE_VALUES;
extern const std::array<std::uint32_t, LITLEN_SYMBOLS> LITLEN_VALUES;
extern const std::array<std::uint32_t, OFFSET_SYMBOLS> OFFSET_VALUES;

}  // namespace gdeflate
