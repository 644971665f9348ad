#pragma once
// What the settings panel keeps in the main window's state: the custom-scale text being edited
// and the selected tab. Opening or closing the panel keeps both.
//
// The custom scale as text: the input holds at most `CUSTOM_SCALE_INPUT_LIMIT` characters; a
// submitted text counts only when the whole of it is one decimal float that is finite; a stored
// scale is shown in its shortest form ("1.0", "0.25", "1e-5", "2.5e16").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::app {

// The settings panel's tabs (the numbers are part of the interface).
enum class SettingsTab : std::uint8_t { General = 0, Models = 1, Images = 2, Animations = 3, Preview = 4, Advanced = 5 };

struct SettingsPage {
  // The custom-scale input's edited text; absent: the input shows the stored custom scale.
  std::optional<std::string> custom_scale_text;
  SettingsTab tab = SettingsTab::General;
  friend bool operator==(const SettingsPage&, const SettingsPage&) = default;
};

// The most characters (or bytes, whichever comes later) the custom-scale input keeps.
inline constexpr std::size_t CUSTOM_SCALE_INPUT_LIMIT = 8;

// `text` as the custom-scale input keeps it: whole when at most 8 bytes long, else its first 8
// characters (a byte that starts no well-formed UTF-8 sequence counts as one character).
std::string clip_custom_scale_input(std::string_view text);

// The scale that the whole of `text` spells: an optional sign, digits with at most one point
// and at least one digit ("5.", ".5"), an optional exponent ('e' or 'E', optional sign,
// digits), rounded to the nearest float. None for anything else (blanks included), and for
// infinity and not-a-number, whether spelt ("inf", "nan") or reached by overflow ("1e39"): a
// model is never scaled by a value that is not finite.
std::optional<float> parse_custom_scale(std::string_view text) noexcept;

// The shortest text that reads back as `value`: positional with at least one digit after the
// point ("1.0", "0.25", "100.0") for 0 and magnitudes from 0.0001 up to below 1e16, else in
// exponent form without plus sign or ".0" ("1e-5", "2.5e16"); "inf", "-inf" and "NaN".
std::string custom_scale_text(float value);

}  // namespace vantor::app
