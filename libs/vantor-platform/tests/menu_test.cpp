/*
 * Tests how append_menu_items turns a MenuItem tree into PopupEntry values and numbers their
 * messages. It also checks that show_native_menu and track_popup_menu answer nothing without a
 * usable window. The window-free popup parts are covered too: layout_menu stacks entries and sizes
 * the popup, and entry_at maps a point back to an entry. place_menu and place_submenu fit windows
 * on a screen rectangle, and draw_menu paints into a Renderer whose pixels are read back. An
 * entry's id is its message's position in the list plus one, and 0 means no message.
 */
#include "vantor/platform/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/popup_layout.h"
#include "support.h"

namespace vantor::platform {
namespace {

using Item = MenuItem<std::string>;
using Kind = PopupEntry::Kind;

// Builds into a fresh entry vector but leaves messages to the caller, so a prefilled list can test
// continued numbering.
std::vector<PopupEntry> number(const std::vector<Item>& items, std::vector<std::string>& messages) {
  std::vector<PopupEntry> menu;
  append_menu_items(menu, std::span<const Item>(items), messages);
  return menu;
}

// Ids follow depth-first order: Export takes 1, Preview's children 2 and 3, and Copy's children 4
// to 7. Separators and submenu captions take 0 and add no message, so messages[id - 1] is each
// command's message.
TEST(AppendMenuItems, RowMenuNumbersMessageEntriesDepthFirst) {
  std::vector<Item> copy;
  for (const char* column : {"Name", "Type", "Status", "Info"}) copy.push_back({column, {}, std::string("copy ") + column});
  // A default-built item has an empty label, no children and no message, which makes it a
  // separator.
  std::vector<Item> items{{"Export", {}, "export"},
                          {},
                          {"Preview", {{"Asset", {}, "asset"}, {"Asset (Raw)", {}, "raw"}}, std::nullopt},
                          {},
                          {"Copy", copy, std::nullopt}};
  std::vector<std::string> messages;
  auto menu = number(items, messages);
  std::vector<PopupEntry> expected{
      {Kind::Command, "Export", 1, {}},
      {Kind::Separator, "", 0, {}},
      {Kind::Submenu, "Preview", 0, {{Kind::Command, "Asset", 2, {}}, {Kind::Command, "Asset (Raw)", 3, {}}}},
      {Kind::Separator, "", 0, {}},
      {Kind::Submenu, "Copy", 0,
       {{Kind::Command, "Name", 4, {}}, {Kind::Command, "Type", 5, {}}, {Kind::Command, "Status", 6, {}},
        {Kind::Command, "Info", 7, {}}}}};
  EXPECT_EQ(menu, expected);
  EXPECT_EQ(messages, (std::vector<std::string>{"export", "asset", "raw", "copy Name", "copy Type", "copy Status", "copy Info"}));
}

struct KindCase {
  const char* name;
  Item item;
  PopupEntry entry;
  std::size_t messages;
};

class MenuItemKind : public ::testing::TestWithParam<KindCase> {};

// Each row is one item, and its kind comes from its fields. An empty label without a message is a
// separator even with children, while a message makes a command even with children or an empty
// label. No message and no children give a disabled entry. Children without a message give a
// submenu, even when every child is disabled.
TEST_P(MenuItemKind, FollowsFromTheFields) {
  std::vector<std::string> messages;
  auto menu = number({GetParam().item}, messages);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0], GetParam().entry);
  EXPECT_EQ(messages.size(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuItemKind,
    ::testing::Values(
        KindCase{"Separator", {"", {}, std::nullopt}, {Kind::Separator, "", 0, {}}, 0},
        KindCase{"SeparatorIgnoresChildren", {"", {{"x", {}, "m"}}, std::nullopt}, {Kind::Separator, "", 0, {}}, 0},
        KindCase{"EmptyLabelWithMessageIsAnEntry", {"", {}, "m"}, {Kind::Command, "", 1, {}}, 1},
        KindCase{"MessageWinsOverChildren", {"Export", {{"x", {}, "n"}}, "m"}, {Kind::Command, "Export", 1, {}}, 1},
        KindCase{"Disabled", {"Export", {}, std::nullopt}, {Kind::Disabled, "Export", 0, {}}, 0},
        KindCase{"SubmenuOfOnlyDisabled", {"More", {{"x", {}, std::nullopt}}, std::nullopt},
                 {Kind::Submenu, "More", 0, {{Kind::Disabled, "x", 0, {}}}}, 0}),
    testing::CaseName());

// Numbering continues from the list handed in, so calls sharing one messages vector never reuse an
// id. The "deeper" command sits two submenu levels down and is still numbered in depth-first turn.
TEST(AppendMenuItems, DisabledAndSeparatorsTakeNoIdAndNumberingContinuesAcrossCalls) {
  std::vector<Item> items{{"Export", {}, std::nullopt},  // disabled while an export runs
                          {},
                          {"A", {{"deep", {{"deeper", {}, "d"}}, std::nullopt}, {"", {}, std::nullopt}}, std::nullopt},
                          {"B", {}, "b"}};
  std::vector<std::string> messages{"earlier"};
  auto menu = number(items, messages);
  // A disabled entry carries id 0 and adds nothing to messages.
  EXPECT_EQ(menu[0].id, 0u);
  EXPECT_EQ(menu[2].children[0].children[0].id, 2u);  // after the one message already in the list
  EXPECT_EQ(menu[3].id, 3u);
  EXPECT_EQ(messages, (std::vector<std::string>{"earlier", "d", "b"}));
}

// Every handle kind other than X11 gives nullopt rather than an error. track_popup_menu with no
// entries returns 0, the id that no command carries.
TEST(ShowNativeMenu, WithoutAUsableWindowAnswersNothing) {
  std::vector<Item> items{{"Export", {}, "export"}};
  ui::MenuStyle style;
  for (auto kind : {ui::NativeHandle::Kind::None, ui::NativeHandle::Kind::Headless, ui::NativeHandle::Kind::Wayland,
                    ui::NativeHandle::Kind::Win32}) {
    EXPECT_EQ(show_native_menu(std::span<const Item>(items), {kind, 1, nullptr}, style), std::nullopt);
  }
  // An X11 handle while SDL is not running shows nothing either.
  EXPECT_EQ(show_native_menu(std::span<const Item>(items), {ui::NativeHandle::Kind::X11, 1, nullptr}, style), std::nullopt);
  EXPECT_EQ(track_popup_menu({}, {ui::NativeHandle::Kind::X11, 1, nullptr}, style), 0u);
}

// The popup's geometry and drawing, without windows.

TEST(PopupLayout, EntriesStackWithPaddingAndTheWidestLabelSetsTheWidth) {
  // The expected width below uses the same measure call, at MENU_TEXT_SIZE without wrapping, so it
  // matches what layout_menu sees.
  ui::TextEngine text;
  std::vector<PopupEntry> entries{{Kind::Command, "Export", 1, {}},
                                  {Kind::Separator, "", 0, {}},
                                  {Kind::Submenu, "A much longer caption than the others", 0, {}},
                                  {Kind::Disabled, "Off", 0, {}}};
  auto layout = detail::layout_menu(entries, text);
  ASSERT_EQ(layout.entries.size(), 4u);
  EXPECT_EQ(layout.entries[0].y, detail::MENU_PADDING);
  EXPECT_EQ(layout.entries[1].y, detail::MENU_PADDING + detail::MENU_ENTRY_HEIGHT);
  EXPECT_EQ(layout.entries[1].height, detail::MENU_SEPARATOR_HEIGHT);
  // Rows stack from MENU_PADDING, each command, submenu or disabled row MENU_ENTRY_HEIGHT tall and
  // a separator MENU_SEPARATOR_HEIGHT. With three such rows and one separator, the height is two
  // paddings, three entry heights and one separator height.
  EXPECT_EQ(layout.size.height, 2 * detail::MENU_PADDING + 3 * detail::MENU_ENTRY_HEIGHT + detail::MENU_SEPARATOR_HEIGHT);
  float caption = text.measure({.content = entries[2].label, .size = detail::MENU_TEXT_SIZE, .wrapping = ui::Wrapping::None}).width;
  // The widest label, plus the text inset and room for a submenu arrow, bounds the width from
  // below. The next check shows the width is a whole number.
  EXPECT_GE(layout.size.width, detail::MENU_TEXT_INSET + caption + detail::MENU_ARROW_SPACE);
  EXPECT_EQ(layout.size.width, std::ceil(layout.size.width));
  // Only commands and submenu captions answer the pointer.
  EXPECT_EQ(detail::entry_at(entries, layout, {10, 10}), 0);
  // A separator answers -1 even inside its band.
  EXPECT_EQ(detail::entry_at(entries, layout, {10, layout.entries[1].y + 2}), -1);
  EXPECT_EQ(detail::entry_at(entries, layout, {10, layout.entries[2].y + 2}), 2);
  // A disabled entry answers -1 as well.
  EXPECT_EQ(detail::entry_at(entries, layout, {10, layout.entries[3].y + 2}), -1);
  EXPECT_EQ(detail::entry_at(entries, layout, {10, 1}), -1);  // padding
  // A point right of the popup is outside every entry.
  EXPECT_EQ(detail::entry_at(entries, layout, {layout.size.width + 1, 10}), -1);

  // An empty label still yields MENU_MIN_WIDTH, the lower bound on the width.
  auto small = detail::layout_menu({{Kind::Command, "", 1, {}}}, text);
  EXPECT_EQ(small.size.width, detail::MENU_MIN_WIDTH);
}

struct PlaceCase {
  const char* name;
  ui::Point anchor;
  ui::Rectangle expected;
};

class PlaceMenu : public ::testing::TestWithParam<PlaceCase> {};

// Every case uses a 200x300 menu on a 1000x800 screen.
TEST_P(PlaceMenu, AtThePointerFlippedAndKeptOnScreen) {
  ui::Rectangle screen{0, 0, 1000, 800};
  EXPECT_EQ(detail::place_menu(GetParam().anchor, {200, 300}, screen), GetParam().expected);
}

// The menu opens at the anchor and moves to the other side of the pointer on an axis where it
// would cross the screen edge. At x 900, 900 + 200 > 1000, so x becomes 900 - 200 = 700. At y 700,
// 700 + 300 > 800, so y becomes 400. At {999, 799} both flip, giving {799, 499}.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceMenu,
                         ::testing::Values(PlaceCase{"Fits", {100, 100}, {100, 100, 200, 300}},
                                           PlaceCase{"FlipsLeft", {900, 100}, {700, 100, 200, 300}},
                                           PlaceCase{"FlipsUp", {100, 700}, {100, 400, 200, 300}},
                                           PlaceCase{"FlipsBoth", {999, 799}, {799, 499, 200, 300}},
                                           PlaceCase{"KeptInsideWhenNeitherFits", {100, 200}, {100, 200, 200, 300}}),
                         testing::CaseName());

// The submenu opens right of the parent, overlapping it by MENU_SUBMENU_OVERLAP, with y =
// caption.y - MENU_PADDING so its first entry is level with the caption. A parent ending at 1000
// leaves no room on the right, so x = 850 - 120 + overlap. A caption at 780 would end below 800,
// so the submenu is pulled up to 800 - 100 = 700.
TEST(PlaceSubmenu, RightOfTheParentElseLeftAndKeptOnScreen) {
  ui::Rectangle screen{0, 0, 1000, 800};
  ui::Rectangle parent{100, 100, 150, 200};
  ui::Rectangle caption{100, 160, 150, 26};
  EXPECT_EQ(detail::place_submenu(parent, caption, {120, 100}, screen),
            (ui::Rectangle{250 - detail::MENU_SUBMENU_OVERLAP, 160 - detail::MENU_PADDING, 120, 100}));
  ui::Rectangle right_parent{850, 100, 150, 200};
  EXPECT_EQ(detail::place_submenu(right_parent, caption, {120, 100}, screen).x, 850 - 120 + detail::MENU_SUBMENU_OVERLAP);
  ui::Rectangle low_caption{100, 780, 150, 26};
  EXPECT_EQ(detail::place_submenu(parent, low_caption, {120, 100}, screen).y, 700);
}

// Each style colour is distinct, so a pixel's value tells which paint reached it.
TEST(DrawMenu, HighlightDisabledSeparatorAndBorder) {
  ui::TextEngine text;
  std::vector<PopupEntry> entries{{Kind::Command, "Export", 1, {}},
                                  {Kind::Separator, "", 0, {}},
                                  {Kind::Submenu, "Copy", 0, {}},
                                  {Kind::Disabled, "WWWWWWWW", 0, {}}};
  auto layout = detail::layout_menu(entries, text);
  ui::MenuStyle style;
  style.background = ui::Color::rgb8(40, 40, 40);
  style.border = {ui::Color::rgb8(0, 0, 255), 1, ui::Radius::all(0)};
  style.text_color = ui::Color::white();
  style.selected_text_color = ui::Color::black();
  style.selected_background = ui::Color::rgb8(255, 0, 0);
  ui::Renderer r(text, static_cast<int>(layout.size.width), static_cast<int>(layout.size.height));
  r.begin_frame(r.width(), r.height(), ui::Color::transparent());
  // Index 2, the "Copy" submenu caption, is the highlighted entry.
  detail::draw_menu(r, entries, layout, 2, style);
  // The row through the vertical middle of entry i.
  auto mid = [&](std::size_t i) { return static_cast<int>(layout.entries[i].y + layout.entries[i].height / 2); };
  EXPECT_EQ(r.pixel(0, 0), (ui::Rgba8{0, 0, 255, 255}));          // border
  EXPECT_EQ(r.pixel(4, mid(0)), (ui::Rgba8{40, 40, 40, 255}));     // plain entry
  EXPECT_EQ(r.pixel(4, mid(2)), (ui::Rgba8{255, 0, 0, 255}));      // highlighted caption
  EXPECT_EQ(r.pixel(20, mid(1)), (ui::Rgba8{0, 0, 255, 255}));     // separator line in the border colour
  // The disabled label is drawn faded: no pixel of it reaches full white.
  int brightest = 0;
  // Scans the whole band of the disabled entry for the largest red channel. White text would reach
  // 255 and the background only 40, so a value between 80 and 200 means the text was drawn, but
  // dimmed.
  auto box = layout.entries[3];
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y)
    for (int x = 0; x < r.width(); ++x) brightest = std::max<int>(brightest, r.pixel(x, y).r);
  EXPECT_GT(brightest, 80);
  EXPECT_LT(brightest, 200);
  // The submenu caption carries an arrow near its right end (black on the highlight).
  bool arrow = false;
  // Looks in the last MENU_ARROW_SPACE columns of the highlighted row for a red channel below 128.
  for (int x = r.width() - static_cast<int>(detail::MENU_ARROW_SPACE); x < r.width(); ++x) arrow |= r.pixel(x, mid(2)).r < 128;
  EXPECT_TRUE(arrow);
}

}  // namespace
}  // namespace vantor::platform
