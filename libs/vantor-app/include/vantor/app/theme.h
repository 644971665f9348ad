#pragma once
// The application's look: the palette, the "Vantor" theme every window uses, the glyph font's
// code points and the style callbacks the views attach to the toolkit's widgets.
//
// Every callback is a pure function of its arguments: it ignores the theme (all colours are the
// constants below), leaves the shadow empty and sets the snap-to-pixels flag where the record has
// one. Values a view captures when it builds a widget (a selected flag, a row colour) come after
// the theme and status.

#include <string>

#include "vantor/ui/text.h"
#include "vantor/ui/theme.h"

namespace vantor::app {

// Palette (RGBA, components 0..1; GREY_x is (x, x, x, 1)).
inline constexpr ui::Color ACCENT = ui::Color::rgb8(39, 155, 212);
inline constexpr ui::Color ACCENT_LIGHT{0.364706f, 0.705882f, 0.873529f, 1};  // hover
inline constexpr ui::Color ACCENT_DARK{0.114706f, 0.455882f, 0.623529f, 1};   // press, drag, open
inline constexpr ui::Color LINK_HOVER{0.407059f, 0.725490f, 0.881961f, 1};
inline constexpr ui::Color WHITE = ui::Color::white();
inline constexpr ui::Color GREY_0_0667 = ui::Color::rgb8(17, 17, 17);  // window background
inline constexpr ui::Color GREY_0_09 = ui::Color::grey(0.09f);
inline constexpr ui::Color GREY_0_1133 = ui::Color::grey(0.113333f);  // panels
inline constexpr ui::Color GREY_0_16 = ui::Color::grey(0.16f);        // panel headers
inline constexpr ui::Color GREY_0_1725 = ui::Color::rgb8(44, 44, 44);  // disabled text
inline constexpr ui::Color GREY_0_2067 = ui::Color::grey(0.206667f);  // rules, tooltip and rail borders
inline constexpr ui::Color GREY_0_5 = ui::Color::grey(0.5f);
inline constexpr ui::Color GREY_0_75 = ui::Color::grey(0.75f);
inline constexpr ui::Color SHADE{0, 0, 0, 0.25f};  // behind inputs and buttons

// The custom theme "Vantor" (background #111111, text #FFFFFF, primary #279BD4, success #12664F,
// warning #B77E33, danger #C3423F, extended palette by the toolkit's generator).
extern const ui::Theme VANTOR_THEME;

// The embedded glyph font (family "vantor", icons only) and the code points the views draw.
inline constexpr char32_t GLYPH_POP_OUT = U'\uE801';
inline constexpr char32_t GLYPH_CLOSE = U'\uE802';
inline constexpr char32_t GLYPH_VIEWPORT = U'\uF1B2';
inline constexpr char32_t GLYPH_TEXT = U'\uF0F6';
inline constexpr char32_t GLYPH_BINARY = U'\uF1C9';
inline constexpr char32_t GLYPH_SORT_ASCENDING = U'\uF1CB';   // column sort state 1
inline constexpr char32_t GLYPH_SORT_DESCENDING = U'\uF1CC';  // column sort state 2

// The glyph font at normal weight.
ui::Font glyph_font();
// A one-character text (UTF-8) holding `code_point`.
std::string glyph_text(char32_t code_point);

// Container styles.
ui::ContainerStyle main_background_style(const ui::Theme&);
ui::ContainerStyle header_bar_style(const ui::Theme&);
ui::ContainerStyle header_frame_style(const ui::Theme&);
ui::ContainerStyle header_divider_style(const ui::Theme&);
ui::ContainerStyle splash_container_style(const ui::Theme&);
ui::ContainerStyle splash_panel_style(const ui::Theme&);
ui::ContainerStyle preview_panel_style(const ui::Theme&);
ui::ContainerStyle preview_background_style(const ui::Theme&);
ui::ContainerStyle column_resizer_style(const ui::Theme&);
ui::ContainerStyle settings_container_style(const ui::Theme&);
ui::ContainerStyle tooltip_style(const ui::Theme&);

// Button styles; the captured values follow the status.
ui::ButtonStyle button_style(const ui::Theme&, ui::ButtonStatus status);
// A link-like text button.
ui::ButtonStyle accent_button_style(const ui::Theme&, ui::ButtonStatus status);
ui::ButtonStyle header_toggle_style(const ui::Theme&, ui::ButtonStatus status, bool selected);
ui::ButtonStyle settings_tab_style(const ui::Theme&, ui::ButtonStatus status, bool selected);
ui::ButtonStyle preview_mode_tab_style(const ui::Theme&, ui::ButtonStatus status, bool selected);
ui::ButtonStyle asset_row_style(const ui::Theme&, ui::ButtonStatus status, ui::Color row_color, bool selected);

// Styles of the other standard widgets.
ui::TextInputStyle text_input_style(const ui::Theme&, ui::TextInputStatus status);
ui::PickListStyle pick_list_style(const ui::Theme&, ui::PickListStatus status);
ui::MenuStyle pick_list_menu_style(const ui::Theme&);
// Checked and unchecked boxes look alike; only the mark shows the state.
ui::CheckboxStyle checkbox_style(const ui::Theme&, ui::CheckboxStatus status);
ui::SliderStyle slider_style(const ui::Theme&, ui::SliderStatus status);
ui::ProgressBarStyle progress_bar_style(const ui::Theme&);
ui::RuleStyle rule_style(const ui::Theme&);
// Each scrollbar's look follows only its own disabled flag, whatever the status kind.
ui::ScrollableStyle scrollable_style(const ui::Theme&, const ui::ScrollableStatus& status);

}  // namespace vantor::app
