// The palette, the theme, the glyph font's code points and the style callbacks by status.

#include "vantor/app/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor/ui/text.h"

namespace vantor::app {
namespace {

using ui::ButtonStatus;
using ui::Color;
using ui::Radius;

// Each channel is compared within 1e-6 and the label is streamed into every failure. The expected
// colours here often come from with_alpha or from six-decimal literals, where exact float equality
// would be too strict.
void expect_color(Color actual, Color expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
  EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
}

// The expected channels are 8-bit values divided by 255 and written to six decimals. For example,
// ACCENT red 0.152941 is 39/255, green 0.607843 is 155/255 and blue 0.831373 is 212/255. That is
// the same 0x27, 0x9B, 0xD4 the theme's primary colour uses below.
TEST(Palette, ValuesAsPublished) {
  struct Case {
    const char* name;
    Color actual;
    Color expected;
  } cases[] = {
      {"accent", ACCENT, {0.152941f, 0.607843f, 0.831373f, 1}},
      {"accent light", ACCENT_LIGHT, {0.364706f, 0.705882f, 0.873529f, 1}},
      {"accent dark", ACCENT_DARK, {0.114706f, 0.455882f, 0.623529f, 1}},
      {"link hover", LINK_HOVER, {0.407059f, 0.725490f, 0.881961f, 1}},
      {"white", WHITE, {1, 1, 1, 1}},
      {"grey 0.0667", GREY_0_0667, {0.066667f, 0.066667f, 0.066667f, 1}},
      {"grey 0.09", GREY_0_09, {0.09f, 0.09f, 0.09f, 1}},
      {"grey 0.1133", GREY_0_1133, {0.113333f, 0.113333f, 0.113333f, 1}},
      {"grey 0.16", GREY_0_16, {0.16f, 0.16f, 0.16f, 1}},
      {"grey 0.1725", GREY_0_1725, {0.172549f, 0.172549f, 0.172549f, 1}},
      {"grey 0.2067", GREY_0_2067, {0.206667f, 0.206667f, 0.206667f, 1}},
      {"shade", SHADE, {0, 0, 0, 0.25f}},
  };
  // The red, green and blue channels are compared within 1e-6 because the literals are rounded.
  for (const auto& c : cases) {
    EXPECT_NEAR(c.actual.r, c.expected.r, 1e-6) << c.name;
    EXPECT_NEAR(c.actual.g, c.expected.g, 1e-6) << c.name;
    EXPECT_NEAR(c.actual.b, c.expected.b, 1e-6) << c.name;
    // Alpha is compared exactly, because every expected alpha here (1 or 0.25) is exact in float.
    EXPECT_EQ(c.actual.a, c.expected.a) << c.name;
  }
}

// The base palette is given in 8-bit form and compared with ==. Only the extended palette is
// checked by regenerating it.
TEST(Palette, VantorThemeBasePaletteAndDerivedShades) {
  EXPECT_EQ(VANTOR_THEME.name, "Vantor");
  const ui::Palette& p = VANTOR_THEME.palette;
  EXPECT_EQ(p.background, Color::rgb8(0x11, 0x11, 0x11));
  EXPECT_EQ(p.text, Color::white());
  EXPECT_EQ(p.primary, Color::rgb8(0x27, 0x9B, 0xD4));
  EXPECT_EQ(p.success, Color::rgb8(0x12, 0x66, 0x4F));
  EXPECT_EQ(p.warning, Color::rgb8(0xB7, 0x7E, 0x33));
  EXPECT_EQ(p.danger, Color::rgb8(0xC3, 0x42, 0x3F));
  // The extended palette must equal one generated from the base palette. A change to any base
  // colour therefore moves the derived shades with it, and a hand-tuned extended palette would
  // fail here.
  EXPECT_EQ(VANTOR_THEME.extended, ui::ExtendedPalette::generate(p));
  EXPECT_TRUE(VANTOR_THEME.extended.is_dark);
}

// The family is looked up by name first; the per-code-point checks then ask the glyph font itself.
TEST(GlyphFont, EveryCodePointIsInTheEmbeddedFont) {
  ui::TextEngine text;
  // ASSERT ends the test here, so a missing family gives one failure instead of a failure for
  // every code point.
  ASSERT_TRUE(text.has_family(ui::GLYPH_FAMILY));
  // Named constants and raw private-use code points are checked alike. The hex stream makes a
  // failure print the code point.
  for (char32_t cp : {GLYPH_POP_OUT, GLYPH_CLOSE, GLYPH_VIEWPORT, GLYPH_TEXT, GLYPH_BINARY, GLYPH_SORT_ASCENDING,
                      GLYPH_SORT_DESCENDING, U'\uF1CA', U'\uF1CD', U'\uF1CE', U'\uF1CF'})
    EXPECT_TRUE(text.has_glyph(glyph_font(), cp)) << std::hex << static_cast<std::uint32_t>(cp);
  // A letter is not in it: the font holds icons only.
  EXPECT_FALSE(text.has_glyph(glyph_font(), U'A'));
  EXPECT_EQ(glyph_font().weight, ui::Weight::Normal);
  // glyph_text must give UTF-8 bytes: a code point from U+0800 to U+FFFF takes exactly three
  // bytes.
  EXPECT_EQ(glyph_text(GLYPH_POP_OUT), "\xEE\xA0\x81");
  EXPECT_EQ(glyph_text(GLYPH_SORT_DESCENDING), "\xEF\x87\x8C");
}

// Each row names a style function and its expected text colour, background and border. A
// background of -1 in all four channels, which no real row uses, marks a style that must have no
// background at all.
TEST(ContainerStyles, TableOfEveryCallback) {
  const Color none_marker{-1, -1, -1, -1};
  struct Case {
    const char* name;
    // A plain function pointer, so every row calls its style the same way.
    ui::ContainerStyle (*style)(const ui::Theme&);
    std::optional<Color> text;
    Color background;  // none_marker: no background
    Color border;
    float width;
    Radius radius;
  } cases[] = {
      {"main_background", main_background_style, {}, GREY_0_0667, Color::transparent(), 0, {}},
      {"header_bar", header_bar_style, {}, GREY_0_1133, GREY_0_16, 1, {0, 0, 4, 4}},
      {"header_frame", header_frame_style, {}, none_marker, ACCENT, 1, Radius::all(4)},
      {"header_divider", header_divider_style, {}, {1, 1, 1, 0.1f}, Color::transparent(), 0, {}},
      {"splash_container", splash_container_style, {}, GREY_0_0667, ACCENT, 1, {}},
      {"splash_panel", splash_panel_style, WHITE, GREY_0_09, Color::transparent(), 0, {}},
      {"preview_panel", preview_panel_style, {}, GREY_0_16, GREY_0_16, 1, {4, 4, 0, 0}},
      {"preview_background", preview_background_style, {}, GREY_0_1133, Color::transparent(), 0, {}},
      {"column_resizer", column_resizer_style, {}, GREY_0_0667, GREY_0_0667, 2, Radius::all(4)},
      {"settings_container", settings_container_style, {}, GREY_0_1133, GREY_0_16, 1, Radius::all(4)},
      {"tooltip", tooltip_style, WHITE, GREY_0_16, GREY_0_2067, 1, Radius::all(4)},
  };
  for (const auto& c : cases) {
    // The style is built from the dark theme and from the Vantor theme, and the two results are
    // compared.
    ui::ContainerStyle s = c.style(ui::Theme::dark());  // the theme argument is ignored
    // Equal results from two different themes show the output does not depend on the theme
    // argument.
    EXPECT_EQ(s, c.style(VANTOR_THEME)) << c.name;
    EXPECT_EQ(s.text_color, c.text) << c.name;
    // Colour == against the marker picks between "no background" and a solid background of that
    // colour.
    if (c.background == none_marker)
      EXPECT_FALSE(s.background.has_value()) << c.name;
    else
      EXPECT_EQ(s.background, ui::Background(c.background)) << c.name;
    // The border is compared as a whole: colour, width and per-corner radius. So header_bar's {0,
    // 0, 4, 4} differs from Radius::all(4).
    EXPECT_EQ(s.border, (ui::Border{c.border, c.width, c.radius})) << c.name;
    // Every container style keeps the default shadow and snaps to pixels.
    EXPECT_EQ(s.shadow, ui::Shadow{}) << c.name;
    EXPECT_TRUE(s.snap) << c.name;
  }
}

// An empty background means the button style must have no background. A present one must be a
// solid Color.
struct ButtonCase {
  const char* name;
  ui::ButtonStyle style;
  std::optional<Color> background;
  Color text;
  Color border;
  float width;
  Radius radius;
};

// Shared by the button tests. Each case holds a style already computed for one status, and check
// only compares its fields.
void check(const std::vector<ButtonCase>& cases) {
  for (const auto& c : cases) {
    if (c.background) {
      // ASSERT stops before *c.style.background is dereferenced when the optional is empty.
      ASSERT_TRUE(c.style.background.has_value()) << c.name;
      // std::get<Color> throws if the background holds another alternative, and that also fails
      // the test.
      expect_color(std::get<Color>(*c.style.background), *c.background, c.name);
    } else {
      EXPECT_FALSE(c.style.background.has_value()) << c.name;
    }
    expect_color(c.style.text_color, c.text, c.name);
    expect_color(c.style.border.color, c.border, c.name);
    // Width and radius are exact values, so == is used instead of a tolerance.
    EXPECT_EQ(c.style.border.width, c.width) << c.name;
    EXPECT_EQ(c.style.border.radius, c.radius) << c.name;
    EXPECT_EQ(c.style.shadow, ui::Shadow{}) << c.name;
    EXPECT_TRUE(c.style.snap) << c.name;
  }
}

// Only the border colour changes between active, hovered and pressed plain buttons. Link buttons
// have no background or border, and disabled looks the same as active.
TEST(ButtonStyles, PlainAndLinkButtonsByStatus) {
  const ui::Theme& t = VANTOR_THEME;
  const Color clear = Color::transparent();
  // check takes the cases as a vector built in place.
  check({
      {"button active", button_style(t, ButtonStatus::Active), SHADE, WHITE, ACCENT, 1, Radius::all(4)},
      {"button hovered", button_style(t, ButtonStatus::Hovered), SHADE, WHITE, ACCENT_LIGHT, 1, Radius::all(4)},
      {"button pressed", button_style(t, ButtonStatus::Pressed), SHADE, WHITE, ACCENT_DARK, 1, Radius::all(4)},
      // A disabled button loses its shade and shows grey text in a faint accent border.
      {"button disabled", button_style(t, ButtonStatus::Disabled), {}, GREY_0_1725, ACCENT.with_alpha(0.3f), 1,
       Radius::all(4)},
      {"link active", accent_button_style(t, ButtonStatus::Active), {}, ACCENT, clear, 0, {}},
      {"link disabled", accent_button_style(t, ButtonStatus::Disabled), {}, ACCENT, clear, 0, {}},
      {"link hovered", accent_button_style(t, ButtonStatus::Hovered), {}, LINK_HOVER, clear, 0, {}},
      {"link pressed", accent_button_style(t, ButtonStatus::Pressed), {}, LINK_HOVER, clear, 0, {}},
  });
}

// For the header toggle and settings tabs, the selected flag overrides the status in the colour it
// controls. A selected toggle is full accent even when disabled or pressed.
TEST(ButtonStyles, SelectableButtonsByStatusAndSelectedFlag) {
  const ui::Theme& t = VANTOR_THEME;
  const Color clear = Color::transparent();
  // Two of the four corners are rounded, with radius 8, for the preview mode tabs.
  const Radius tab{0, 0, 8, 8};
  check({
      {"toggle active", header_toggle_style(t, ButtonStatus::Active, false), SHADE, WHITE, clear, 1, Radius::all(2)},
      {"toggle disabled selected", header_toggle_style(t, ButtonStatus::Disabled, true), ACCENT, WHITE, clear, 1,
       Radius::all(2)},
      // Unselected under the pointer: a faint accent; selected: full accent in every status.
      {"toggle hovered", header_toggle_style(t, ButtonStatus::Hovered, false), ACCENT.with_alpha(0.1f), WHITE, clear,
       1, Radius::all(2)},
      {"toggle pressed selected", header_toggle_style(t, ButtonStatus::Pressed, true), ACCENT, WHITE, clear, 1,
       Radius::all(2)},
      {"tab active", settings_tab_style(t, ButtonStatus::Active, false), GREY_0_1133, WHITE, GREY_0_1133, 1,
       Radius::all(4)},
      {"tab active selected", settings_tab_style(t, ButtonStatus::Active, true), GREY_0_16, WHITE, ACCENT, 1,
       Radius::all(4)},
      {"tab hovered selected", settings_tab_style(t, ButtonStatus::Hovered, true), GREY_0_16, WHITE, ACCENT_LIGHT, 1,
       Radius::all(4)},
      {"tab pressed", settings_tab_style(t, ButtonStatus::Pressed, false), GREY_0_1133, WHITE, ACCENT_DARK, 1,
       Radius::all(4)},
      {"tab disabled selected", settings_tab_style(t, ButtonStatus::Disabled, true), GREY_0_16, WHITE, ACCENT, 1,
       Radius::all(4)},
      {"mode selected", preview_mode_tab_style(t, ButtonStatus::Active, true), GREY_0_1133, WHITE, GREY_0_1133, 1,
       tab},
      {"mode selected hovered", preview_mode_tab_style(t, ButtonStatus::Hovered, true), GREY_0_1133, WHITE,
       GREY_0_1133, 1, tab},
      {"mode disabled", preview_mode_tab_style(t, ButtonStatus::Disabled, false), {}, GREY_0_5, clear, 0, {}},
      {"mode active", preview_mode_tab_style(t, ButtonStatus::Active, false), {}, GREY_0_5, clear, 0, {}},
      {"mode pressed", preview_mode_tab_style(t, ButtonStatus::Pressed, false), GREY_0_1133, GREY_0_75, GREY_0_0667, 1,
       tab},
  });
}

// The row's own colour is passed in and used for both background and border while the row is idle
// or disabled. Hover or press of an unselected row switches to half-alpha dark accent with a
// three-quarter-alpha light accent border.
TEST(ButtonStyles, AssetRowKeepsItsColourWhenSelected) {
  const ui::Theme& t = VANTOR_THEME;
  // A row colour as an alternating list might pass it. Any Color works, since the style only
  // echoes it back.
  const Color odd = GREY_0_09;
  // A selected row passes ACCENT and keeps it under the pointer and on press.
  check({
      {"row active", asset_row_style(t, ButtonStatus::Active, odd, false), odd, WHITE, odd, 1, Radius::all(4)},
      {"row disabled", asset_row_style(t, ButtonStatus::Disabled, odd, false), odd, WHITE, odd, 1, Radius::all(4)},
      {"row hovered", asset_row_style(t, ButtonStatus::Hovered, odd, false), ACCENT_DARK.with_alpha(0.5f), WHITE,
       ACCENT_LIGHT.with_alpha(0.75f), 1, Radius::all(4)},
      {"row pressed", asset_row_style(t, ButtonStatus::Pressed, odd, false), ACCENT_DARK.with_alpha(0.5f), WHITE,
       ACCENT_LIGHT.with_alpha(0.75f), 1, Radius::all(4)},
      {"selected hovered", asset_row_style(t, ButtonStatus::Hovered, ACCENT, true), ACCENT, WHITE, ACCENT, 1,
       Radius::all(4)},
      {"selected pressed", asset_row_style(t, ButtonStatus::Pressed, ACCENT, true), ACCENT, WHITE, ACCENT, 1,
       Radius::all(4)},
  });
}

TEST(InputStyles, TextInputPickListAndMenuByStatus) {
  const ui::Theme& t = VANTOR_THEME;
  using TS = ui::TextInputStatus;
  // The expected border, icon, value and placeholder colours for one text input status.
  struct Case {
    TS status;
    Color border, icon, value, placeholder;
  } inputs[] = {
      {TS::Active, ACCENT, WHITE, WHITE, GREY_0_75},
      {TS::Hovered, ACCENT_LIGHT, WHITE, WHITE, GREY_0_75},
      {TS::Focused, ACCENT_LIGHT, WHITE, WHITE, GREY_0_75},
      {TS::Disabled, ACCENT.with_alpha(0.3f), GREY_0_1725, GREY_0_1725, GREY_0_1725},
  };
  // Background, border width, radius and selection colour are the same for every status; only the
  // colours in the table vary.
  for (const auto& c : inputs) {
    auto s = text_input_style(t, c.status);
    // The status has no printable name, so its enum value labels failures.
    std::string what = "text input " + std::to_string(static_cast<int>(c.status));
    EXPECT_EQ(s.background, ui::Background(SHADE)) << what;
    expect_color(s.border.color, c.border, what);
    EXPECT_EQ(s.border.width, 1) << what;
    EXPECT_EQ(s.border.radius, Radius::all(4)) << what;
    EXPECT_EQ(s.icon, c.icon) << what;
    EXPECT_EQ(s.value, c.value) << what;
    EXPECT_EQ(s.placeholder, c.placeholder) << what;
    EXPECT_EQ(s.selection, ACCENT) << what;
  }
  using PS = ui::PickListStatus;
  // For pick lists, one accent per status drives both the handle colour and the border colour.
  for (auto [status, accent] : {std::pair{PS::Active, ACCENT}, std::pair{PS::Hovered, ACCENT_LIGHT},
                                std::pair{PS::Opened, ACCENT_DARK}}) {
    auto s = pick_list_style(t, status);
    EXPECT_EQ(s.background, ui::Background(SHADE));
    EXPECT_EQ(s.text_color, WHITE);
    EXPECT_EQ(s.placeholder_color, GREY_0_75);
    EXPECT_EQ(s.handle_color, accent);
    EXPECT_EQ(s.border, (ui::Border{accent, 1, Radius::all(4)}));
  }
  // The menu style takes no status; one style serves every state of the open list.
  auto m = pick_list_menu_style(t);
  EXPECT_EQ(m.background, ui::Background(GREY_0_1133));
  EXPECT_EQ(m.border, (ui::Border{ACCENT, 1, Radius::all(4)}));
  EXPECT_EQ(m.text_color, GREY_0_75);
  EXPECT_EQ(m.selected_text_color, WHITE);
  EXPECT_EQ(m.selected_background, ui::Background(ACCENT));
  EXPECT_EQ(m.shadow, ui::Shadow{});
}

TEST(InputStyles, CheckboxAndSliderByStatus) {
  const ui::Theme& t = VANTOR_THEME;
  using CS = ui::CheckboxStatus;
  // Filled with the accent whether checked or not; dark accent and grey text when disabled.
  struct {
    CS status;
    Color background;
    Color text;
  } boxes[] = {{CS::Active, ACCENT, WHITE}, {CS::Hovered, ACCENT_LIGHT, WHITE}, {CS::Disabled, ACCENT_DARK, GREY_0_1725}};
  // Icon colour and the borderless, radius-4 frame are the same in every status.
  for (const auto& c : boxes) {
    auto s = checkbox_style(t, c.status);
    EXPECT_EQ(s.background, ui::Background(c.background));
    EXPECT_EQ(s.icon_color, WHITE);
    EXPECT_EQ(s.border, (ui::Border{Color::transparent(), 0, Radius::all(4)}));
    EXPECT_EQ(s.text_color, c.text);
  }
  using SS = ui::SliderStatus;
  // The slider rail stays accent before the handle and white after it. Only the handle's fill and
  // border follow the status.
  for (auto [status, accent] : {std::pair{SS::Active, ACCENT}, std::pair{SS::Hovered, ACCENT_LIGHT},
                                std::pair{SS::Dragged, ACCENT_DARK}}) {
    auto s = slider_style(t, status);
    EXPECT_EQ(s.rail.before, ui::Background(ACCENT));
    EXPECT_EQ(s.rail.after, ui::Background(WHITE));
    EXPECT_EQ(s.rail.width, 4);
    // A zero-width transparent border: the rail is shaped only by its radius of 2.
    EXPECT_EQ(s.rail.border, (ui::Border{Color::transparent(), 0, Radius::all(2)}));
    EXPECT_EQ(s.handle.shape, ui::SliderStyle::HandleShape::Rectangle);
    EXPECT_EQ(s.handle.rectangle_width, 8);
    EXPECT_EQ(s.handle.rectangle_radius, 4);
    EXPECT_EQ(s.handle.border_width, 1);
    EXPECT_EQ(s.handle.background, ui::Background(accent));
    EXPECT_EQ(s.handle.border_color, accent);
  }
}

// Neither style takes a status, so each is checked once.
TEST(InputStyles, ProgressBarAndRule) {
  auto bar = progress_bar_style(VANTOR_THEME);
  EXPECT_EQ(bar.background, ui::Background(GREY_0_1133));
  EXPECT_EQ(bar.bar, ui::Background(ACCENT));
  EXPECT_EQ(bar.border, (ui::Border{Color::transparent(), 0, Radius::all(4)}));
  auto rule = rule_style(VANTOR_THEME);
  EXPECT_EQ(rule.color, GREY_0_2067);
  EXPECT_EQ(rule.radius, 0);
  // The rule fills its full length and snaps to pixels.
  EXPECT_EQ(rule.fill_mode, ui::RuleStyle::Fill::Full);
  EXPECT_TRUE(rule.snap);
}

// Three kinds times four flag values times four pointer-over values gives 48 statuses, so any
// dependence on hover or kind would show up.
TEST(ScrollableStyle, EachBarFollowsOnlyItsOwnDisabledFlag) {
  using K = ui::ScrollableStatus::Kind;
  // The expected scroller border when its bar is enabled (flat, square corners) and when it is
  // disabled (framed, radius 2).
  const ui::Border flat{GREY_0_1133, 1, {}};
  const ui::Border framed{GREY_0_16, 1, Radius::all(2)};
  for (K kind : {K::Active, K::Hovered, K::Dragged}) {
    for (int flags = 0; flags < 4; ++flags) {
      for (int over = 0; over < 4; ++over) {
        // The two low bits of flags and of over fill the four booleans, so every combination of
        // disabled and pointer-over is built.
        ui::ScrollableStatus st{kind, (flags & 1) != 0, (flags & 2) != 0, (over & 1) != 0, (over & 2) != 0};
        auto s = scrollable_style(VANTOR_THEME, st);
        std::string what = "kind " + std::to_string(static_cast<int>(kind)) + " flags " + std::to_string(flags) +
                           " over " + std::to_string(over);
        // Each scroller border is checked against its own disabled flag only. A vertical-disabled,
        // horizontal-enabled status must give framed and flat.
        EXPECT_EQ(s.vertical_rail.scroller.border, st.vertical_disabled ? framed : flat) << what;
        EXPECT_EQ(s.horizontal_rail.scroller.border, st.horizontal_disabled ? framed : flat) << what;
        // Pointers to both rails let one block check the fields that every status shares.
        for (const auto* rail : {&s.vertical_rail, &s.horizontal_rail}) {
          EXPECT_EQ(rail->background, ui::Background(GREY_0_16)) << what;
          EXPECT_EQ(rail->border, (ui::Border{GREY_0_2067, 1, Radius::all(2)})) << what;
          EXPECT_EQ(rail->scroller.background, ui::Background(GREY_0_1133)) << what;
        }
        EXPECT_EQ(s.gap, ui::Background(GREY_0_09)) << what;
        // The container draws neither background nor border, whatever the status.
        EXPECT_FALSE(s.container.background.has_value()) << what;
        EXPECT_EQ(s.container.border, ui::Border{}) << what;
        EXPECT_EQ(s.auto_scroll.background, ui::Background(Color::transparent())) << what;
        EXPECT_EQ(s.auto_scroll.icon, WHITE) << what;
      }
    }
  }
}

}  // namespace
}  // namespace vantor::app
