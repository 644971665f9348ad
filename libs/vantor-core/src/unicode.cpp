/*
 * Builds encoding, validation, lossy repair and trimming without ICU, on scan_utf8's lead length
 * and well-formed-prefix count, and on decode_utf8.
 */
#include "vantor/core/unicode.h"

// No ICU here: the fuzz targets build this file on its own.

namespace vantor {

void append_utf8(std::string& out, char32_t c) {
  // Folding surrogates and out-of-range values into U+FFFD first means the branches below only see
  // encodable values.
  if (c >= 0x110000 || (c >= 0xD800 && c < 0xE000)) c = INVALID_CHARACTER;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    const detail::Utf8Sequence s = detail::scan_utf8(text, i);
    // Length 0 is a byte that cannot lead; good below length is a bad continuation byte, or a
    // sequence cut off by the end of text.
    if (s.length == 0 || s.good != s.length) return false;
    i += s.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const detail::Utf8Sequence s = detail::scan_utf8(text, i);
    if (s.length != 0 && s.good == s.length) {
      out.append(text.substr(i, s.length));
      i += s.length;
    } else {
      out.append("\xEF\xBF\xBD");
      // The well-formed prefix goes as one unit: for E2 82 then "A", good is 2, so one U+FFFD
      // stands for both bytes and "A" is scanned next.
      i += s.good == 0 ? 1 : s.good;
    }
  }
  return out;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8(text, begin);
    if (!is_unicode_white_space(c.code_point)) break;
    begin += c.length;
  }
  // Walk forwards, remembering where the last character that is not white space ended.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    i += c.length;
    // Ill-formed bytes decode to U+FFFD, which is not white space, so they stay inside the result.
    if (!is_unicode_white_space(c.code_point)) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantor
