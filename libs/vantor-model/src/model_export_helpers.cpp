/*
 * Text helpers shared by the model writers: default names, float formatting, name cleaning for
 * several target formats, an index range string, and quaternion to matrix and Euler conversions.
 * The float formatters write NaN and infinities as words and otherwise build on std::to_chars. The
 * three name cleaners each trim Unicode white space first and then replace characters their format
 * cannot carry with '_'.
 */
#include "vantor/model/model_export_helpers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include <fmt/format.h>

#include "vantor/core/unicode.h"
#include "vantor/model/file_name_sanitizer.h"

namespace vantor::model {
namespace {

// Writes "NaN", "inf" or "-inf" for a non-finite value; false for a finite one.
bool append_non_finite(std::string& out, float value) {
  // NaN is tested first because it is neither less than nor greater than zero.
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    return false;
  }
  return true;
}

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_mel_keyword(std::string_view name) noexcept {
  static constexpr std::array<std::string_view, 8> KEYWORDS = {"do", "if", "case", "else", "while",
                                                               "global", "switch", "default"};
  for (std::string_view keyword : KEYWORDS) {
    if (keyword.size() != name.size()) continue;
    bool same = true;
    // Only the name is lower-cased since the keywords already are, so "IF" and "Else" match.
    for (std::size_t i = 0; i < name.size() && same; ++i) same = ascii_lower(name[i]) == keyword[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

std::string default_bone_name(std::size_t index) { return fmt::format("vantor_bone_{}", index); }

std::string default_mesh_name(std::size_t index) { return fmt::format("VantorMesh{}", index); }

void append_float_shortest(std::string& out, float value) {
  if (append_non_finite(out, value)) return;
  // The shortest round-trip digits come from the scientific form ("-1.2345e-07"); they are
  // then laid out positionally.
  std::array<char, 32> buffer{};
  // Scientific form with no precision gives the shortest digits that read back to the same float.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific);
  if (ec != std::errc{}) return;  // cannot happen: 32 bytes hold every float
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  std::size_t i = 0;
  if (text[i] == '-') {
    out.push_back('-');
    ++i;
  }
  std::array<char, 16> digits{};
  std::size_t digit_count = 0;
  // Collects mantissa digits up to 'e', skipping the point; a float needs at most 9, well inside
  // 16.
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (is_ascii_digit(text[i])) digits[digit_count++] = text[i];
  }
  int exponent = 0;
  // Skips the 'e' and any '+', which std::from_chars does not accept, while a '-' is parsed as the
  // sign.
  std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  // Number of digits before the decimal point.
  const long point = static_cast<long>(exponent) + 1;
  const std::string_view all(digits.data(), digit_count);
  // "-1.2345e-07" gives exponent -7 and point -6: "-0." then six zeros then "12345", that is
  // -0.00000012345.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += all;
  } else if (static_cast<std::size_t>(point) >= digit_count) {
    out += all;
    out.append(static_cast<std::size_t>(point) - digit_count, '0');
  } else {
    out += all.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += all.substr(static_cast<std::size_t>(point));
  }
}

std::string format_float_shortest(float value) {
  std::string out;
  append_float_shortest(out, value);
  return out;
}

// Always exactly six decimals, so 1.5f is written as "1.500000".
void append_float_fixed6(std::string& out, float value) {
  if (append_non_finite(out, value)) return;
  // 39 integer digits (FLT_MAX), the point, six decimals and a sign fit easily.
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, 6);
  if (ec != std::errc{}) return;  // cannot happen: see above
  out.append(buffer.data(), end);
}

std::string format_float_fixed6(float value) {
  std::string out;
  append_float_fixed6(out, value);
  return out;
}

// At least two lower-case hex digits: 10 gives "0a", 300 gives "12c".
std::string format_hex02(std::uint64_t value) { return fmt::format("{:02x}", value); }

std::string sanitize_node_name(std::string_view name) {
  // "2 arms" becomes "2_arms" here and "_2_arms" below; "While" becomes "_While" because the
  // keyword test ignores case.
  std::string out = sanitize_file_name(trim_unicode_white_space(name));
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  if (!out.empty() && (is_ascii_digit(out.front()) || is_mel_keyword(out))) out.insert(out.begin(), '_');
  return out;
}

std::string sanitize_identifier(std::string_view name) {
  const std::string_view trimmed = trim_unicode_white_space(name);
  std::string out;
  out.reserve(trimmed.size());
  // One '_' replaces each decoded character, so a two-byte character yields a single '_'; only
  // ASCII letters, digits and '-' are kept.
  for (std::size_t i = 0; i < trimmed.size();) {
    const auto c = decode_utf8(trimmed, i);
    const char first = trimmed[i];
    i += c.length;
    const bool keep = c.length == 1 && (first == '-' || is_ascii_digit(first) ||
                                        (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
    out.push_back(keep ? first : '_');
  }
  return out;
}

std::string sanitize_obj_name(std::string_view name) {
  std::string out(trim_unicode_white_space(name));
  for (char& c : out) {
    // These would end the OBJ line or start a comment on it.
    if (c == '\n' || c == '\r' || c == '#') c = '_';
  }
  return out;
}

std::string format_index(std::uint64_t count) {
  // A count of 5 gives "0:4"; 0 and 1 both give "0".
  return count > 1 ? fmt::format("0:{}", count - 1) : std::string("0");
}

Matrix4 quaternion_to_matrix(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  // Dividing by the squared norm lets a non-unit quaternion still give a pure rotation; the zero
  // quaternion gives s = 0 and so the identity.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  return Matrix4{{
      1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0.0f,  // column 0
      s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x), 0.0f,  // column 1
      s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y), 0.0f,  // column 2
      0.0f, 0.0f, 0.0f, 1.0f,                                                      // column 3
  }};
}

Vector3 rotation_to_euler_xyz(const Quaternion& q) {
  const Matrix4 r = quaternion_to_matrix(q);
  const float c = std::sqrt(r.at(0, 0) * r.at(0, 0) + r.at(1, 0) * r.at(1, 0));
  // c shrinks towards 0 near gimbal lock, where the first and third angles cannot be told apart;
  // then Z is fixed at 0 and X is taken from the other entries.
  if (c > 1.6e-4f) {
    return {std::atan2(r.at(2, 1), r.at(2, 2)), std::atan2(-r.at(2, 0), c), std::atan2(r.at(1, 0), r.at(0, 0))};
  }
  return {std::atan2(-r.at(1, 2), r.at(1, 1)), std::atan2(-r.at(2, 0), c), 0.0f};
}

}  // namespace vantor::model
