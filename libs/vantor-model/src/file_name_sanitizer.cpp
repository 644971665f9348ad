#include "vantor/model/file_name_sanitizer.h"

#include <array>
#include <cstddef>
#include <vector>

#include "vantor/core/unicode.h"

namespace vantor::model {
namespace {

constexpr bool is_forbidden_in_file_name(char32_t c) noexcept {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<':
    case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_control(char32_t c) noexcept { return c <= 0x1F || (c >= 0x80 && c <= 0x9F); }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Windows opens a device instead of a file for these names, whatever the extension
// ("con.txt", "COM1.png") and with trailing spaces before it ("nul .txt").
bool is_reserved_device_name(std::string_view name) noexcept {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> THREE = {"con", "prn", "aux", "nul"};
  for (std::string_view reserved : THREE) {
    if (equals_ignoring_ascii_case(stem, reserved)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    const std::string_view head = stem.substr(0, 3);
    return equals_ignoring_ascii_case(head, "com") || equals_ignoring_ascii_case(head, "lpt");
  }
  return false;
}

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

// Length of the Windows path prefix at the start of `path` (drive "C:", UNC "\\server\share",
// verbatim "\\?\...", device "\\.\name"), 0 when there is none.
std::size_t windows_prefix_length(std::string_view path) noexcept {
  const auto next_separator = [&](std::size_t from) {
    std::size_t i = from;
    while (i < path.size() && !is_separator(path[i])) ++i;
    return i;
  };
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
      const std::size_t first = next_separator(4);
      const std::string_view head = path.substr(4, first - 4);
      if (path[2] == '?' && equals_ignoring_ascii_case(head, "UNC") && first < path.size()) {
        // \\?\UNC\server\share
        const std::size_t server_end = next_separator(first + 1);
        return server_end < path.size() ? next_separator(server_end + 1) : server_end;
      }
      return first;  // \\?\C:, \\?\name, \\.\device
    }
    // \\server\share
    const std::size_t server_end = next_separator(2);
    return server_end < path.size() ? next_separator(server_end + 1) : server_end;
  }
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return 2;
  }
  return 0;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 1);
  bool leading = true;
  // Byte offset in `out` where the current run of trailing white space and full stops begins,
  // and how many characters it holds.
  std::size_t trailing_start = 0;
  std::size_t trailing_count = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = decode_utf8(name, i);
    const std::string_view bytes = name.substr(i, c.length);
    i += c.length;
    const std::size_t before = out.size();
    bool kept = false;
    if (is_forbidden_in_file_name(c.code_point) || is_control(c.code_point)) {
      out.push_back('_');
      leading = false;
    } else if (c.code_point == U'.' && leading) {
      out.push_back('_');
    } else {
      out.append(bytes);
      kept = true;
      leading = false;
    }
    // Only a character kept unchanged can be trailing white space or a full stop; every
    // replacement is '_', which ends a run.
    const bool trailing_kind = kept && (c.code_point == U'.' || is_unicode_white_space(c.code_point));
    if (trailing_kind) {
      if (trailing_count == 0) trailing_start = before;
      ++trailing_count;
    } else {
      trailing_count = 0;
    }
  }
  if (trailing_count > 0) {
    out.resize(trailing_start);
    out.append(trailing_count, '_');
  }
  if (is_reserved_device_name(out)) out.insert(out.begin(), '_');
  return out;
}

std::filesystem::path sanitize_path(std::string_view path) {
  std::filesystem::path out;
  std::size_t i = windows_prefix_length(path);  // the prefix and ...
  while (i < path.size() && is_separator(path[i])) ++i;  // ... the root are dropped
  bool first = true;
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(i, end - i);
    i = end + 1;
    if (component.empty()) continue;
    if (component == "." && !first) continue;
    first = false;
    // A leading "." and every ".." go through the name cleaner like any name, which turns
    // them into "_" and "__".
    out /= sanitize_file_name(component);
  }
  return out;
}

std::string_view windows_file_name(std::string_view path) noexcept {
  std::string_view last;
  std::size_t i = windows_prefix_length(path);
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(i, end - i);
    i = end + 1;
    if (!component.empty() && component != ".") last = component;
  }
  return last == ".." ? std::string_view() : last;
}

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  const std::string_view first = text.substr(0, decode_utf8(text, 0).length);
  // Full upper-casing of the first character (root locale, no Turkish dotted I); a byte that
  // starts no character stays as it is.
  std::string out = to_upper_case(first);
  out.append(text.substr(first.size()));
  return out;
}

}  // namespace vantor::model
