#pragma once
// Reads from the unpacked bytes of one member file: fixed-size record arrays and texts.
//
// A read that fails for lack of data leaves the position at the end of the buffer, so every
// later read that needs a byte fails too. Record arrays are allocated only after the bytes they
// need are known to be there.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <vantor/core/bulk_buffer.h>

#include "reader_error.h"

namespace duskreaver {

struct ByteCursor {
  vantor::BulkBytes data;
  std::uint64_t position = 0;

  std::uint64_t remaining() const { return position >= data.size() ? 0 : data.size() - position; }
};

template <std::size_t K>
using Record = std::array<std::uint8_t, K>;

// `count` records of K bytes, as stored; takes K x count bytes.
template <std::size_t K>
ReaderResult<std::vector<Record<K>>> read_array(ByteCursor& cursor, std::uint64_t count);

extern template ReaderResult<std::vector<Record<2>>> read_array<2>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<4>>> read_array<4>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<8>>> read_array<8>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<10>>> read_array<10>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<16>>> read_array<16>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<28>>> read_array<28>(ByteCursor&, std::uint64_t);
extern template ReaderResult<std::vector<Record<76>>> read_array<76>(ByteCursor&, std::uint64_t);

// `count` u16 values (2 bytes each) as stored.
inline ReaderResult<std::vector<Record<2>>> read_array_2(ByteCursor& c, std::uint64_t count) {
  return read_array<2>(c, count);
}
// `count` u32 or f32 values (4 bytes each) as stored.
inline ReaderResult<std::vector<Record<4>>> read_array_4(ByteCursor& c, std::uint64_t count) {
  return read_array<4>(c, count);
}
// `count` 10-byte records as stored.
inline ReaderResult<std::vector<Record<10>>> read_array_10(ByteCursor& c, std::uint64_t count) {
  return read_array<10>(c, count);
}
// `count` 16-byte records as stored.
inline ReaderResult<std::vector<Record<16>>> read_array_16(ByteCursor& c, std::uint64_t count) {
  return read_array<16>(c, count);
}
// `count` 28-byte records as stored.
inline ReaderResult<std::vector<Record<28>>> read_array_28(ByteCursor& c, std::uint64_t count) {
  return read_array<28>(c, count);
}

// A u32 count n, then n bytes whose last (a terminator) is dropped; the rest must be UTF-8.
ReaderResult<std::string> read_prefixed_string(ByteCursor& cursor);

// Bytes up to and including a NUL (which is not kept); they must be UTF-8.
ReaderResult<std::string> read_cstring(ByteCursor& cursor);

// A cap on what the records of one member may decode into. Tables can point many times at the
// same bytes (one name for a million bones, one run of values for every curve), so what a
// reader builds is not bounded by the member's size; every reader charges what it builds here
// and stops with InvalidData once a member would decode to more than DECODE_EXPANSION times
// its own size (plus DECODE_SLACK). Real members decode to a few times their size at most.
inline constexpr std::uint64_t DECODE_EXPANSION = 64;
inline constexpr std::uint64_t DECODE_SLACK = std::uint64_t{1} << 20;

struct DecodeBudget {
  std::uint64_t left;

  explicit DecodeBudget(std::uint64_t member_size)
      : left(member_size > (UINT64_MAX - DECODE_SLACK) / DECODE_EXPANSION
                 ? UINT64_MAX
                 : member_size * DECODE_EXPANSION + DECODE_SLACK) {}

  // Takes `bytes` from the budget; false (and nothing taken) when they are not left.
  bool take(std::uint64_t bytes) {
    if (bytes > left) return false;
    left -= bytes;
    return true;
  }
};

// The error of a member that would decode beyond its budget; `value` is the charge refused.
ReaderError over_budget(std::uint64_t bytes, std::string what);

// A new buffer of `n` zero bytes; an allocation failure is an error value.
ReaderResult<vantor::BulkBytes> zeroed_bytes(std::uint64_t n);

}  // namespace duskreaver
