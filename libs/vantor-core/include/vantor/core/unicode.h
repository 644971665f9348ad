#pragma once
// UTF-8 and Unicode text: validation, walking, encoding, lossy repair, white-space trimming and
// full lower-casing. Every text from game data or the user is walked here, never assumed valid.
//
// Well-formed UTF-8 is strict: no overlong forms, no surrogates, nothing above U+10FFFF.
// Lower-casing follows Unicode's full case mapping for the root locale (so "İ" becomes "i̇" on
// every machine, and a final capital sigma becomes "ς"). Limits: texts up to 2^31 - 1 bytes
// are lower-cased (ICU counts in 32 bits); longer ones are returned unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

// The replacement character, U+FFFD, that stands for bytes that are not well-formed UTF-8.
inline constexpr char32_t INVALID_CHARACTER = 0xFFFD;

struct Utf8Char {
  char32_t code_point;  // INVALID_CHARACTER for a byte that starts no well-formed sequence
  std::size_t length;   // bytes taken from the text, 1 to 4
};

namespace detail {

// The sequence starting at byte i (i < size): `length` is what its lead byte announces (0 for a
// byte that cannot lead), `good` how many of its bytes are well-formed from the start.
struct Utf8Sequence {
  std::size_t length;
  std::size_t good;
};

constexpr Utf8Sequence scan_utf8(std::string_view text, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {1, 1};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 0};
  }
  std::size_t good = 1;
  while (good < length && i + good < text.size()) {
    const unsigned char b = byte(i + good);
    const bool fits = good == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) break;
    ++good;
  }
  return {length, good};
}

}  // namespace detail

// The character starting at byte `i` of `text` (i < text.size()). A byte that does not start a
// well-formed sequence is one character of its own: U+FFFD, length 1.
constexpr Utf8Char decode_utf8(std::string_view text, std::size_t i) noexcept {
  const detail::Utf8Sequence s = detail::scan_utf8(text, i);
  if (s.length == 0 || s.good != s.length) return {INVALID_CHARACTER, 1};
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = byte(i) & LEAD_BITS[s.length];
  for (std::size_t k = 1; k < s.length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  return {cp, s.length};
}

// Appends `c` to `out` as UTF-8; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text) noexcept;

// `text` with every ill-formed sequence replaced by U+FFFD: one replacement per maximal
// well-formed prefix of a sequence, or per stray byte (as WHATWG and Unicode recommend).
std::string utf8_lossy(std::string_view text);

// The Unicode White_Space property.
constexpr bool is_unicode_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// `text` without the white space (White_Space characters) at both ends. Bytes that are not
// well-formed UTF-8 are never white space.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;

// `text` lower-cased by Unicode's full case mapping (root locale). Ill-formed bytes are kept as
// they are. ASCII-only text takes a fast path with the same result.
std::string to_lower_case(std::string_view text);

// Appends to_lower_case(text) to `out`.
void append_lower_case(std::string& out, std::string_view text);

// `text` upper-cased by Unicode's full case mapping (root locale; U+00DF becomes "SS").
// Ill-formed bytes are kept as they are. ASCII-only text takes a fast path.
std::string to_upper_case(std::string_view text);

// `c` with A-Z lower-cased and every other byte kept.
constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace vantor
