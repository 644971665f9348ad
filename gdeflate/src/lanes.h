#pragma once
// Lane state and match copies shared by the GDeflate decoder's scalar and vector symbol loops.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gdeflate {

inline constexpr unsigned LANES = 32;

struct Lane {
  std::uint64_t bits;          // the next bits of the lane's stream, lowest first
  std::uint32_t count;         // how many of them are valid
  std::uint32_t match_length;  // pending match (0: none)
  std::size_t match_position;  // where its bytes go, counted from the page's output start
};

inline std::uint32_t load_le32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

template <std::size_t N>
inline void copy_fixed(std::uint8_t* dst, const std::uint8_t* src) {
  std::uint8_t tmp[N];
  std::memcpy(tmp, src, N);
  std::memcpy(dst, tmp, N);
}

// Copies a match of `length` bytes from `distance` bytes back, writing exactly `length` bytes:
// other lanes may already have written the bytes right after it, so no copy runs over.
inline void copy_match(std::uint8_t* dst, std::size_t distance, std::uint32_t length) {
  const std::uint8_t* src = dst - distance;
  if (distance >= length) {
    // Source and destination do not overlap: two fixed-size copies that may overlap each other.
    if (length >= 16) {
      std::uint8_t* const end = dst + length;
      while (end - dst > 16) {
        copy_fixed<16>(dst, src);
        dst += 16;
        src += 16;
      }
      copy_fixed<16>(end - 16, end - 16 - distance);
    } else if (length >= 8) {
      copy_fixed<8>(dst, src);
      copy_fixed<8>(dst + length - 8, src + length - 8);
    } else if (length >= 4) {
      copy_fixed<4>(dst, src);
      copy_fixed<4>(dst + length - 4, src + length - 4);
    } else {
      for (std::uint32_t i = 0; i < length; ++i) dst[i] = src[i];
    }
  } else if (distance >= 16) {
    // Overlapping, but each 16-byte step reads only bytes already final.
    std::uint8_t* const end = dst + length;
    while (end - dst >= 16) {
      copy_fixed<16>(dst, src);
      dst += 16;
      src += 16;
    }
    // The last 16 bytes again, ending exactly at the match's end (their source is final).
    if (dst != end) copy_fixed<16>(end - 16, end - 16 - distance);
  } else if (distance >= 8) {
    // The same in 8-byte steps.
    std::uint8_t* const end = dst + length;
    while (end - dst >= 8) {
      copy_fixed<8>(dst, src);
      dst += 8;
      src += 8;
    }
    if (dst != end) copy_fixed<8>(end - 8, end - 8 - distance);
  } else if (length >= 8) {
    // A short period (1 to 7) repeats. Distance 1 fills with one byte value; any other writes
    // one whole period of at least 8 bytes byte by byte, then copies 8 bytes at a time from
    // that period back, each step reading only bytes already final, and ends byte by byte.
    std::uint8_t* const end = dst + length;
    if (distance == 1) {
      const std::uint64_t v = std::uint64_t{*src} * 0x0101010101010101u;
      const std::uint64_t pair[2] = {v, v};
      while (end - dst >= 16) {
        std::memcpy(dst, pair, 16);
        dst += 16;
      }
      if (end - dst >= 8) {
        std::memcpy(dst, &v, 8);
        dst += 8;
      }
      if (dst != end) std::memcpy(end - 8, &v, 8);
      return;
    }
    const std::size_t period = distance * ((8 + distance - 1) / distance);  // 8 to 14
    std::size_t i = 0;
    for (; i < period && i < length; ++i) dst[i] = src[i];
    for (; length - i >= 8; i += 8) copy_fixed<8>(dst + i, dst + i - period);
    for (; i < length; ++i) dst[i] = dst[i - period];
  } else {
    for (std::uint32_t i = 0; i < length; ++i) dst[i] = src[i];
  }
}

// Bytes 0 to 15 of this table from 16 - n on: n bytes of 0xFF, then zeros.
constexpr std::uint8_t BLEND_MASKS[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// copy_match for the symbol loop, where the output's end is known. A short match that does not
// overlap its source and has 16 bytes of output from its start is written as one 16-byte
// window: its own bytes from the source, the bytes after it read and written back unchanged
// (another lane may already have written them). This takes no branch on the match's length.
inline void copy_match_in(std::uint8_t* dst, std::size_t distance, std::uint32_t length,
                          const std::uint8_t* out_end) {
  if (length < 16 && distance >= length && out_end - dst >= 16) {
    const std::uint8_t* src = dst - distance;
    std::uint64_t s[2], o[2], m[2];
    std::memcpy(s, src, 16);
    std::memcpy(o, dst, 16);
    std::memcpy(m, BLEND_MASKS + 16 - length, 16);
    const std::uint64_t r[2] = {(s[0] & m[0]) | (o[0] & ~m[0]), (s[1] & m[1]) | (o[1] & ~m[1])};
    std::memcpy(dst, r, 16);
    return;
  }
  copy_match(dst, distance, length);
}

}  // namespace gdeflate
