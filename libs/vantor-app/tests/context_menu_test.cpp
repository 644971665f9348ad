// The context menu: the arming rule as a table of event sequences, the command ids of a row's
// menu, and the widget over a row of the real table (a right click shows the menu once and
// publishes the picked entry; the content still gets every event; the click it acts on goes no
// further).

#include "vantor/app/components/asset_list_view.h"
#include "vantor/app/widgets/context_menu.h"
#include "view_support.h"

namespace vantor::app::test {
namespace {

using ui::MouseButton;
using ui::Point;

constexpr ui::Rectangle BOUNDS{10, 10, 100, 28};
constexpr Point INSIDE{50, 20};
constexpr Point OUTSIDE{200, 200};

struct Step {
  enum Kind : std::uint8_t { Press, Release } kind;
  MouseButton button;
  std::optional<Point> cursor;
  bool captured = false;
};

struct ArmingCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<bool> shown;    // per step: the menu is shown
  std::vector<bool> capture;  // per step: the event is captured
  bool armed_after;
};

TEST(ContextMenu, ArmingRule) {
  using enum MouseButton;
  const ArmingCase cases[] = {
      {"right_click_inside", {{Step::Press, Right, INSIDE}, {Step::Release, Right, INSIDE}}, {false, true}, {true, true},
       false},
      {"press_inside_release_outside", {{Step::Press, Right, INSIDE}, {Step::Release, Right, OUTSIDE}},
       {false, false}, {true, false}, false},
      {"press_outside_release_inside", {{Step::Press, Right, OUTSIDE}, {Step::Release, Right, INSIDE}},
       {false, false}, {false, false}, false},
      {"left_press_disarms",
       {{Step::Press, Right, INSIDE}, {Step::Press, Left, INSIDE}, {Step::Release, Right, INSIDE}},
       {false, false, false}, {true, false, false}, false},
      {"right_press_elsewhere_keeps_armed",
       {{Step::Press, Right, INSIDE}, {Step::Press, Right, OUTSIDE}, {Step::Release, Right, INSIDE}},
       {false, false, true}, {true, false, true}, false},
      {"left_release_disarms",
       {{Step::Press, Right, INSIDE}, {Step::Release, Left, INSIDE}, {Step::Release, Right, INSIDE}},
       {false, false, false}, {true, false, false}, false},
      {"captured_press_does_not_arm", {{Step::Press, Right, INSIDE, true}, {Step::Release, Right, INSIDE}},
       {false, false}, {false, false}, false},
      {"captured_release_shows_nothing", {{Step::Press, Right, INSIDE}, {Step::Release, Right, INSIDE, true}},
       {false, false}, {true, false}, false},
      {"unknown_cursor", {{Step::Press, Right, std::nullopt}, {Step::Release, Right, std::nullopt}}, {false, false},
       {false, false}, false},
      {"press_only_stays_armed", {{Step::Press, Right, INSIDE}}, {false}, {true}, true},
      {"middle_press_disarms", {{Step::Press, Right, INSIDE}, {Step::Press, Middle, INSIDE}}, {false, false},
       {true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContextMenuState state;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      ui::Event e = s.kind == Step::Press ? press(s.button) : release(s.button);
      ContextMenuResponse r = context_menu_update(state, e, BOUNDS, s.cursor, s.captured);
      EXPECT_EQ(r.show_menu, c.shown[i]) << "step " << i;
      EXPECT_EQ(r.capture, c.capture[i]) << "step " << i;
    }
    EXPECT_EQ(state.armed, c.armed_after);
  }
  // Other events change nothing.
  ContextMenuState armed{true};
  EXPECT_FALSE(context_menu_update(armed, move_to(INSIDE), BOUNDS, INSIDE, false).show_menu);
  EXPECT_TRUE(armed.armed);
}

// The command ids the popup gives the entries of `items`, depth-first, with their labels.
std::vector<std::pair<std::string, std::uint32_t>> numbered(const std::vector<MenuItem<Message>>& items) {
  std::vector<platform::PopupEntry> entries;
  std::vector<Message> messages;
  platform::append_menu_items<Message>(entries, items, messages);
  std::vector<std::pair<std::string, std::uint32_t>> out;
  std::function<void(const std::vector<platform::PopupEntry>&, const std::string&)> walk =
      [&](const std::vector<platform::PopupEntry>& list, const std::string& prefix) {
        for (const auto& e : list) {
          switch (e.kind) {
            case platform::PopupEntry::Kind::Separator: out.emplace_back(prefix + "---", 0); break;
            case platform::PopupEntry::Kind::Submenu: walk(e.children, prefix + e.label + " > "); break;
            default: out.emplace_back(prefix + e.label, e.id); break;
          }
        }
      };
  walk(entries, "");
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(std::count_if(out.begin(), out.end(), [](auto& p) {
              return p.second != 0;
            })));
  return out;
}

TEST(ContextMenu, RowMenuIds) {
  AppState state = state_over(FakeAssetManager::with(10));
  using P = std::vector<std::pair<std::string, std::uint32_t>>;
  EXPECT_EQ(numbered(asset_row_menu(7, state)),
            (P{{"Export", 1}, {"---", 0}, {"Preview > Asset", 2}, {"Preview > Asset (Raw)", 3}, {"---", 0},
               {"Copy > Name", 4}, {"Copy > Type", 5}, {"Copy > Status", 6}, {"Copy > Info", 7}}));
  // While exporting "Export" is a grayed entry without an id; the others move up.
  state.exporting = true;
  EXPECT_EQ(numbered(asset_row_menu(7, state)),
            (P{{"Export", 0}, {"---", 0}, {"Preview > Asset", 1}, {"Preview > Asset (Raw)", 2}, {"---", 0},
               {"Copy > Name", 3}, {"Copy > Type", 4}, {"Copy > Status", 5}, {"Copy > Info", 6}}));
  // The messages carry the row (and the column).
  std::vector<platform::PopupEntry> entries;
  std::vector<Message> messages;
  state.exporting = false;
  auto items = asset_row_menu(7, state);
  platform::append_menu_items<Message>(entries, items, messages);
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(std::get<Message::ExportAsset>(messages[0].payload).row, 7u);
  EXPECT_FALSE(std::get<Message::PreviewAsset>(messages[1].payload).raw);
  EXPECT_TRUE(std::get<Message::PreviewAsset>(messages[2].payload).raw);
  EXPECT_EQ(std::get<Message::CopyCell>(messages[6].payload).column, 3u);
  EXPECT_EQ(std::get<Message::CopyCell>(messages[6].payload).row, 7u);
}

TEST(ContextMenu, EntryKindsFollowTheirFields) {
  using P = std::vector<std::pair<std::string, std::uint32_t>>;
  std::vector<MenuItem<Message>> items{
      {"", {}, Message{Message::Noop{}}},        // empty label with a message: still an entry
      {"Grayed", {}, std::nullopt},               // no message, no children: disabled
      {"", {{"lost", {}, std::nullopt}}, std::nullopt},  // empty label, no message: separator
      {"Sub", {{"Inner", {}, Message{Message::Cancel{}}}}, Message{Message::ExportAll{}}},  // message wins
  };
  EXPECT_EQ(numbered(items), (P{{"", 1}, {"Grayed", 0}, {"---", 0}, {"Sub", 2}}));
}

// The widget over a button, with a menu shower that records its calls and picks an entry by id.
TEST(ContextMenu, RightClickPublishesThePickedEntry) {
  int shown = 0;
  std::uint32_t pick = 2;
  auto shower = [&](std::span<const MenuItem<Msg>> items, const ui::NativeHandle&) -> std::optional<Msg> {
    ++shown;
    std::vector<platform::PopupEntry> entries;
    std::vector<Msg> messages;
    platform::append_menu_items<Msg>(entries, items, messages);
    if (pick < 1 || pick > messages.size()) return std::nullopt;
    return messages[pick - 1];
  };
  test::App app([&] {
    std::vector<MenuItem<Msg>> items{{"Export", {}, Msg{"export"}},
                                     {},
                                     {"Preview", {{"Asset", {}, Msg{"asset"}}, {"Raw", {}, Msg{"raw"}}}, std::nullopt}};
    return E(ContextMenu<Msg>(
        E(ui::button<Msg>(E(ui::text<Msg>("row"))).on_press({"pressed"}).width(ui::Length::fill())), std::move(items),
        shower));
  });
  ui::Point inside = app.runtime->layout(app.window)->bounds.center();
  app.send(move_to(inside));
  app.send(press(MouseButton::Right));
  EXPECT_EQ(shown, 0);
  app.send(release(MouseButton::Right));
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(app.received.size(), 1u);
  EXPECT_EQ(app.received[0].name, "asset");
  // A left click still reaches the content and shows nothing.
  app.received.clear();
  app.send(press());
  app.send(release());
  ASSERT_EQ(app.received.size(), 1u);
  EXPECT_EQ(app.received[0].name, "pressed");
  EXPECT_EQ(shown, 1);
  // Dismissed, or an id past the list: shown, nothing published.
  for (std::uint32_t id : {0u, 4u}) {
    pick = id;
    app.received.clear();
    app.send(press(MouseButton::Right));
    app.send(release(MouseButton::Right));
    EXPECT_TRUE(app.received.empty());
  }
  EXPECT_EQ(shown, 3);
  // Outside the content: never shown.
  app.send(move_to({2, 190}));
  app.send(press(MouseButton::Right));
  app.send(release(MouseButton::Right));
  EXPECT_EQ(shown, 3);
}

// The right press and release that the menu acts on stop there: a mouse area around it hears
// them only beside the menu.
TEST(ContextMenu, TheRightClickItActsOnGoesNoFurther) {
  int shown = 0;
  auto shower = [&](std::span<const MenuItem<Msg>>, const ui::NativeHandle&) -> std::optional<Msg> {
    ++shown;
    return Msg{"picked"};
  };
  test::App app([&] {
    std::vector<MenuItem<Msg>> items{{"Export", {}, Msg{"export"}}};
    E menu(ContextMenu<Msg>(E(ui::space<Msg>(ui::Length::fixed(100), ui::Length::fill())), std::move(items), shower));
    E beside(ui::space<Msg>(ui::Length::fill(), ui::Length::fill()));
    return E(ui::mouse_area<Msg>(E(ui::row<Msg>(std::move(menu), std::move(beside))))
                 .on_right_press({"outer press"})
                 .on_right_release({"outer release"}));
  });
  auto right_click_at = [&](Point p) {
    app.received.clear();
    app.send(move_to(p));
    app.send(press(MouseButton::Right));
    app.send(release(MouseButton::Right));
    return app.received;
  };
  EXPECT_EQ(right_click_at({50, 100}), std::vector<Msg>{{"picked"}});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(right_click_at({200, 100}), (std::vector<Msg>{{"outer press"}, {"outer release"}}));
  EXPECT_EQ(shown, 1);
}

TEST(ContextMenu, HeadlessWindowsShowNoMenu) {
  AppState state = state_over(FakeAssetManager::with(10));
  state.first_row = 0;
  state.end_row = 10;
  ViewProbe probe(std::move(state));
  ui::Rectangle row = probe.table_body().child(0).child(0).child(2).bounds();
  // The native popup needs a real window: nothing is shown and nothing published, and a row
  // still answers a plain click afterwards.
  auto messages = probe.click(row, MouseButton::Right);
  EXPECT_TRUE(messages.empty());
  auto clicked = probe.click(row);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_TRUE(list_part<ListMessage::RowClicked>(clicked[0]));
}

}  // namespace
}  // namespace vantor::app::test
