/*
 * Lays out, hit-tests, places and draws one popup menu level without touching windows or events.
 * The layout holds entry rectangles and labels in the same order as the entry list it was built
 * from. Hit-testing and drawing index all three by that shared position, so a layout must be used
 * with the list that produced it.
 */
#include "linux/popup_layout.h"

#include <algorithm>
#include <cmath>

namespace vantor::platform::detail {

MenuLayout layout_menu(const std::vector<PopupEntry>& entries, ui::TextEngine& text) {
  MenuLayout out;
  float widest = 0;
  float y = MENU_PADDING;
  for (const PopupEntry& entry : entries) {
    bool separator = entry.kind == PopupEntry::Kind::Separator;
    float height = separator ? MENU_SEPARATOR_HEIGHT : MENU_ENTRY_HEIGHT;
    // x and width stay 0 until the widest label is known; afterwards every rectangle gets the same
    // width.
    out.entries.push_back({0, y, 0, height});
    if (separator) {
      // An empty label keeps labels aligned by index with entries, so draw_menu can read
      // labels[i].
      out.labels.emplace_back();
    } else {
      auto label = text.layout({.content = entry.label, .font = {}, .size = MENU_TEXT_SIZE,
                                .wrapping = ui::Wrapping::None});
      widest = std::max(widest, label->size.width);
      out.labels.push_back(std::move(label));
    }
    y += height;
  }
  // For example, a widest label of 50 gives 12 + 50 + 28 = 90, which is below 120, so the width is
  // 120. A widest label of 100.3 gives 140.3, rounded up to 141.
  float width = std::ceil(std::max(MENU_MIN_WIDTH, MENU_TEXT_INSET + widest + MENU_ARROW_SPACE));
  for (auto& r : out.entries) r.width = width;
  // y already includes the top padding. Two entries and one separator give 4 + 26 + 9 + 26 = 65,
  // plus 4 = 69.
  out.size = {width, std::ceil(y + MENU_PADDING)};
  return out;
}

int entry_at(const std::vector<PopupEntry>& entries, const MenuLayout& layout, ui::Point point) {
  // Separators and disabled entries never match, so padding and those rows return -1.
  for (std::size_t i = 0; i < entries.size() && i < layout.entries.size(); ++i) {
    auto kind = entries[i].kind;
    if ((kind == PopupEntry::Kind::Command || kind == PopupEntry::Kind::Submenu) && layout.entries[i].contains(point))
      return static_cast<int>(i);
  }
  return -1;
}

namespace {

// `start` moved so that [start, start + length) lies inside [low, high) where it can; a span
// longer than the range starts at `low`.
float keep_inside(float start, float length, float low, float high) {
  // For example, start 900, length 200 in [0, 1000): min(900, 800) gives 800. A length of 1200
  // gives -200, which max raises to 0.
  return std::max(low, std::min(start, high - length));
}

}  // namespace

ui::Rectangle place_menu(ui::Point anchor, ui::Size size, ui::Rectangle screen) {
  float right = screen.x + screen.width, bottom = screen.y + screen.height;
  // For example, anchor x 900, width 200, right edge 1000: 1100 passes the edge, so x becomes 700
  // and the menu opens left of the pointer.
  float x = anchor.x + size.width <= right ? anchor.x : anchor.x - size.width;
  float y = anchor.y + size.height <= bottom ? anchor.y : anchor.y - size.height;
  return {keep_inside(x, size.width, screen.x, right), keep_inside(y, size.height, screen.y, bottom), size.width,
          size.height};
}

ui::Rectangle place_submenu(ui::Rectangle parent, ui::Rectangle caption, ui::Size size, ui::Rectangle screen) {
  float right = screen.x + screen.width, bottom = screen.y + screen.height;
  float x = parent.x + parent.width - MENU_SUBMENU_OVERLAP;
  // For example, parent at x 800 and width 150, submenu width 200, right edge 1000: x is 948, and
  // 1148 passes the edge, so x becomes 800 - 200 + 2 = 602.
  if (x + size.width > right) x = parent.x - size.width + MENU_SUBMENU_OVERLAP;
  // Entries start MENU_PADDING below a menu's top, so this puts the first entry level with the
  // caption.
  float y = caption.y - MENU_PADDING;
  return {keep_inside(x, size.width, screen.x, right), keep_inside(y, size.height, screen.y, bottom), size.width,
          size.height};
}

void draw_menu(ui::Renderer& renderer, const std::vector<PopupEntry>& entries, const MenuLayout& layout,
               int highlighted, const ui::MenuStyle& style) {
  ui::Rectangle whole{0, 0, layout.size.width, layout.size.height};
  renderer.fill_quad({whole, style.border, style.shadow, true}, style.background);
  float inset = style.border.width;
  for (std::size_t i = 0; i < entries.size() && i < layout.entries.size(); ++i) {
    const PopupEntry& entry = entries[i];
    ui::Rectangle box = layout.entries[i];
    if (entry.kind == PopupEntry::Kind::Separator) {
      // floor puts the one-pixel line on a whole pixel row; it leaves half the text inset free on
      // each side.
      float line_y = std::floor(box.y + box.height / 2);
      ui::Rectangle line{box.x + MENU_TEXT_INSET / 2, line_y, box.width - MENU_TEXT_INSET, 1};
      renderer.fill_quad({line, {}, {}, true}, style.border.color.a > 0 ? style.border.color
                                                                           : style.text_color.with_alpha(0.3f));
      continue;
    }
    bool selected = static_cast<int>(i) == highlighted;
    if (selected) {
      // The band is inset by the border width on both sides, so the highlight leaves the border
      // visible.
      ui::Rectangle band{box.x + inset, box.y, box.width - 2 * inset, box.height};
      renderer.fill_quad({band, {}, {}, true}, style.selected_background);
    }
    ui::Color color = selected ? style.selected_text_color : style.text_color;
    if (entry.kind == PopupEntry::Kind::Disabled) color = color.with_alpha(color.a * 0.45f);
    ui::Rectangle text_box{box.x + MENU_TEXT_INSET, box.y, box.width - MENU_TEXT_INSET - MENU_ARROW_SPACE, box.height};
    if (layout.labels[i]) renderer.fill_text(*layout.labels[i], text_box, color, ui::Alignment::Start, ui::Alignment::Center);
    if (entry.kind == PopupEntry::Kind::Submenu) {
      float cx = box.x + box.width - MENU_ARROW_SPACE / 2, cy = box.y + box.height / 2;
      ui::Path arrow;
      arrow.move_to({cx - 3, cy - 5}).line_to({cx + 3, cy}).line_to({cx - 3, cy + 5}).close();
      renderer.fill_path(arrow, color);
    }
  }
}

}  // namespace vantor::platform::detail
