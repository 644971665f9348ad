#pragma once
// Character boundaries and word classes inside UTF-8 text, shared by the text input and the text
// editor. A stray continuation byte counts as part of the character before it.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vantor::ui::text_units {

inline bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The boundary before `at` (0 stays 0).
inline std::size_t prev_boundary(std::string_view s, std::size_t at) {
  if (at == 0) return 0;
  std::size_t i = std::min(at, s.size()) - 1;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}

// The boundary after `at` (the end stays the end).
inline std::size_t next_boundary(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  std::size_t i = at + 1;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}

// The largest boundary not after `at`.
inline std::size_t floor_boundary(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  while (at > 0 && continuation(s[at])) --at;
  return at;
}

// 0 space, 1 word (ASCII letters, digits, '_' and every non-ASCII character), 2 punctuation.
inline int char_class(char c) {
  auto u = static_cast<unsigned char>(c);
  if (c == ' ' || c == '\t') return 0;
  if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return 1;
  return 2;
}

// The start of the word before `at`: spaces skipped, then one run of a class.
inline std::size_t word_left(std::string_view s, std::size_t at) {
  std::size_t i = std::min(at, s.size());
  while (i > 0 && char_class(s[prev_boundary(s, i)]) == 0) i = prev_boundary(s, i);
  if (i == 0) return 0;
  int cls = char_class(s[prev_boundary(s, i)]);
  while (i > 0 && char_class(s[prev_boundary(s, i)]) == cls) i = prev_boundary(s, i);
  return i;
}

// The end of the word after `at`: spaces skipped, then one run of a class.
inline std::size_t word_right(std::string_view s, std::size_t at) {
  std::size_t i = std::min(at, s.size());
  while (i < s.size() && char_class(s[i]) == 0) i = next_boundary(s, i);
  if (i >= s.size()) return s.size();
  int cls = char_class(s[i]);
  while (i < s.size() && char_class(s[i]) == cls) i = next_boundary(s, i);
  return i;
}

// The run of one class around `at` (the character at `at`, or before it at the end).
inline std::pair<std::size_t, std::size_t> word_at(std::string_view s, std::size_t at) {
  if (s.empty()) return {0, 0};
  std::size_t i = at < s.size() ? floor_boundary(s, at) : prev_boundary(s, s.size());
  int cls = char_class(s[i]);
  std::size_t start = i, end = next_boundary(s, i);
  while (start > 0 && char_class(s[prev_boundary(s, start)]) == cls) start = prev_boundary(s, start);
  while (end < s.size() && char_class(s[end]) == cls) end = next_boundary(s, end);
  return {start, end};
}

}  // namespace vantor::ui::text_units
