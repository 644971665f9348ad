/*
 * Builds the application's look: one named theme palette, plus a style function for each kind of
 * widget. Each style function takes the theme, which none of them reads, and, where the widget has
 * them, its status and a selection flag. Two local builders, container and button, fill in colors,
 * a border and snapping, so each style function only chooses colors for a state. Hover and press
 * states map to the accent's light and dark shades through accent_for, so the border or handle of
 * several interactive widgets brightens under the pointer and darkens when held.
 */
#include "vantor/app/theme.h"

#include "vantor/core/unicode.h"

namespace vantor::app {

namespace {

using ui::Background;
using ui::Border;
using ui::ButtonStatus;
using ui::ButtonStyle;
using ui::Color;
using ui::ContainerStyle;
using ui::Radius;

// An empty `text` leaves the text color unset, and an empty `background` leaves no background at
// all rather than a transparent fill; the border always gets the given color, width and radius.
ContainerStyle container(std::optional<Color> text, std::optional<Color> background, Color border, float width,
                         Radius radius) {
  ContainerStyle s;
  s.text_color = text;
  if (background) s.background = Background(*background);
  s.border = Border{border, width, radius};
  s.snap = true;
  return s;
}

// Follows the same pattern as container, except that the text color is always set and only the
// background may stay unset.
ButtonStyle button(std::optional<Color> background, Color text, Color border, float width, Radius radius) {
  ButtonStyle s;
  if (background) s.background = Background(*background);
  s.text_color = text;
  s.border = Border{border, width, radius};
  s.snap = true;
  return s;
}

// Styles with no separate pressed look use this to treat hover and press alike.
bool hovered_or_pressed(ButtonStatus status) {
  return status == ButtonStatus::Hovered || status == ButtonStatus::Pressed;
}

// Accent, its light shade for the pointer over it, its dark shade for a press, drag or open menu.
Color accent_for(bool light, bool dark) { return light ? ACCENT_LIGHT : dark ? ACCENT_DARK : ACCENT; }

}  // namespace

// Built once from six fixed colors; the style functions below pick their own named colors instead
// of reading this palette.
const ui::Theme VANTOR_THEME = ui::Theme::custom(
    "Vantor", ui::Palette{Color::rgb8(0x11, 0x11, 0x11), Color::rgb8(0xFF, 0xFF, 0xFF), Color::rgb8(0x27, 0x9B, 0xD4),
                          Color::rgb8(0x12, 0x66, 0x4F), Color::rgb8(0xB7, 0x7E, 0x33), Color::rgb8(0xC3, 0x42, 0x3F)});

// The font for icon glyphs, selected by family name.
ui::Font glyph_font() { return ui::Font::with_family(std::string(ui::GLYPH_FAMILY)); }

// A single code point as UTF-8 text, for drawing with glyph_font.
std::string glyph_text(char32_t code_point) {
  std::string s;
  append_utf8(s, code_point);
  return s;
}

ContainerStyle main_background_style(const ui::Theme&) {
  return container({}, GREY_0_0667, Color::transparent(), 0, {});
}
// The radius rounds only two of the bar's corners.
ContainerStyle header_bar_style(const ui::Theme&) {
  return container({}, GREY_0_1133, GREY_0_16, 1, Radius{0, 0, 4, 4});
}
ContainerStyle header_frame_style(const ui::Theme&) { return container({}, {}, ACCENT, 1, Radius::all(4)); }
ContainerStyle header_divider_style(const ui::Theme&) {
  return container({}, WHITE.with_alpha(0.1f), Color::transparent(), 0, {});
}
ContainerStyle splash_container_style(const ui::Theme&) { return container({}, GREY_0_0667, ACCENT, 1, {}); }
ContainerStyle splash_panel_style(const ui::Theme&) {
  return container(WHITE, GREY_0_09, Color::transparent(), 0, {});
}
// Rounds the opposite pair of corners from header_bar_style.
ContainerStyle preview_panel_style(const ui::Theme&) {
  return container({}, GREY_0_16, GREY_0_16, 1, Radius{4, 4, 0, 0});
}
ContainerStyle preview_background_style(const ui::Theme&) {
  return container({}, GREY_0_1133, Color::transparent(), 0, {});
}
// Border and background share one color, so the resizer reads as one solid rounded bar.
ContainerStyle column_resizer_style(const ui::Theme&) {
  return container({}, GREY_0_0667, GREY_0_0667, 2, Radius::all(4));
}
ContainerStyle settings_container_style(const ui::Theme&) {
  return container({}, GREY_0_1133, GREY_0_16, 1, Radius::all(4));
}
ContainerStyle tooltip_style(const ui::Theme&) { return container(WHITE, GREY_0_16, GREY_0_2067, 1, Radius::all(4)); }

// A disabled button has no fill, grey text and a border at 30% accent. Otherwise the border is the
// accent: light while hovered, dark while pressed, plain when active.
ButtonStyle button_style(const ui::Theme&, ButtonStatus status) {
  if (status == ButtonStatus::Disabled) return button({}, GREY_0_1725, ACCENT.with_alpha(0.3f), 1, Radius::all(4));
  return button(SHADE, WHITE, accent_for(status == ButtonStatus::Hovered, status == ButtonStatus::Pressed), 1,
                Radius::all(4));
}

ButtonStyle accent_button_style(const ui::Theme&, ButtonStatus status) {
  // This link-like button has no fill or border; only its text color changes under the pointer or
  // a press.
  return button({}, hovered_or_pressed(status) ? LINK_HOVER : ACCENT, Color::transparent(), 0, {});
}

// A selected toggle fills with the accent. Hovering keeps a selected toggle at full accent and
// tints an unselected one with 10% accent.
ButtonStyle header_toggle_style(const ui::Theme&, ButtonStatus status, bool selected) {
  Color background = selected ? ACCENT : SHADE;
  if (hovered_or_pressed(status)) background = ACCENT.with_alpha(selected ? 1.0f : 0.1f);
  return button(background, WHITE, Color::transparent(), 1, Radius::all(2));
}

// Selection sets the fill and the resting border; hover and press then override the border
// whatever the selection.
ButtonStyle settings_tab_style(const ui::Theme&, ButtonStatus status, bool selected) {
  Color border = selected ? ACCENT : GREY_0_1133;
  if (status == ButtonStatus::Hovered) border = ACCENT_LIGHT;
  if (status == ButtonStatus::Pressed) border = ACCENT_DARK;
  return button(selected ? GREY_0_16 : GREY_0_1133, WHITE, border, 1, Radius::all(4));
}

// A selected tab and a hovered tab share the same fill and differ in text and border. An idle
// unselected tab has neither fill nor border, only dimmer text.
ButtonStyle preview_mode_tab_style(const ui::Theme&, ButtonStatus status, bool selected) {
  if (selected) return button(GREY_0_1133, WHITE, GREY_0_1133, 1, Radius{0, 0, 8, 8});
  if (hovered_or_pressed(status)) return button(GREY_0_1133, GREY_0_75, GREY_0_0667, 1, Radius{0, 0, 8, 8});
  return button({}, GREY_0_5, Color::transparent(), 0, {});
}

// A selected row ignores hover and keeps its row color. An unselected, hovered row gets a
// translucent dark-accent fill. Using row_color for the border as well keeps the resting border
// invisible against the fill.
ButtonStyle asset_row_style(const ui::Theme&, ButtonStatus status, Color row_color, bool selected) {
  if (!selected && hovered_or_pressed(status))
    return button(ACCENT_DARK.with_alpha(0.5f), WHITE, ACCENT_LIGHT.with_alpha(0.75f), 1, Radius::all(4));
  return button(row_color, WHITE, row_color, 1, Radius::all(4));
}

ui::TextInputStyle text_input_style(const ui::Theme&, ui::TextInputStatus status) {
  using S = ui::TextInputStatus;
  ui::TextInputStyle s;
  s.background = SHADE;
  // Focused looks the same as hovered (light accent border). Disabled fades the border to 30% and
  // turns icon, value and placeholder grey.
  Color border = status == S::Disabled ? ACCENT.with_alpha(0.3f)
                                       : accent_for(status == S::Hovered || status == S::Focused, false);
  s.border = Border{border, 1, Radius::all(4)};
  bool disabled = status == S::Disabled;
  s.icon = disabled ? GREY_0_1725 : WHITE;
  s.value = disabled ? GREY_0_1725 : WHITE;
  s.placeholder = disabled ? GREY_0_1725 : GREY_0_75;
  s.selection = ACCENT;
  return s;
}

ui::PickListStyle pick_list_style(const ui::Theme&, ui::PickListStatus status) {
  using S = ui::PickListStatus;
  // An opened list shows the dark accent on both its handle and its border.
  Color accent = accent_for(status == S::Hovered, status == S::Opened);
  ui::PickListStyle s;
  s.background = SHADE;
  s.text_color = WHITE;
  s.placeholder_color = GREY_0_75;
  s.handle_color = accent;
  s.border = Border{accent, 1, Radius::all(4)};
  return s;
}

ui::MenuStyle pick_list_menu_style(const ui::Theme&) {
  ui::MenuStyle s;
  s.background = GREY_0_1133;
  s.border = Border{ACCENT, 1, Radius::all(4)};
  s.text_color = GREY_0_75;
  s.selected_text_color = WHITE;
  s.selected_background = ACCENT;
  return s;
}

ui::CheckboxStyle checkbox_style(const ui::Theme&, ui::CheckboxStatus status) {
  using S = ui::CheckboxStatus;
  ui::CheckboxStyle s;
  // Disabled sits in accent_for's dark slot, so a disabled box fills with the dark accent; only
  // its label text turns grey.
  s.background = accent_for(status == S::Hovered, status == S::Disabled);
  s.icon_color = WHITE;
  s.border = Border{Color::transparent(), 0, Radius::all(4)};
  s.text_color = status == S::Disabled ? GREY_0_1725 : WHITE;
  return s;
}

ui::SliderStyle slider_style(const ui::Theme&, ui::SliderStatus status) {
  using S = ui::SliderStatus;
  // The handle follows hover and drag. The rail stays accent before the handle and white after it,
  // whatever the state.
  Color accent = accent_for(status == S::Hovered, status == S::Dragged);
  ui::SliderStyle s;
  s.rail.before = ACCENT;
  s.rail.after = WHITE;
  s.rail.width = 4;
  s.rail.border = Border{Color::transparent(), 0, Radius::all(2)};
  s.handle.shape = ui::SliderStyle::HandleShape::Rectangle;
  s.handle.rectangle_width = 8;
  s.handle.rectangle_radius = 4;
  s.handle.background = accent;
  s.handle.border_width = 1;
  s.handle.border_color = accent;
  return s;
}

ui::ProgressBarStyle progress_bar_style(const ui::Theme&) {
  ui::ProgressBarStyle s;
  s.background = GREY_0_1133;
  s.bar = ACCENT;
  s.border = Border{Color::transparent(), 0, Radius::all(4)};
  return s;
}

ui::RuleStyle rule_style(const ui::Theme&) {
  ui::RuleStyle s;
  s.color = GREY_0_2067;
  s.radius = 0;
  s.fill_mode = ui::RuleStyle::Fill::Full;
  s.snap = true;
  return s;
}

ui::ScrollableStyle scrollable_style(const ui::Theme&, const ui::ScrollableStatus& status) {
  // One builder serves both axes, so they differ only by their disabled flag. A disabled rail's
  // scroller gets a rounded border in the rail color; an enabled one gets a square border matching
  // its own fill.
  auto rail = [](bool disabled) {
    ui::ScrollableStyle::Rail r;
    r.background = Background(GREY_0_16);
    r.border = Border{GREY_0_2067, 1, Radius::all(2)};
    r.scroller.background = GREY_0_1133;
    r.scroller.border = disabled ? Border{GREY_0_16, 1, Radius::all(2)} : Border{GREY_0_1133, 1, {}};
    return r;
  };
  ui::ScrollableStyle s;
  s.container.snap = true;
  s.vertical_rail = rail(status.vertical_disabled);
  s.horizontal_rail = rail(status.horizontal_disabled);
  s.gap = Background(GREY_0_09);
  s.auto_scroll.background = Color::transparent();
  s.auto_scroll.icon = WHITE;
  return s;
}

}  // namespace vantor::app
