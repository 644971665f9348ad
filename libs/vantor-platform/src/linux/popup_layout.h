#pragma once
// The popup menu's geometry and drawing, apart from windows and events: entry rectangles, where
// a menu and its submenus open on the screen, and one menu level drawn with the toolkit.

#include <memory>
#include <vector>

#include "vantor/platform/menu.h"
#include "vantor/ui/renderer.h"
#include "vantor/ui/text.h"

namespace vantor::platform::detail {

inline constexpr float MENU_TEXT_SIZE = 14;
inline constexpr float MENU_ENTRY_HEIGHT = 26;
inline constexpr float MENU_SEPARATOR_HEIGHT = 9;
inline constexpr float MENU_PADDING = 4;        // above the first entry and below the last
inline constexpr float MENU_TEXT_INSET = 12;    // left of a label
inline constexpr float MENU_ARROW_SPACE = 28;   // right of a label, room for a submenu's arrow
inline constexpr float MENU_MIN_WIDTH = 120;
inline constexpr float MENU_SUBMENU_OVERLAP = 2;  // a submenu covers this much of its parent

struct MenuLayout {
  ui::Size size;                      // whole pixels
  std::vector<ui::Rectangle> entries;  // one per entry, in the menu's own coordinates
  std::vector<std::shared_ptr<const ui::TextLayout>> labels;  // one per entry (empty for separators)
};

// The menu level of `entries` as one column: padding, entries of fixed heights, every label
// on one line; as wide as the widest label needs, at least MENU_MIN_WIDTH.
MenuLayout layout_menu(const std::vector<PopupEntry>& entries, ui::TextEngine& text);

// The entry under `point` (menu coordinates) that the pointer can act on (a command or a
// submenu caption), or -1.
int entry_at(const std::vector<PopupEntry>& entries, const MenuLayout& layout, ui::Point point);

// Where a menu of `size` opens at the pointer: its top-left corner at `anchor`; flipped to the
// left of / above the anchor where it would leave `screen`; then kept inside `screen`.
ui::Rectangle place_menu(ui::Point anchor, ui::Size size, ui::Rectangle screen);

// Where a submenu of `size` opens beside its caption (`caption`, in screen coordinates) of the
// menu at `parent`: to the right, overlapping the parent a little, its first entry level with
// the caption; to the left where the right has no room; then kept inside `screen`.
ui::Rectangle place_submenu(ui::Rectangle parent, ui::Rectangle caption, ui::Size size, ui::Rectangle screen);

// Draws one menu level into `renderer` (a frame of the layout's size): the style's background
// and border, each label, disabled labels faded, separators as lines, an arrow after each
// submenu caption, and the entry `highlighted` (-1: none) in the selected colours.
void draw_menu(ui::Renderer& renderer, const std::vector<PopupEntry>& entries, const MenuLayout& layout,
               int highlighted, const ui::MenuStyle& style);

}  // namespace vantor::platform::detail
