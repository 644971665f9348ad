/*
 * Builds the settings screen: settings_view combines a column of tab buttons with the element list
 * for the selected tab, and every control produces a Message. Every change to settings fields goes
 * through save_changed, which copies the current Settings, applies one edit and wraps the copy in
 * a Save message through settings_message and main_window_message. The control callbacks keep a
 * reference to AppState and read state.settings when they fire, so each change is applied to the
 * settings as they are at that moment, not as they were when the page was built. The option texts
 * shown in the pick lists are the same strings that the settings_select_* functions compare
 * against.
 */
#include "vantor/app/components/settings_view.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vantor/app/theme.h"
#include "vantor/core/unicode.h"
#include "vantor/ui/ui.h"

namespace vantor::app {

namespace {

using E = ui::Element<Message>;
using ui::Alignment;
using ui::Length;

// PROMPT_GREY is the normal prompt color. DIM_GREY dims the custom scale prompt while automatic
// scaling is off.
constexpr ui::Color PROMPT_GREY = GREY_0_75;
constexpr ui::Color DIM_GREY = GREY_0_1725;

// The material and normal-map tables are indexed by enum value to find the selected text. The
// settings_select_* functions compare against these exact strings, so a changed text must change
// there too.
constexpr std::string_view MATERIAL_OPTIONS[] = {"Skip", "In Models Folder", "In Materials Folder"};
constexpr std::string_view IMAGE_FORMAT_OPTIONS[] = {"DDS", "PNG", "TIFF", "TGA"};
constexpr std::string_view NORMAL_MAP_OPTIONS[] = {"None", "OpenGL", "DirectX"};
constexpr std::string_view CONTROL_OPTIONS[] = {"Autodesk Maya", "Blender"};

// For example, with word 0b0101 and bit 0b0100, set true leaves 0b0101 and set false gives 0b0001.
std::uint32_t with_bit(std::uint32_t word, std::uint32_t bit, bool set) { return set ? word | bit : word & ~bit; }

// A save of `current` with `change` applied.
template <class F>
Message save_changed(const Settings& current, F change) {
  // Only the copy is edited, and the state passed in stays unchanged until the Save message is
  // handled.
  Settings copy = settings_clone(current);
  change(copy);
  return settings_save(std::move(copy));
}

Message load_bit(const Settings& s, std::uint32_t bit, bool ticked) {
  return save_changed(s, [&](Settings& c) { c.load_settings = with_bit(c.load_settings, bit, ticked); });
}
Message model_bit(const Settings& s, std::uint32_t bit, bool ticked) {
  return save_changed(s, [&](Settings& c) { c.model_settings = with_bit(c.model_settings, bit, ticked); });
}

// pick_list takes owned strings, so the string_view texts are copied.
std::vector<std::string> options(std::span<const std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

// --- page elements ---

E title(std::string_view text) { return E(ui::text<Message>(std::string(text)).size(24).color(WHITE)); }
E prompt(std::string_view text, ui::Color color = PROMPT_GREY) {
  return E(ui::text<Message>(std::string(text)).size(18).color(color));
}
E spacer(float height) { return E(ui::space<Message>(Length::shrink(), Length::fixed(height))); }
E separator() { return E(ui::horizontal_rule<Message>(1).style(rule_style)); }
E note(std::string_view text, ui::Color color) { return E(ui::text<Message>(std::string(text)).color(color)); }

// A check box showing `checked`; without `on_toggle` it is disabled.
E check(std::string_view label, bool checked, std::function<Message(bool)> on_toggle) {
  auto box = ui::checkbox<Message>(std::string(label), checked).size(20).spacing(8).style(checkbox_style);
  if (on_toggle) return E(std::move(box).on_toggle(std::move(on_toggle)));
  return E(std::move(box));
}

// A check box whose callback is the named one, applied to the settings as they are when it fires.
using Toggle = Message (*)(const Settings&, bool);
// The lambda holds a reference to state, so state must outlive the element. It reads
// state.settings at the moment the box is toggled.
std::function<Message(bool)> bind(const AppState& state, Toggle toggle) {
  return [&state, toggle](bool ticked) { return toggle(state.settings, ticked); };
}

using Select = Message (*)(const Settings&, const std::string&);
// Shows selected as the current choice. A picked option is turned into a Message by select, using
// the settings as they are when it is picked.
E pick(std::span<const std::string_view> texts, std::string_view selected, const AppState& state, Select select) {
  return E(ui::pick_list<Message>(options(texts), std::string(selected),
                                  [&state, select](std::string option) { return select(state.settings, option); })
               .width(Length::fixed(250))
               .style(pick_list_style)
               .menu_style(pick_list_menu_style));
}

// press goes to on_press_maybe unchanged. The Apply button passes nullopt whenever the scale field
// is not editable.
E text_button(std::string_view label, std::optional<Message> press) {
  return E(ui::button<Message>(E(ui::text<Message>(std::string(label))))
               .padding({5, 10, 5, 10})
               .style(button_style)
               .on_press_maybe(std::move(press)));
}

E with_tooltip(E control, std::string_view tip) {
  return E(ui::tooltip<Message>(std::move(control), E(ui::text<Message>(std::string(tip))))
               .gap(8)
               .padding(5)
               .style(tooltip_style));
}

// --- the pages ---

std::vector<E> general_page(const SettingsPage& page, const AppState& state) {
  // While RAW_FILES_ONLY is set, the per-type load boxes and the raw-files box get no callback,
  // and the type boxes show unchecked whatever their bits are.
  const Settings& s = state.settings;
  const std::uint32_t l = s.load_settings;
  const bool raw_only = (l & LoadSettings::RAW_FILES_ONLY) != 0;
  auto load_box = [&](std::string_view label, std::uint32_t bit, Toggle toggle) {
    // nullptr converts to an empty std::function, so check builds the box without on_toggle.
    return check(label, (l & bit) != 0 && !raw_only, raw_only ? nullptr : bind(state, toggle));
  };
  std::vector<E> items;
  items.push_back(title("General Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Choose what asset types to load and display:"));
  items.push_back(spacer(0));
  items.push_back(load_box("Load Models", LoadSettings::LOAD_MODELS, settings_toggle_load_models));
  items.push_back(load_box("Load Animations", LoadSettings::LOAD_ANIMATIONS, settings_toggle_load_animations));
  items.push_back(load_box("Load Images", LoadSettings::LOAD_IMAGES, settings_toggle_load_images));
  items.push_back(load_box("Load Materials", LoadSettings::LOAD_MATERIALS, settings_toggle_load_materials));
  // This box shows ticked when either LOAD_RAW_FILES or RAW_FILES_ONLY is set, and it cannot be
  // toggled while RAW_FILES_ONLY is on.
  items.push_back(with_tooltip(check("Load Raw Files", (l & (LoadSettings::LOAD_RAW_FILES | LoadSettings::RAW_FILES_ONLY)) != 0,
                                     raw_only ? nullptr : bind(state, settings_toggle_load_raw_files)),
                               "Loads all files that are exportable as-is"));
  if (raw_only) items.push_back(note("(Treat all assets as raw files is enabled)", NOTE_GOLD));
  items.push_back(separator());
  items.push_back(prompt("Customize the exported files directory:"));
  items.push_back(spacer(0));
  // Keystrokes map to Message::Noop instead of a settings message, and the field value is rebuilt
  // from export_folder_text(s) on every build.
  items.push_back(E(ui::row<Message>(ui::text_input<Message>("Exported files directory", export_folder_text(s))
                                         .width(Length::fixed(475))
                                         .style(text_input_style)
                                         .on_input(ignore_text_input),
                                     text_button("Browse", settings_message({SettingsMessage::BrowseExportDirectory{}})),
                                     text_button("Open", settings_message({SettingsMessage::OpenExportDirectory{}})))
                        .spacing(4)
                        .align_items(Alignment::Start)));
  items.push_back(separator());
  items.push_back(prompt("Choose whether or not to automatically scale assets (Recommended):"));
  items.push_back(spacer(0));
  items.push_back(check("Automatically scale assets", s.auto_scale, bind(state, settings_toggle_auto_scale)));
  items.push_back(spacer(2));
  // The prompt is dimmed while automatic scaling is off, matching the disabled controls below it.
  items.push_back(prompt("Set a custom asset scale factor:", s.auto_scale ? PROMPT_GREY : DIM_GREY));
  items.push_back(spacer(0));
  const bool custom = s.custom_scale.has_value();
  // The scale field accepts input, and Apply gets a message, only when automatic scaling is on and
  // a custom scale is set. Otherwise both are built without handlers.
  const bool editable = s.auto_scale && custom;
  // custom_scale_field_text shows the page's unsubmitted text first, so a half-typed value
  // survives each rebuild.
  auto input = ui::text_input<Message>("", custom_scale_field_text(page, s)).width(Length::fixed(120)).style(text_input_style);
  E scale_input = editable ? E(std::move(input).on_input(custom_scale_on_input)) : E(std::move(input));
  std::optional<Message> apply;
  if (editable) apply = settings_message({SettingsMessage::SubmitCustomScale{}});
  // The custom scale box can be toggled only while automatic scaling is on.
  items.push_back(E(ui::row<Message>(check("Custom scale:", custom,
                                           s.auto_scale ? bind(state, settings_toggle_custom_scale) : nullptr),
                                     ui::row<Message>(std::move(scale_input), text_button("Apply", std::move(apply)))
                                         .spacing(4)
                                         .align_items(Alignment::Center))
                        .spacing(8)
                        .align_items(Alignment::Center)));
  return items;
}

std::vector<E> models_page(const AppState& state) {
  const Settings& s = state.settings;
  // Each model export box reflects and flips one bit of model_settings.
  auto box = [&](std::string_view label, std::uint32_t bit, Toggle toggle) {
    return check(label, (s.model_settings & bit) != 0, bind(state, toggle));
  };
  std::vector<E> items;
  items.push_back(title("Model Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Choose what model file types to export to:"));
  items.push_back(spacer(0));
  items.push_back(box("Cast", ModelSettings::EXPORT_CAST, settings_toggle_export_cast));
  items.push_back(box("OBJ", ModelSettings::EXPORT_OBJ, settings_toggle_export_obj));
  items.push_back(box("Valve SMD", ModelSettings::EXPORT_SMD, settings_toggle_export_smd));
  items.push_back(box("XNALara", ModelSettings::EXPORT_XNA_LARA, settings_toggle_export_xna_lara));
  items.push_back(box("CoD XModel", ModelSettings::EXPORT_XMODEL, settings_toggle_export_xmodel));
  items.push_back(box("Autodesk Maya", ModelSettings::EXPORT_MAYA, settings_toggle_export_maya));
  items.push_back(box("FBX", ModelSettings::EXPORT_FBX, settings_toggle_export_fbx));
  items.push_back(separator());
  items.push_back(prompt("Choose where to export materials with models:"));
  items.push_back(spacer(0));
  // The enum's integer value indexes MATERIAL_OPTIONS, and a value past the end of the table shows
  // as Skip.
  const auto material = static_cast<std::size_t>(s.model_material_processing);
  items.push_back(pick(MATERIAL_OPTIONS, material < std::size(MATERIAL_OPTIONS) ? MATERIAL_OPTIONS[material] : "Skip",
                       state, settings_select_material_folder));
  return items;
}

// Returns the pick-list text for an image type. Dds and Pvr both show as DDS because the list has
// no PVR entry.
std::string_view image_format_text(texture::ImageFileType type) {
  switch (type) {
    case texture::ImageFileType::Png: return "PNG";
    case texture::ImageFileType::Tiff: return "TIFF";
    case texture::ImageFileType::Tga: return "TGA";
    case texture::ImageFileType::Dds:
    case texture::ImageFileType::Pvr: break;
  }
  return "DDS";
}

std::vector<E> images_page(const AppState& state) {
  const Settings& s = state.settings;
  std::vector<E> items;
  items.push_back(title("Image Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Choose what image file type to export to:"));
  items.push_back(spacer(0));
  items.push_back(pick(IMAGE_FORMAT_OPTIONS, image_format_text(s.image_file_type), state, settings_select_image_format));
  items.push_back(spacer(2));
  // The note under the picker depends only on the stored image type.
  SettingsNote n = image_format_note(s.image_file_type);
  items.push_back(note(n.text, n.color));
  items.push_back(separator());
  items.push_back(prompt("Choose a normal map conversion method:"));
  items.push_back(spacer(0));
  // A normal-map value past the end of the table shows as None.
  const auto normal = static_cast<std::size_t>(s.image_normal_map_processing);
  items.push_back(pick(NORMAL_MAP_OPTIONS, normal < std::size(NORMAL_MAP_OPTIONS) ? NORMAL_MAP_OPTIONS[normal] : "None",
                       state, settings_select_normal_map));
  return items;
}

std::vector<E> animations_page(const AppState& state) {
  std::vector<E> items;
  items.push_back(title("Animation Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Choose what animation file types to export to:"));
  items.push_back(spacer(0));
  items.push_back(check("Cast", (state.settings.anim_settings & AnimSettings::EXPORT_CAST) != 0,
                        bind(state, settings_toggle_anim_cast)));
  return items;
}

std::vector<E> preview_page(const AppState& state) {
  const Settings& s = state.settings;
  std::vector<E> items;
  items.push_back(title("Preview Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Change the preview control scheme:"));
  items.push_back(spacer(0));
  // Any value other than Blender shows as Autodesk Maya.
  items.push_back(pick(CONTROL_OPTIONS, s.preview_controls == PreviewControls::Blender ? "Blender" : "Autodesk Maya",
                       state, settings_select_preview_controls));
  items.push_back(separator());
  items.push_back(prompt("Choose whether or not to open preview in a separate window:"));
  items.push_back(spacer(0));
  items.push_back(check("Separate window", s.preview_window, bind(state, settings_toggle_preview_window)));
  items.push_back(separator());
  items.push_back(prompt("Choose whether or not to show the preview controls overlay:"));
  items.push_back(spacer(0));
  items.push_back(check("Show controls overlay", s.preview_overlay, bind(state, settings_toggle_preview_overlay)));
  items.push_back(separator());
  items.push_back(prompt("Set the preview far clip distance (May impact performance):"));
  items.push_back(spacer(0));
  // The slider and its label show the stored far clip clamped into the slider's range. The stored
  // value is replaced only when the slider moves.
  const std::uint32_t v = far_clip_slider_value(s.far_clip);
  items.push_back(E(ui::row<Message>(ui::slider<Message, std::uint32_t>(
                                         FAR_CLIP_MIN, FAR_CLIP_MAX, v,
                                         [&state](std::uint32_t value) { return settings_set_far_clip(state.settings, value); })
                                         .step(FAR_CLIP_STEP)
                                         .width(Length::fixed(400))
                                         .height(22)
                                         .style(slider_style),
                                     ui::text<Message>(std::to_string(v)).width(Length::fixed(100)).color(PROMPT_GREY))
                        .spacing(8)
                        .align_items(Alignment::Start)));
  return items;
}

std::vector<E> advanced_page(const AppState& state) {
  const std::uint32_t l = state.settings.load_settings;
  std::vector<E> items;
  items.push_back(title("Advanced Settings"));
  items.push_back(spacer(2));
  items.push_back(prompt("Choose whether or not to treat all assets as raw files:"));
  items.push_back(spacer(0));
  // Unlike the raw-files box on the General page, this box is always enabled, because it is the
  // control that turns raw-only mode on and off.
  items.push_back(with_tooltip(check("Treat all assets as raw files", (l & LoadSettings::RAW_FILES_ONLY) != 0,
                                     bind(state, settings_toggle_raw_files_only)),
                               "Disables conversion of all supported asset types"));
  items.push_back(separator());
  items.push_back(prompt("Troubleshooting options:"));
  items.push_back(spacer(0));
  // Saves a default-constructed Settings in place of every current value.
  items.push_back(E(ui::row<Message>(text_button("Reset Settings", settings_save(Settings{})),
                                     text_button("Open Config Folder", settings_message({SettingsMessage::OpenConfigFolder{}})))
                        .spacing(8)
                        .align_items(Alignment::Center)));
  return items;
}

}  // namespace

// Every settings page message is nested inside MainWindowMessage::Settings.
Message settings_message(SettingsMessage message) {
  return main_window_message({MainWindowMessage::Settings{std::move(message)}});
}

Message settings_save(Settings settings) { return settings_message({SettingsMessage::Save{std::move(settings)}}); }

// Each load toggle sets or clears one LoadSettings bit on a copy of the settings. The other bits
// are left as they are.
Message settings_toggle_load_models(const Settings& s, bool t) { return load_bit(s, LoadSettings::LOAD_MODELS, t); }
Message settings_toggle_load_images(const Settings& s, bool t) { return load_bit(s, LoadSettings::LOAD_IMAGES, t); }
Message settings_toggle_load_materials(const Settings& s, bool t) { return load_bit(s, LoadSettings::LOAD_MATERIALS, t); }
Message settings_toggle_load_animations(const Settings& s, bool t) {
  return load_bit(s, LoadSettings::LOAD_ANIMATIONS, t);
}
Message settings_toggle_load_raw_files(const Settings& s, bool t) { return load_bit(s, LoadSettings::LOAD_RAW_FILES, t); }
Message settings_toggle_raw_files_only(const Settings& s, bool t) { return load_bit(s, LoadSettings::RAW_FILES_ONLY, t); }
// Each export toggle sets or clears one ModelSettings bit in the same way.
Message settings_toggle_export_obj(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_OBJ, t); }
Message settings_toggle_export_smd(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_SMD, t); }
Message settings_toggle_export_xna_lara(const Settings& s, bool t) {
  return model_bit(s, ModelSettings::EXPORT_XNA_LARA, t);
}
Message settings_toggle_export_xmodel(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_XMODEL, t); }
Message settings_toggle_export_cast(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_CAST, t); }
Message settings_toggle_export_maya(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_MAYA, t); }
Message settings_toggle_export_fbx(const Settings& s, bool t) { return model_bit(s, ModelSettings::EXPORT_FBX, t); }
Message settings_toggle_anim_cast(const Settings& s, bool t) {
  return save_changed(s, [&](Settings& c) { c.anim_settings = with_bit(c.anim_settings, AnimSettings::EXPORT_CAST, t); });
}
Message settings_toggle_auto_scale(const Settings& s, bool t) {
  return save_changed(s, [&](Settings& c) { c.auto_scale = t; });
}
Message settings_toggle_custom_scale(const Settings& s, bool t) {
  // Turning custom scale on always starts at 1.0, and turning it off removes the value.
  return save_changed(s, [&](Settings& c) { c.custom_scale = t ? std::optional<float>(1.0f) : std::nullopt; });
}
Message settings_toggle_preview_window(const Settings& s, bool t) {
  return save_changed(s, [&](Settings& c) { c.preview_window = t; });
}
Message settings_toggle_preview_overlay(const Settings& s, bool t) {
  return save_changed(s, [&](Settings& c) { c.preview_overlay = t; });
}
Message settings_set_far_clip(const Settings& s, std::uint32_t value) {
  return save_changed(s, [&](Settings& c) { c.far_clip = value; });
}

Message settings_select_material_folder(const Settings& s, const std::string& option) {
  // Any text that matches neither option, including "Skip", selects Skip.
  ModelMaterialProcessing m = option == "In Models Folder"      ? ModelMaterialProcessing::InModelFolder
                              : option == "In Materials Folder" ? ModelMaterialProcessing::InMaterialFolder
                                                                : ModelMaterialProcessing::Skip;
  return save_changed(s, [&](Settings& c) { c.model_material_processing = m; });
}

Message settings_select_image_format(const Settings& s, const std::string& option) {
  using T = texture::ImageFileType;
  // An unmatched text, including "DDS", selects Dds.
  T t = option == "PNG" ? T::Png : option == "TIFF" ? T::Tiff : option == "TGA" ? T::Tga : T::Dds;
  return save_changed(s, [&](Settings& c) { c.image_file_type = t; });
}

Message settings_select_normal_map(const Settings& s, const std::string& option) {
  using N = ImageNormalMapProcessing;
  // An unmatched text, including "None", selects None.
  N n = option == "OpenGL" ? N::OpenGl : option == "DirectX" ? N::DirectX : N::None;
  return save_changed(s, [&](Settings& c) { c.image_normal_map_processing = n; });
}

Message settings_select_preview_controls(const Settings& s, const std::string& option) {
  // Anything other than "Blender" selects the Maya scheme.
  PreviewControls p = option == "Blender" ? PreviewControls::Blender : PreviewControls::Maya;
  return save_changed(s, [&](Settings& c) { c.preview_controls = p; });
}

Message custom_scale_on_input(std::string text) {
  // Forwards the typed text unparsed. The field is saved only through SubmitCustomScale.
  return settings_message({SettingsMessage::CustomScaleInput{std::move(text)}});
}

Message ignore_text_input(std::string) { return Message{Message::Noop{}}; }

std::string export_folder_text(const Settings& settings) {
  // A configured output directory is shown as stored. Otherwise the default directory is shown,
  // converted to UTF-8 with utf8_lossy.
  if (settings.output_directory) return *settings.output_directory;
  return utf8_lossy(default_output_directory().native());
}

// Text that has been typed but not submitted comes first, then the saved scale formatted by
// custom_scale_text, then "1.0".
std::string custom_scale_field_text(const SettingsPage& page, const Settings& settings) {
  if (page.custom_scale_text) return *page.custom_scale_text;
  if (settings.custom_scale) return custom_scale_text(*settings.custom_scale);
  return "1.0";
}

std::uint32_t far_clip_slider_value(std::uint32_t far_clip) noexcept {
  return std::clamp(far_clip, FAR_CLIP_MIN, FAR_CLIP_MAX);
}

// DDS gets a green note with a compatibility caveat and TGA a gold warning. PNG, TIFF and PVR
// share the green recommended note.
SettingsNote image_format_note(texture::ImageFileType type) noexcept {
  switch (type) {
    case texture::ImageFileType::Dds:
      return {"(The selected image format is lossless, some software may have trouble opening it)", NOTE_GREEN};
    case texture::ImageFileType::Tga:
      return {"(The selected image format may be lossy or take up more space than necessary)", NOTE_GOLD};
    case texture::ImageFileType::Png:
    case texture::ImageFileType::Tiff:
    case texture::ImageFileType::Pvr: break;
  }
  return {"(The selected image format is lossless and recommended for export)", NOTE_GREEN};
}

ui::Button<Message> settings_tab_button(std::string_view label, bool selected) {
  // The label sits centered in a fixed 48-unit-high container that fills the button's width.
  return ui::button<Message>(E(ui::container<Message>(E(ui::text<Message>(std::string(label)).line_height(1.3f)))
                                   .width(Length::fill())
                                   .height(Length::fixed(48))
                                   .center()))
      .width(Length::fill())
      .height(Length::shrink())
      .padding(0)
      .style([selected](const ui::Theme& theme, ui::ButtonStatus status) {
        return settings_tab_style(theme, status, selected);
      });
}

ui::Element<Message> settings_view(const SettingsPage& page, const AppState& state) {
  std::vector<E> tabs;
  // The loop index is cast to SettingsTab, so the order of SETTINGS_TAB_LABELS must match the
  // enum's order.
  for (std::size_t i = 0; i < std::size(SETTINGS_TAB_LABELS); ++i) {
    const auto tab = static_cast<SettingsTab>(i);
    tabs.push_back(E(settings_tab_button(SETTINGS_TAB_LABELS[i], page.tab == tab)
                         .on_press(settings_message({SettingsMessage::SelectTab{tab}}))));
  }
  std::vector<E> items;
  // The switch lists every SettingsTab; a value outside them leaves items empty and shows a blank
  // page.
  switch (page.tab) {
    case SettingsTab::General: items = general_page(page, state); break;
    case SettingsTab::Models: items = models_page(state); break;
    case SettingsTab::Images: items = images_page(state); break;
    case SettingsTab::Animations: items = animations_page(state); break;
    case SettingsTab::Preview: items = preview_page(state); break;
    case SettingsTab::Advanced: items = advanced_page(state); break;
  }
  E tab_list = E(ui::container<Message>(
                     E(ui::Column<Message>(std::move(tabs)).width(Length::fill()).height(Length::fill()).spacing(4)))
                     .width(Length::fixed(250))
                     .height(Length::fill())
                     .padding(16)
                     .style(settings_container_style));
  E page_column = E(ui::Column<Message>(std::move(items))
                        .width(Length::fill())
                        .height(Length::shrink())
                        .spacing(8)
                        .align_items(Alignment::Start));
  // The page scrolls only vertically, with a 10-unit scrollbar, so long pages such as General stay
  // reachable.
  E page_box = E(ui::container<Message>(E(ui::scrollable<Message>(std::move(page_column))
                                              .direction(ui::ScrollDirection::vertical_only(ui::Scrollbar{10, 0, 10, 4.0f}))
                                              .width(Length::fill())
                                              .height(Length::fill())
                                              .style(scrollable_style)))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding(16)
                     .style(settings_container_style));
  // The fixed-width tab column sits at the left, and the page box fills the remaining width.
  return E(ui::row<Message>(std::move(tab_list), std::move(page_box))
               .width(Length::fill())
               .height(Length::fill())
               .padding(8)
               .spacing(8));
}

}  // namespace vantor::app
