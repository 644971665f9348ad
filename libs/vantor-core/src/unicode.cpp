#include "vantor/core/unicode.h"

// No ICU here: the fuzz targets build this file on its own.

namespace vantor {

bool is_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    const detail::Utf8Sequence s = detail::scan_utf8(text, i);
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
    if (!is_unicode_white_space(c.code_point)) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantor
