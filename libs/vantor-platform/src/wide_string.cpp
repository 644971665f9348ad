/*
 * Converts UTF-8 into a NUL-terminated UTF-16 buffer, splitting code points above the Basic
 * Multilingual Plane into surrogate pairs.
 */
#include "vantor/platform/wide_string.h"

#include "vantor/core/unicode.h"

namespace vantor::platform {

std::vector<char16_t> to_wide_string(std::string_view text) {
  std::vector<char16_t> out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);  // U+FFFD, length 1, for a byte that starts no character
    i += c.length;
    // For U+1F600, v is 0xF600, giving 0xD83D and then 0xDE00.
    if (c.code_point >= 0x10000) {
      const char32_t v = c.code_point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.code_point));
    }
  }
  // The closing 0 lets detail::wide pass the buffer as an LPCWSTR.
  out.push_back(0);
  return out;
}

}  // namespace vantor::platform
