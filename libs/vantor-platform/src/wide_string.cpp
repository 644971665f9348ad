#include "vantor/platform/wide_string.h"

#include <cstdint>

namespace vantor::platform {

std::vector<char16_t> to_wide_string(std::string_view text) {
  constexpr char32_t REPLACEMENT = 0xFFFD;
  std::vector<char16_t> out;
  out.reserve(text.size() + 1);
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char lead = s[i];
    char32_t cp = REPLACEMENT;
    std::size_t length = 1;
    // Sequence length and the lowest code point it may encode (shorter forms are overlong).
    std::size_t need = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, min = 0x80, cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, min = 0x800, cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, min = 0x10000, cp = lead & 0x07u;
    }
    if (need > 0) {
      std::size_t k = 1;
      for (; k <= need && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3Fu);
      if (k == need + 1 && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
        length = need + 1;
      } else {
        cp = REPLACEMENT;  // one replacement for the lead byte; its followers are looked at anew
      }
    } else if (lead >= 0x80) {
      cp = REPLACEMENT;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  out.push_back(0);
  return out;
}

}  // namespace vantor::platform
