#pragma once
// The settings panel: the main window's body while the panel is open. Six tabs (General,
// Models, Images, Animations, Preview, Advanced) on the left, the selected tab's page on the
// right in a scrollable.
//
// Controls never change the settings: every check box, pick list, the far-clip slider and
// "Reset Settings" send a `SettingsMessage::Save` with a complete copy of the settings as they
// are when the control fires, with exactly one field changed (the default record for "Reset
// Settings"). The other buttons and inputs send their own settings messages; the export-folder
// field takes focus and selection but ignores typing.
//
// Enabling: with "Treat all assets as raw files" set, the five load check boxes show it (the four
// kinds unticked, raw files ticked) and are disabled, without changing the stored bits. The
// custom scale's check box needs automatic scaling; its input and "Apply" need both automatic
// scaling and a stored custom scale. The far-clip slider shows the stored value clamped to
// 10000 ..= 1000000 and only saves multiples of 10000 in that range.
//
// A pure function of the page state and the application state; the callbacks keep a reference
// to the application state, which must outlive the tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/app/settings_page.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/widget/button.h"

namespace vantor::app {

// Colours of the panel's notes.
inline constexpr ui::Color NOTE_GREEN = ui::Color::rgb8(35, 206, 107);
inline constexpr ui::Color NOTE_GOLD = ui::Color::rgb8(212, 175, 55);

// The far-clip slider's range and step.
inline constexpr std::uint32_t FAR_CLIP_MIN = 10000;
inline constexpr std::uint32_t FAR_CLIP_MAX = 1000000;
inline constexpr std::uint32_t FAR_CLIP_STEP = 10000;

// The tabs' labels, in tab order.
inline constexpr std::string_view SETTINGS_TAB_LABELS[] = {"General", "Models",  "Images",
                                                           "Animations", "Preview", "Advanced"};

// `Message::MainWindow` carrying the settings message `message`.
Message settings_message(SettingsMessage message);
// A save of `settings`.
Message settings_save(Settings settings);

// The check boxes' callbacks: a save of `current` with the one field the box controls set to
// `ticked` (a bit of a flag word, or a flag).
Message settings_toggle_load_models(const Settings& current, bool ticked);
Message settings_toggle_load_images(const Settings& current, bool ticked);
Message settings_toggle_load_materials(const Settings& current, bool ticked);
Message settings_toggle_load_animations(const Settings& current, bool ticked);
Message settings_toggle_load_raw_files(const Settings& current, bool ticked);
Message settings_toggle_raw_files_only(const Settings& current, bool ticked);
Message settings_toggle_export_obj(const Settings& current, bool ticked);
Message settings_toggle_export_smd(const Settings& current, bool ticked);
Message settings_toggle_export_xna_lara(const Settings& current, bool ticked);
Message settings_toggle_export_xmodel(const Settings& current, bool ticked);
Message settings_toggle_export_cast(const Settings& current, bool ticked);
Message settings_toggle_export_maya(const Settings& current, bool ticked);
Message settings_toggle_export_fbx(const Settings& current, bool ticked);
Message settings_toggle_anim_cast(const Settings& current, bool ticked);
Message settings_toggle_auto_scale(const Settings& current, bool ticked);
// Ticked stores a custom scale of 1.0, cleared removes it.
Message settings_toggle_custom_scale(const Settings& current, bool ticked);
Message settings_toggle_preview_window(const Settings& current, bool ticked);
Message settings_toggle_preview_overlay(const Settings& current, bool ticked);
// The slider's value as the far clip.
Message settings_set_far_clip(const Settings& current, std::uint32_t value);
// The pick lists' callbacks, by the chosen text (compared exactly): "In Models Folder" and
// "In Materials Folder", any other text Skip; "DDS", "PNG", "TIFF", "TGA", any other DDS;
// "OpenGL", "DirectX", any other None; "Blender", any other Maya.
Message settings_select_material_folder(const Settings& current, const std::string& option);
Message settings_select_image_format(const Settings& current, const std::string& option);
Message settings_select_normal_map(const Settings& current, const std::string& option);
Message settings_select_preview_controls(const Settings& current, const std::string& option);

// The custom-scale input's callback: the whole new text.
Message custom_scale_on_input(std::string text);
// The export-folder field's callback: typing changes nothing.
Message ignore_text_input(std::string text);

// The text the export-folder field shows: the chosen folder, else the default one (bytes that
// are not text become U+FFFD).
std::string export_folder_text(const Settings& settings);
// The text the custom-scale input shows: the edited text, else the stored scale, else "1.0".
std::string custom_scale_field_text(const SettingsPage& page, const Settings& settings);
// The far clip as the slider shows it: clamped to 10000 ..= 1000000.
std::uint32_t far_clip_slider_value(std::uint32_t far_clip) noexcept;
// The image format's note and its colour.
struct SettingsNote {
  std::string_view text;
  ui::Color color;
};
SettingsNote image_format_note(texture::ImageFileType type) noexcept;

// A tab button without a press message (the caller adds `SettingsMessage::SelectTab`).
ui::Button<Message> settings_tab_button(std::string_view label, bool selected);

// The panel for the page state `page` over `state`'s settings.
ui::Element<Message> settings_view(const SettingsPage& page, const AppState& state);

}  // namespace vantor::app
