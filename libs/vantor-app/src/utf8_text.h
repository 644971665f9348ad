#pragma once
// UTF-8 checks for the settings texts, on ICU's strict decoder (no overlong forms, no
// surrogates, nothing above U+10FFFF).

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

namespace vantor::app::detail {

// Whether `text` is well-formed UTF-8.
inline bool is_utf8(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// `bytes` as well-formed UTF-8: each ill-formed part becomes one U+FFFD.
inline std::string to_utf8_lossy(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::int64_t i = 0; i < length;) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

}  // namespace vantor::app::detail
