#pragma once
// What the settings panel keeps in the main window's state: the custom-scale text being edited
// and the selected tab. Opening or closing the panel keeps both.

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::app {

// The settings panel's tabs (the numbers are part of the interface).
enum class SettingsTab : std::uint8_t { General = 0, Models = 1, Images = 2, Animations = 3, Preview = 4, Advanced = 5 };

struct SettingsPage {
  // The custom-scale input's edited text; absent: the input shows the stored custom scale.
  std::optional<std::string> custom_scale_text;
  SettingsTab tab = SettingsTab::General;
  friend bool operator==(const SettingsPage&, const SettingsPage&) = default;
};

}  // namespace vantor::app
