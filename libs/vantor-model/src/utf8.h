#pragma once
// UTF-8 walking shared by the name cleaners. Text from game data is not trusted to be valid
// UTF-8: a byte that does not start a well-formed sequence counts as one character of its own
// (its code point reads as U+FFFD) and is kept byte for byte where a cleaner keeps characters.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor::model::detail {

inline constexpr char32_t INVALID_CHARACTER = 0xFFFD;

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes taken from the input, 1 to 4
};

// The character starting at byte `i` of `text` (i < text.size()).
inline Utf8Char decode_utf8(std::string_view text, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return {INVALID_CHARACTER, 1};
  }
  if (text.size() - i < length) return {INVALID_CHARACTER, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0u) != 0x80u) return {INVALID_CHARACTER, 1};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {INVALID_CHARACTER, 1};
  return {cp, length};
}

// The Unicode White_Space property.
constexpr bool is_unicode_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// `text` without the white space (Unicode White_Space) at both ends.
inline std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8(text, begin);
    if (!is_unicode_white_space(c.code_point)) break;
    begin += c.length;
  }
  // Walk forwards, remembering where the last non-white-space character ended.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    i += c.length;
    if (!is_unicode_white_space(c.code_point)) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantor::model::detail
