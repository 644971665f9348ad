#pragma once
// Saving the settings after a change, and opening a folder in the file manager.
//
// A saved change of the load settings may ask for a reload of the last loaded files (the
// update reloads once nothing is loading or exporting and the settings panel is closed).
// `open_in_shell` opens folders only: a path that does not resolve to an existing folder (a
// file, a program, nothing) is never handed to the system's opener.

#include <cstdint>
#include <filesystem>

namespace vantor::app {

// Whether changing `load_settings` from `old_flags` to `new_flags` changes what a load lists:
// one of bits 0 to 4 differs, or whether any of bits 5 and 6 is set differs, or bit 6 differs.
// Higher bits never count; with bit 6 set on both sides a change of bit 5 alone does not.
bool load_change_asks_reload(std::uint32_t old_flags, std::uint32_t new_flags) noexcept;

// Opens `folder` with the system's opener: creates it (and its parents) when missing, resolves
// it to its final absolute form, and starts the opener with that path as its one argument only
// when it is an existing folder. Every failure is ignored.
void open_in_shell(const std::filesystem::path& folder);

}  // namespace vantor::app
