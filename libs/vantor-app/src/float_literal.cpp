#include "float_literal.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace vantor::app::detail {

namespace {

// The float nearest to a literal whose value lies beyond the float range: infinity when its
// magnitude is above it, zero when below (both with the literal's sign).
float out_of_range_float(std::string_view text) noexcept {
  const bool negative = !text.empty() && text.front() == '-';
  // The decimal exponent of the first non-zero digit decides: the literal is d.ddd x 10^e.
  std::int64_t exponent = 0;
  std::int64_t point_shift = 0;  // digits before the point after the first non-zero one
  bool seen_nonzero = false;
  bool after_point = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_nonzero && c != '0') {
      seen_nonzero = true;
      if (after_point) --point_shift;  // 0.5 is 5 x 10^-1
    } else if (seen_nonzero && !after_point) {
      ++point_shift;
    } else if (!seen_nonzero && after_point) {
      --point_shift;
    }
  }
  if (i < text.size()) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    for (; i < text.size(); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  const bool huge = seen_nonzero && exponent + point_shift > 0;
  const float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<float> nearest_float(std::string_view literal) noexcept {
  float value = 0;
  const char* end = literal.data() + literal.size();
  const auto [stop, error] = std::from_chars(literal.data(), end, value, std::chars_format::general);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return out_of_range_float(literal);
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace vantor::app::detail
