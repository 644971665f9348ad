#pragma once
// Canonical Huffman decode tables of the GDeflate decoder.
//
// Entries are u32 and have one layout in every table:
//   bits 0-3   the number of bits to consume (a subtable pointer: the main table's index bits)
//   bit 4      SUBTABLE_FLAG: a pointer to a subtable
//   bit 5      LITERAL_FLAG: a literal byte
//   bits 8-12  the number of extra bits after the codeword (a pointer: the subtable's index bits)
//   bits 16-31 the base value: a literal's byte, a length or distance base, a precode symbol
//              (a pointer: the subtable's start index)
// A symbol's value is its base plus its extra bits; bits 5-31 come from the caller's value table.

#include <array>
#include <cstdint>

namespace gdeflate {

inline constexpr std::uint32_t SUBTABLE_FLAG = 0x10u;
inline constexpr std::uint32_t LITERAL_FLAG = 0x20u;

// The fields of an entry.
constexpr unsigned entry_consume(std::uint32_t entry) { return entry & 0xF; }
constexpr unsigned entry_extra(std::uint32_t entry) { return (entry >> 8) & 0x1F; }
constexpr std::uint32_t entry_base(std::uint32_t entry) { return entry >> 16; }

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
// The decoder keeps the literal/length table and then the distance table in one array.
inline constexpr unsigned OFFSET_TABLE_START = LITLEN_TABLE_ENTRIES;
inline constexpr unsigned TABLE_ENTRIES = LITLEN_TABLE_ENTRIES + OFFSET_TABLE_ENTRIES;

// Fills `table` for the code given by `lengths` (one per symbol, each 0 to `max_length`).
// Returns whether the lengths form an acceptable code: a complete code, no codeword at all
// (every entry then gives symbol 0 with 1 bit), or a single codeword of length 1. `table` must
// hold the entries the table kind above allows; `sorted` must hold `symbol_count` u16.
// Reads `lengths` only before it writes `table`, so the two may overlap.
bool build_decode_table(std::uint32_t* table, const std::uint8_t* lengths, unsigned symbol_count,
                        const std::uint32_t* values, unsigned table_bits, unsigned max_length,
                        std::uint16_t* sorted);

// Value tables of the three codes (bits 5-31 of an entry, already in place).
extern const std::array<std::uint32_t, PRECODE_SYMBOLS> PRECODE_VALUES;
extern const std::array<std::uint32_t, LITLEN_SYMBOLS> LITLEN_VALUES;
extern const std::array<std::uint32_t, OFFSET_SYMBOLS> OFFSET_VALUES;

}  // namespace gdeflate
