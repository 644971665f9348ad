/*
 * Derives a full colour set from a six-colour palette and maps it onto the default style of each
 * standard widget. `generate` decides dark or light from the background's luminance and builds
 * three background tiers by mixing towards white or black. It gives each accent a base, weak and
 * strong tone, each paired with black or white text chosen by luminance. `Theme::custom` runs
 * `generate` once, and every `default_*_style` function only reads the stored palette and extended
 * palette, choosing tones by the widget's status.
 */
#include "vantor/ui/theme.h"

#include <algorithm>
#include <cmath>

namespace vantor::ui {

namespace {

// Linear interpolation per channel, alpha included, with no clamping: t 0 gives a, t 1 gives b,
// and t 0.4 moves each channel 40% of the way from a towards b.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Relative luminance as sRGB defines it: each channel is linearised (divided by 12.92 up to
// 0.04045, a 2.4 power curve above), then weighted 0.2126, 0.7152 and 0.0722. Alpha is ignored.
float luminance(Color c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// Black or white, whichever reads better on `c`.
Color readable(Color c) { return luminance(c) > 0.18f ? Color::black() : Color::white(); }

// The weak tone is pulled 40% towards the background, so it sits near the surface it is drawn on.
// The strong tone moves only 10%, towards white on dark themes and towards black on light ones.
// Each of the three tones gets its own text colour from `readable`.
ExtendedPalette::Group group(Color base, Color background, bool dark) {
  Color weak = mix(base, background, 0.4f);
  Color strong = dark ? mix(base, Color::white(), 0.1f) : mix(base, Color::black(), 0.1f);
  return {{base, readable(base)}, {weak, readable(weak)}, {strong, readable(strong)}};
}

}  // namespace

ExtendedPalette ExtendedPalette::generate(const Palette& p) {
  ExtendedPalette e;
  // Below 0.18 counts as dark, the same threshold at which `readable` switches from black to white
  // text.
  e.is_dark = luminance(p.background) < 0.18f;
  Color towards = e.is_dark ? Color::white() : Color::black();
  // The tiers step 0%, 15% and 40% towards the contrasting colour. All three keep the palette's
  // text colour instead of one picked by `readable`.
  e.background = {{p.background, p.text},
                  {mix(p.background, towards, 0.15f), p.text},
                  {mix(p.background, towards, 0.4f), p.text}};
  e.primary = group(p.primary, p.background, e.is_dark);
  // The palette has no secondary colour: one is made 20% of the way from background to text and
  // then grouped like the accents.
  Color secondary = mix(p.background, p.text, 0.2f);
  e.secondary = group(secondary, p.background, e.is_dark);
  e.success = group(p.success, p.background, e.is_dark);
  e.warning = group(p.warning, p.background, e.is_dark);
  e.danger = group(p.danger, p.background, e.is_dark);
  return e;
}

Theme Theme::custom(std::string name, const Palette& palette) {
  return Theme{std::move(name), palette, ExtendedPalette::generate(palette)};
}

// Fixed channel values given as 8-bit numbers; everything else comes from `generate` through
// `custom`.
Theme Theme::dark() {
  return custom("Dark", Palette{Color::rgb8(0x2B, 0x2D, 0x31), Color::rgb8(0xEC, 0xEC, 0xEC), Color::rgb8(0x5E, 0x7C, 0xE2),
                                Color::rgb8(0x12, 0x66, 0x4F), Color::rgb8(0xFF, 0xC1, 0x4E), Color::rgb8(0xC3, 0x42, 0x3F)});
}

// Ignores the theme and returns a default-constructed style.
ContainerStyle default_container_style(const Theme&) { return {}; }

// Active and Pressed share the strong tone, Hovered uses the base tone. Disabled halves the alpha
// of the weak background and of the strong text colour.
ButtonStyle default_button_style(const Theme& theme, ButtonStatus status) {
  const auto& p = theme.extended.primary;
  ButtonStyle s;
  s.border.radius = Radius::all(2);
  switch (status) {
    case ButtonStatus::Active: s.background = p.strong.color; s.text_color = p.strong.text; break;
    case ButtonStatus::Hovered: s.background = p.base.color; s.text_color = p.base.text; break;
    case ButtonStatus::Pressed: s.background = p.strong.color; s.text_color = p.strong.text; break;
    case ButtonStatus::Disabled:
      s.background = p.weak.color.with_alpha(0.5f);
      s.text_color = p.strong.text.with_alpha(0.5f);
      break;
  }
  return s;
}

// The bar takes the palette's primary colour directly rather than a tone from the extended
// palette.
ProgressBarStyle default_progress_bar_style(const Theme& theme) {
  ProgressBarStyle s;
  s.background = theme.extended.background.strong.color;
  s.bar = theme.palette.primary;
  s.border.radius = Radius::all(2);
  return s;
}

RuleStyle default_rule_style(const Theme& theme) {
  RuleStyle s;
  s.color = theme.extended.background.strong.color;
  return s;
}

// The status is ignored. The horizontal rail is copied only after the vertical one is filled in,
// so both share colours and radii.
ScrollableStyle default_scrollable_style(const Theme& theme, const ScrollableStatus&) {
  ScrollableStyle s;
  s.vertical_rail.background = theme.extended.background.weak.color;
  s.vertical_rail.scroller.background = theme.extended.background.strong.color;
  s.vertical_rail.border.radius = Radius::all(2);
  s.vertical_rail.scroller.border.radius = Radius::all(2);
  s.horizontal_rail = s.vertical_rail;
  return s;
}

// Hover and focus only recolour the border, with focus taking the primary strong tone. Disabled
// swaps in the weak background tier and draws the value in the placeholder colour.
TextInputStyle default_text_input_style(const Theme& theme, TextInputStatus status) {
  const auto& e = theme.extended;
  TextInputStyle s;
  s.background = e.background.base.color;
  s.border = {e.background.strong.color, 1, Radius::all(2)};
  s.icon = e.background.weak.text;
  s.placeholder = e.background.strong.color;
  s.value = e.background.base.text;
  s.selection = e.primary.weak.color;
  if (status == TextInputStatus::Hovered) s.border.color = e.background.base.text;
  if (status == TextInputStatus::Focused) s.border.color = e.primary.strong.color;
  if (status == TextInputStatus::Disabled) {
    s.background = e.background.weak.color;
    s.value = s.placeholder;
  }
  return s;
}

// Every status other than Active, open or hovered alike, gets the primary strong border.
PickListStyle default_pick_list_style(const Theme& theme, PickListStatus status) {
  const auto& e = theme.extended;
  PickListStyle s;
  s.background = e.background.weak.color;
  s.text_color = e.background.weak.text;
  s.placeholder_color = e.background.strong.color;
  s.handle_color = e.background.weak.text;
  s.border = {e.background.strong.color, 1, Radius::all(2)};
  if (status != PickListStatus::Active) s.border.color = e.primary.strong.color;
  return s;
}

MenuStyle default_menu_style(const Theme& theme) {
  const auto& e = theme.extended;
  MenuStyle s;
  s.background = e.background.weak.color;
  s.border = {e.background.strong.color, 1, Radius::all(0)};
  s.text_color = e.background.weak.text;
  s.selected_text_color = e.primary.strong.text;
  s.selected_background = e.primary.strong.color;
  return s;
}

// Checked boxes draw from the primary group and unchecked ones from the background group, with
// hover switching to the strong tone. Disabled then overrides background, icon and text, but the
// border keeps its checked or unchecked colour.
CheckboxStyle default_checkbox_style(const Theme& theme, CheckboxStatus status, bool checked) {
  const auto& e = theme.extended;
  CheckboxStyle s;
  const auto& group = checked ? e.primary : e.background;
  s.background = status == CheckboxStatus::Hovered ? group.strong.color : group.base.color;
  s.icon_color = group.base.text;
  s.border = {checked ? e.primary.strong.color : e.background.strong.color, 1, Radius::all(2)};
  if (status == CheckboxStatus::Disabled) {
    s.background = e.background.weak.color;
    s.icon_color = e.background.strong.color;
    s.text_color = e.background.strong.color;
  }
  return s;
}

// The rail before the handle is primary base and the rail after it is secondary base. The handle
// is primary base only while Active and primary strong in every other status.
SliderStyle default_slider_style(const Theme& theme, SliderStatus status) {
  const auto& e = theme.extended;
  SliderStyle s;
  s.rail.before = e.primary.base.color;
  s.rail.after = e.secondary.base.color;
  s.rail.width = 4;
  s.rail.border.radius = Radius::all(2);
  s.handle.shape = SliderStyle::HandleShape::Circle;
  s.handle.circle_radius = 7;
  s.handle.background = status == SliderStatus::Active ? e.primary.base.color : e.primary.strong.color;
  return s;
}

}  // namespace vantor::ui
