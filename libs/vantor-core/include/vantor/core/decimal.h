#pragma once
// Unsigned decimal numbers in text, as the game's index files and the search box write them:
// one optional leading '+', then one or more digits '0'-'9', and nothing else (no blanks, no
// '-'); the value must fit the type.

#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace vantor {

// The number `text` spells, or none when it is not such a number or does not fit T.
template <std::unsigned_integral T>
constexpr std::optional<T> parse_decimal(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const T digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

}  // namespace vantor
