#pragma once
// Themes and the style records that widgets draw with.
//
// A theme is a named palette plus an extended palette generated from it. Widgets take their look
// from a style callback: a pure function from the theme (and, for interactive widgets, their
// status) to one of the records below. Without a callback a widget uses the theme's default.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

struct Palette {
  Color background;
  Color text;
  Color primary;
  Color success;
  Color warning;
  Color danger;
  friend bool operator==(const Palette&, const Palette&) = default;
};

// A base colour with its readable text colour.
struct Pair {
  Color color;
  Color text;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// Weak, base and strong shades of each palette colour, derived by `generate`.
struct ExtendedPalette {
  struct Group {
    Pair base, weak, strong;
    friend bool operator==(const Group&, const Group&) = default;
  };
  Group background, primary, secondary, success, warning, danger;
  bool is_dark = true;
  friend bool operator==(const ExtendedPalette&, const ExtendedPalette&) = default;

  // The standard derivation: shades mixed towards or away from the background.
  static ExtendedPalette generate(const Palette& palette);
};

struct Theme {
  std::string name;
  Palette palette;
  ExtendedPalette extended;

  // A custom theme: the palette and its generated extended palette.
  static Theme custom(std::string name, const Palette& palette);
  // The toolkit's own dark theme.
  static Theme dark();
  friend bool operator==(const Theme&, const Theme&) = default;
};

// What the default text colour of a subtree is.
struct DrawStyle {
  Color text_color = Color::white();
};

struct Border {
  Color color = Color::transparent();
  float width = 0;
  Radius radius;
  friend bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
  Color color = Color::transparent();
  Vector offset;
  float blur_radius = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct ColorStop {
  float offset = 0;
  Color color;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A linear gradient across a box. `angle` in radians: 0 runs from the bottom edge to the top
// edge, growing angles turn the direction clockwise (pi / 2 runs left to right); the gradient's
// ends are placed so that the whole box is covered.
struct LinearGradient {
  float angle = 0;
  std::vector<ColorStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

using Background = std::variant<Color, LinearGradient>;

struct ContainerStyle {
  std::optional<Color> text_color;
  std::optional<Background> background;
  Border border;
  Shadow shadow;
  bool snap = false;
  friend bool operator==(const ContainerStyle&, const ContainerStyle&) = default;
};

enum class ButtonStatus : std::uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
  std::optional<Background> background;
  Color text_color = Color::white();
  Border border;
  Shadow shadow;
  bool snap = false;
  friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

enum class TextInputStatus : std::uint8_t { Active, Hovered, Focused, Disabled };

struct TextInputStyle {
  Background background = Color::transparent();
  Border border;
  Color icon;
  Color placeholder;
  Color value;
  Color selection;
  friend bool operator==(const TextInputStyle&, const TextInputStyle&) = default;
};

// The text editor shares the text input's statuses and style record.
using TextEditorStatus = TextInputStatus;
using TextEditorStyle = TextInputStyle;

enum class PickListStatus : std::uint8_t { Active, Hovered, Opened };

struct PickListStyle {
  Background background = Color::transparent();
  Color text_color;
  Color placeholder_color;
  Color handle_color;
  Border border;
  friend bool operator==(const PickListStyle&, const PickListStyle&) = default;
};

struct MenuStyle {
  Background background = Color::transparent();
  Border border;
  Color text_color;
  Color selected_text_color;
  Background selected_background = Color::transparent();
  Shadow shadow;
  friend bool operator==(const MenuStyle&, const MenuStyle&) = default;
};

enum class CheckboxStatus : std::uint8_t { Active, Hovered, Disabled };

struct CheckboxStyle {
  Background background = Color::transparent();
  Color icon_color;
  Border border;
  std::optional<Color> text_color;
  friend bool operator==(const CheckboxStyle&, const CheckboxStyle&) = default;
};

enum class SliderStatus : std::uint8_t { Active, Hovered, Dragged };

struct SliderStyle {
  struct Rail {
    Background before = Color::transparent();  // the part before the handle
    Background after = Color::transparent();   // the rest
    float width = 4;
    Border border;
    friend bool operator==(const Rail&, const Rail&) = default;
  };
  enum class HandleShape : std::uint8_t { Circle, Rectangle };
  struct Handle {
    HandleShape shape = HandleShape::Rectangle;
    float circle_radius = 0;          // Circle
    float rectangle_width = 8;        // Rectangle
    float rectangle_radius = 0;       // Rectangle
    Background background = Color::transparent();
    float border_width = 0;
    Color border_color = Color::transparent();
    friend bool operator==(const Handle&, const Handle&) = default;
  };
  Rail rail;
  Handle handle;
  friend bool operator==(const SliderStyle&, const SliderStyle&) = default;
};

struct ProgressBarStyle {
  Background background = Color::transparent();
  Background bar = Color::transparent();
  Border border;
  friend bool operator==(const ProgressBarStyle&, const ProgressBarStyle&) = default;
};

struct RuleStyle {
  enum class Fill : std::uint8_t { Full, Percent, Padded };
  Color color;
  float radius = 0;
  Fill fill_mode = Fill::Full;
  float fill_amount = 0;  // Percent: 0..100; Padded: px on each end
  bool snap = false;
  friend bool operator==(const RuleStyle&, const RuleStyle&) = default;
};

struct ScrollableStyle {
  struct Scroller {
    Background background = Color::transparent();
    Border border;
    friend bool operator==(const Scroller&, const Scroller&) = default;
  };
  struct Rail {
    std::optional<Background> background;
    Border border;
    Scroller scroller;
    friend bool operator==(const Rail&, const Rail&) = default;
  };
  struct AutoScroll {
    Background background = Color::transparent();
    Border border;
    Shadow shadow;
    Color icon = Color::white();
    friend bool operator==(const AutoScroll&, const AutoScroll&) = default;
  };
  ContainerStyle container;
  Rail vertical_rail;
  Rail horizontal_rail;
  std::optional<Background> gap;
  AutoScroll auto_scroll;
  friend bool operator==(const ScrollableStyle&, const ScrollableStyle&) = default;
};

// Scrollable status, with per scrollbar whether it has nothing to scroll.
struct ScrollableStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Dragged };
  Kind kind = Kind::Active;
  bool vertical_disabled = false;
  bool horizontal_disabled = false;
  bool over_vertical = false;
  bool over_horizontal = false;
  friend bool operator==(const ScrollableStatus&, const ScrollableStatus&) = default;
};

// The theme's defaults for widgets drawn without a style callback.
ContainerStyle default_container_style(const Theme& theme);
ButtonStyle default_button_style(const Theme& theme, ButtonStatus status);
ProgressBarStyle default_progress_bar_style(const Theme& theme);
RuleStyle default_rule_style(const Theme& theme);
ScrollableStyle default_scrollable_style(const Theme& theme, const ScrollableStatus& status);
TextInputStyle default_text_input_style(const Theme& theme, TextInputStatus status);
PickListStyle default_pick_list_style(const Theme& theme, PickListStatus status);
MenuStyle default_menu_style(const Theme& theme);
CheckboxStyle default_checkbox_style(const Theme& theme, CheckboxStatus status, bool checked);
SliderStyle default_slider_style(const Theme& theme, SliderStatus status);

}  // namespace vantor::ui
