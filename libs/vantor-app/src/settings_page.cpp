/*
 * Serves the custom-scale text box. It clips typed text to a character count and parses it with a
 * strict decimal grammar into a finite float. It also turns a finite float back into text with a
 * decimal point or an exponent. The grammar is an optional sign, then digits with an optional
 * point, then an optional exponent.
 */
#include "vantor/app/settings_page.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "vantor/core/unicode.h"

#include "float_literal.h"

namespace vantor::app {

std::string clip_custom_scale_input(std::string_view text) {
  if (text.size() <= CUSTOM_SCALE_INPUT_LIMIT) return std::string(text);
  std::size_t end = 0;
  // Counts whole decoded characters rather than bytes, so a multi-byte character is never split,
  // and text over the byte limit can come back whole.
  for (std::size_t n = 0; n < CUSTOM_SCALE_INPUT_LIMIT && end < text.size(); ++n) end += decode_utf8(text, end).length;
  return std::string(text.substr(0, end));
}

std::optional<float> parse_custom_scale(std::string_view text) noexcept {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  const bool plus = i < text.size() && text[i] == '+';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point count, so ".5" and "5." pass while "." alone does not.
  if (mantissa == 0) return std::nullopt;  // also "inf", "nan" and the empty text
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const std::optional<float> value = detail::nearest_float(plus ? text.substr(1) : text);
  // "1e60" fits the grammar but rounds past the float range and is refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::string custom_scale_text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) out += '-';
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f) return out + "0.0";
  // The shortest digits that read back as the same float, as d.ddde[+-]xx.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  if (magnitude < 1e-4f || magnitude >= 1e16f) {
    out += mantissa;
    out += 'e';
    out += std::to_string(exponent);
    return out;
  }
  // This is the mantissa without its point. "1.25e+02" gives digits "125" and exponent 2, and the
  // branch below writes "125.0". Likewise 0.05 writes "0.05" and 12.5 writes "12.5".
  std::string digits(mantissa.substr(0, 1));
  if (mantissa.size() > 2) digits += mantissa.substr(2);
  const auto count = static_cast<int>(digits.size());
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  }
  return out;
}

}  // namespace vantor::app
