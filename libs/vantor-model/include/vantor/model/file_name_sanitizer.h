#pragma once
// Cleaners for names that come from game data and become file or folder names, and the label
// helper `capitalize_first`. Pure text functions: they never fail and touch no files.
//
// Limits: text is UTF-8; a byte that is not part of a well-formed UTF-8 sequence counts as one
// character and is kept as it is. Names are made safe for Windows (forbidden characters,
// control characters, leading dots, trailing dots and white space, reserved device names) and
// for joining: a path from `sanitize_path` never leaves the folder it is joined to.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::model {

// `name` made safe as one file-name component: the characters " * / : < > ? \ | and control
// characters become '_', so do leading full stops and (one for one) trailing white space and
// full stops; a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
// extension, any case) gets a '_' in front. The empty text stays empty.
std::string sanitize_file_name(std::string_view name);

// A relative path built from `path` (components split at '/' and '\'): every ordinary component
// goes through `sanitize_file_name`; drive, UNC, device and verbatim prefixes and the root are
// dropped, empty and inner "." components are skipped, and a leading "." or any ".." becomes a
// plain name ("_", "__"), so the result never leaves the folder it is joined to. The result
// uses the host's separator; the empty input gives the empty path.
std::filesystem::path sanitize_path(std::string_view path);

// The last component of `path` read as a Windows path (components split at '/' and '\'; a
// drive, UNC, device or verbatim prefix and the root are no components; empty and "."
// components are skipped), or the empty text when there is none or it is "..". A view into
// `path`: "chr/pl0100/body" gives "body", "a/b/./" gives "b", "a/.." and "C:" give "".
std::string_view windows_file_name(std::string_view path) noexcept;

// `text` with its first character replaced by its full Unicode upper-case mapping ("ß" gives
// "SS"); the rest is unchanged. The empty text stays empty.
std::string capitalize_first(std::string_view text);

}  // namespace vantor::model
