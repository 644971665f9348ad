#pragma once
// Saving the settings after a change, and opening a folder in the file manager.
//
// Every change of the settings goes through `save_settings`; the file is written at once, so
// nothing needs saving when the program ends.
//
// A saved change of the load settings may ask for a reload of the last loaded files (the
// update reloads once nothing is loading or exporting and the settings panel is closed).
// `open_in_shell` opens folders only: a path that does not resolve to an existing folder (a
// file, a program, nothing) is never handed to the system's opener.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vantor/app/message.h"
#include "vantor/app/settings.h"
#include "vantor/ui/task.h"

namespace vantor::app {

struct AppState;

// Makes `settings` the program's settings: marks a pending reload when the change of the load
// settings asks for one (a mark already set stays), writes the settings file whole (into the
// configuration folder, which is created; a failure leaves the file as it was and is not
// reported), and sets the settings panel's custom-scale text to the new scale's shortest text
// (none without a scale). The task tells the preview that the settings changed.
ui::Task<Message> save_settings(std::optional<std::string>& custom_scale_text, AppState& state, Settings settings);

// Whether changing `load_settings` from `old_flags` to `new_flags` changes what a load lists:
// one of bits 0 to 4 differs, or whether any of bits 5 and 6 is set differs, or bit 6 differs.
// Higher bits never count; with bit 6 set on both sides a change of bit 5 alone does not.
bool load_change_asks_reload(std::uint32_t old_flags, std::uint32_t new_flags) noexcept;

// Opens `folder` with the system's opener: creates it (and its parents) when missing, resolves
// it to its final absolute form, and starts the opener with that path as its one argument only
// when it is an existing folder. Every failure is ignored.
void open_in_shell(const std::filesystem::path& folder);

}  // namespace vantor::app
