// The interactive controls: text input (focus and select-all operations, keys, clipboard, mouse,
// sideways scrolling), checkbox, slider, pick list with its menu, and tooltip placement.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

using namespace std::chrono_literals;

// Modifier sets shared by the key cases below.
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL{.control = true};

// A named key with an empty text, so only the named-key handling applies.
Event key(keyboard::Named n, Modifiers m = {}) {
  keyboard::KeyPressed k;
  k.key.named = n;
  k.modifiers = m;
  return Event(keyboard::Event(std::move(k)));
}
// A command press with a character and no text, which `text_input_key` sends down its shortcut
// branch.
Event ctrl(const std::string& c) {
  keyboard::KeyPressed k;
  k.key.character = c;
  k.modifiers = CTRL;
  return Event(keyboard::Event(std::move(k)));
}
// A press as the backend gives it: the key, the modifiers held and the text the press types.
Event press(keyboard::Key key, Modifiers m, std::string text) {
  // The typed text is given apart from the key, so cases can model layouts where it differs from
  // the key's character.
  return Event(keyboard::Event(keyboard::KeyPressed{std::move(key), m, std::move(text)}));
}

// Two inputs (A then B) holding the texts the app keeps, and a key spy after them.
struct InputsApp : App {
  // Fresh IDs for each app, used by the focus, select-all and scroll tasks.
  WidgetId a = WidgetId::unique(), b = WidgetId::unique();
  std::string text_a = "alpha", text_b = "hello world";
  bool b_enabled = true;
  // The view passed to the base is a placeholder: the body sets the real view and builds it with
  // `refresh`.
  InputsApp() : App([] { return E(space<Msg>(Length::fill(), Length::fill())); }, {300, 200}) {
    view = [this] {
      std::function<Msg(std::string)> on_b;
      // When B is disabled, `on_b` stays empty; an input without an input callback is treated as
      // disabled.
      if (b_enabled) on_b = [](std::string s) { return Msg{"b:" + s}; };
      return E(column<Msg>(text_input<Msg>("A", text_a).id(a).width(Length::fixed(200)).on_input([](std::string s) {
                             return Msg{"a:" + s};
                           }),
                           text_input<Msg>("B", text_b).id(b).width(Length::fixed(200)).on_submit({"submit-b"}).on_input(on_b),
                           KeySpy()));
    };
    // Each message carries the new text after its prefix, and storing it lets the next view show
    // the edit.
    on_update = [this](const Msg& m) {
      if (m.name.starts_with("a:")) text_a = m.name.substr(2);
      if (m.name.starts_with("b:")) text_b = m.name.substr(2);
      return Task<Msg>::none();
    };
    refresh();
  }
  // Column children by index: 0 is A, 1 is B, 2 is the key spy.
  Rectangle input(std::size_t i) const { return root().children[i].bounds; }
};

// Focus then select-all on B, so the typed "x" replaces all of "hello world".
TEST(TextInputWidget, FocusAndSelectAllReachTheNamedInput) {
  InputsApp app;
  app.run(Task<Msg>::batch_of(focus<Msg>(app.b), select_all<Msg>(app.b)));
  app.send(key_press("x"));
  EXPECT_EQ(app.names(), std::vector<std::string>{"b:x"});
  // Focusing A takes the focus from B; focusing puts the cursor at the end.
  app.run(focus<Msg>(app.a));
  // Clearing leaves only A's message, and "alphas" shows that focusing put the cursor at the end.
  app.received.clear();
  app.send(key_press("s"));
  EXPECT_EQ(app.names(), std::vector<std::string>{"a:alphas"});
  EXPECT_EQ(app.text_b, "x");
}

// Before any focus, a key goes past both inputs to the spy.
TEST(TextInputWidget, CapturesKeysWhileFocusedExceptTabAndVerticalArrows) {
  InputsApp app;
  app.send(key_press("p"));
  EXPECT_EQ(app.names(), std::vector<std::string>{"spy"});
  app.click(app.input(0).center());
  app.received.clear();
  app.send(key_press("p"));
  app.send(key(keyboard::Named::F5));
  app.send(key(keyboard::Named::ArrowDown));
  app.send(key(keyboard::Named::Tab));
  app.send(key(keyboard::Named::Enter));  // no submit message on A: captured all the same
  // F5 and Enter are consumed by A with nothing published, while ArrowDown and Tab pass on to the
  // spy.
  EXPECT_EQ(app.names(), (std::vector<std::string>{"a:alphap", "spy", "spy"}));
  // A press elsewhere takes the focus away.
  app.click({250, 180});
  app.received.clear();
  app.send(key_press("q"));
  // The unfocused A no longer takes the key, and its text stays as last edited.
  EXPECT_EQ(app.names(), std::vector<std::string>{"spy"});
  EXPECT_EQ(app.text_a, "alphap");
}

TEST(TextInputWidget, EnterSubmitsAndADisabledInputTakesNoFocus) {
  InputsApp app;
  app.click(app.input(1).center());
  app.send(key(keyboard::Named::Enter));
  EXPECT_EQ(app.names(), std::vector<std::string>{"submit-b"});
  app.b_enabled = false;
  app.refresh();
  app.received.clear();
  // A disabled input gives up its focus, and neither a click nor the focus task can give it back.
  app.send(key_press("z"));  // the focus went with the callback
  app.click(app.input(1).center());
  app.send(key_press("z"));
  app.run(focus<Msg>(app.b));
  app.send(key_press("z"));
  EXPECT_EQ(app.names(), (std::vector<std::string>{"spy", "spy", "spy"}));
  // Over the disabled B the pointer shows NotAllowed, as `text_field_interaction` gives.
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::NotAllowed);
}

TEST(TextInputWidget, ClipboardKeysCopyCutAndPasteOneLine) {
  InputsApp app;
  app.run(Task<Msg>::batch_of(focus<Msg>(app.b), select_all<Msg>(app.b)));
  app.send(ctrl("c"));
  EXPECT_EQ(app.backend.clipboard_text(), "hello world");
  // End collapses the select-all to the end. Shift+Ctrl+Left then selects back to `word_left`,
  // which is "world".
  app.send(key(keyboard::Named::End));
  app.send(key(keyboard::Named::ArrowLeft, {.shift = true, .control = true}));
  app.send(ctrl("x"));
  EXPECT_EQ(app.backend.clipboard_text(), "world");
  EXPECT_EQ(app.text_b, "hello ");
  // The CRLF in the clipboard is pasted as one space.
  app.backend.clipboard().write("two\r\nlines");
  app.send(ctrl("v"));
  EXPECT_EQ(app.text_b, "hello two lines");
}

// Keys typed faster than the program redraws reach the input together, before the view shows
// the text of the first: each edit builds on the one before, so none is lost.
TEST(TextInputWidget, KeysArrivingTogetherEachBuildOnTheLastEdit) {
  InputsApp app;
  app.click(app.input(0).center());
  app.send(key(keyboard::Named::End));
  // The presses are queued without running, so all are handled in one pass before any new view.
  // Backspace removes the "3", leaving "alpha124".
  for (const char* c : {"1", "2", "3"}) app.backend.push(app.window, key_press(c));
  app.backend.push(app.window, key(keyboard::Named::Backspace));
  app.backend.push(app.window, key_press("4"));
  app.runtime->run_until_idle();
  EXPECT_EQ(app.text_a, "alpha124");
  // The app may change what it is handed: the next view's text counts again.
  app.on_update = [&app](const Msg& m) {
    // Every edit of A is replaced by "kept", so the next press must start from the view's text and
    // not from the input's own last edit.
    if (m.name.starts_with("a:")) app.text_a = "kept";
    return Task<Msg>::none();
  };
  app.send(key_press("x"));
  app.send(key(keyboard::Named::End));
  app.send(key_press("y"));
  EXPECT_EQ(app.names().back(), "a:kepty");
}

// A start value with cursor and anchor, one key, the text expected to be published (none when
// nothing is published) and the offsets expected after.
struct KeyCase {
  const char* name;
  std::string value;
  std::size_t cursor;
  std::optional<std::size_t> anchor;
  Event event;
  std::optional<std::string> result;  // the published text
  std::size_t cursor_after;
  std::optional<std::size_t> anchor_after;
};

class TextInputKeys : public ::testing::TestWithParam<KeyCase> {};

// Calls `text_input_key` directly with a headless clipboard; no widget or layout is involved.
TEST_P(TextInputKeys, EditTheValueAndMoveTheCursor) {
  const KeyCase& c = GetParam();
  TextInputState st;
  st.focused = true;
  st.cursor = c.cursor;
  st.anchor = c.anchor;
  HeadlessBackend backend;
  auto* k = keyboard_event<keyboard::KeyPressed>(c.event);
  ASSERT_NE(k, nullptr);
  TextInputKey r = text_input_key(st, c.value, *k, backend.clipboard());
  EXPECT_EQ(r.value, c.result);
  EXPECT_EQ(st.cursor, c.cursor_after);
  EXPECT_EQ(st.anchor, c.anchor_after);
}

// The backspace case places the cursor at 3, after both bytes, and expects 1, so both are removed
// together.
const std::string E_ACUTE = "\xC3\xA9";

// Traced cases: anchor 3 with cursor 1 on "abcd" selects (1, 3), and typing "x" gives "axd" with
// the cursor at 2. A Ctrl+Alt press with a text types it, while an Alt press without text
// publishes nothing. The input-method case moves the cursor by the inserted byte length, from 1 to
// 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextInputKeys,
    ::testing::Values(
        KeyCase{"type_in_the_middle", "ac", 1, {}, key_press("b"), "abc", 2, {}},
        KeyCase{"type_over_the_selection", "abcd", 1, 3, key_press("x"), "axd", 2, {}},
        KeyCase{"backspace_a_whole_character", "a" + E_ACUTE, 3, {}, key(keyboard::Named::Backspace), "a", 1, {}},
        KeyCase{"backspace_at_start", "ab", 0, {}, key(keyboard::Named::Backspace), std::nullopt, 0, {}},
        KeyCase{"ctrl_backspace_a_word", "one two", 7, {}, key(keyboard::Named::Backspace, CTRL), "one ", 4, {}},
        KeyCase{"delete_forward", "abc", 1, {}, key(keyboard::Named::Delete), "ac", 1, {}},
        KeyCase{"ctrl_delete_a_word", "one two", 0, {}, key(keyboard::Named::Delete, CTRL), " two", 0, {}},
        KeyCase{"shift_left_selects", "abc", 2, {}, key(keyboard::Named::ArrowLeft, SHIFT), std::nullopt, 1, 2},
        KeyCase{"left_collapses_to_start", "abcd", 3, 1, key(keyboard::Named::ArrowLeft), std::nullopt, 1, {}},
        KeyCase{"right_collapses_to_end", "abcd", 1, 3, key(keyboard::Named::ArrowRight), std::nullopt, 3, {}},
        KeyCase{"ctrl_right_to_word_end", "one two", 0, {}, key(keyboard::Named::ArrowRight, CTRL), std::nullopt, 3, {}},
        KeyCase{"shift_home", "abc", 2, {}, key(keyboard::Named::Home, SHIFT), std::nullopt, 0, 2},
        KeyCase{"end", "abc", 0, {}, key(keyboard::Named::End), std::nullopt, 3, {}},
        KeyCase{"ctrl_a", "abc", 1, {}, ctrl("a"), std::nullopt, 3, 0},
        KeyCase{"space", "ab", 1, {}, key(keyboard::Named::Space), "a b", 2, {}},
        KeyCase{"cursor_beyond_a_shorter_value_clamps", "ab", 9, {}, key_press("c"), "abc", 3, {}},
        // Any character the layout gives, AltGr and input methods included, is typed.
        KeyCase{"shifted_umlaut", "ab", 2, {}, press({keyboard::Named::None, "\u00FC"}, SHIFT, "\u00DC"), "ab\u00DC", 4, {}},
        KeyCase{"altgr_character", "ab", 2, {}, press({keyboard::Named::None, "q"}, {.alt = true}, "@"), "ab@", 3, {}},
        KeyCase{"ctrl_alt_character", "ab", 2, {}, press({keyboard::Named::None, "9"}, {.control = true, .alt = true}, "]"),
                "ab]", 3, {}},
        KeyCase{"alt_shortcut", "ab", 2, {}, press({keyboard::Named::None, "a"}, {.alt = true}, ""), std::nullopt, 2, {}},
        KeyCase{"keypad_digit", "ab", 2, {}, press({keyboard::Named::Other, ""}, {}, "1"), "ab1", 3, {}},
        KeyCase{"input_method_text", "ab", 1, {}, press({}, {}, "\u65E5\u672C"), "a\u65E5\u672Cb", 7, {}}),
    CaseName());

// Each click is followed by a one-second advance, so the next click is not counted as a double
// click.
TEST(TextInputWidget, MousePlacesSelectsAndDrags) {
  InputsApp app;
  Rectangle b = app.input(1);
  float x0 = b.x + 5;  // the text's left edge (padding 5)
  // One pixel into the text lies before the first glyph's midpoint, so the cursor lands at 0.
  app.click({x0 + 1, b.center().y});
  app.send(key_press("_"));
  EXPECT_EQ(app.text_b, "_hello world");
  app.backend.advance(1s);
  app.click({b.x + b.width - 10, b.center().y});  // past the end
  app.send(key_press("!"));
  EXPECT_EQ(app.text_b, "_hello world!");
  app.backend.advance(1s);
  // A double click selects the word under the pointer; typing replaces it.
  Point on_world{x0 + 60, b.center().y};
  app.click(on_world);
  app.click(on_world);
  app.send(key_press("W"));
  // The double click selected only "world"; the following "!" is punctuation, another class, and
  // survives.
  EXPECT_EQ(app.text_b, "_hello W!");
  app.backend.advance(1s);
  // A drag from the start to the middle selects what it covered.
  app.move_to({x0, b.center().y});
  // Press, move and release make a drag from the start of the text to a point past its end.
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.move_to({x0 + 180, b.center().y});
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.send(ctrl("c"));
  // The drag covered the whole text, so all of it was copied.
  EXPECT_EQ(app.backend.clipboard_text(), "_hello W!");
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Text);
}

// Stored 201 with caret 120 falls back to 120, since the caret lies left of the scroll. Stored 500
// with text width 50 clamps to 0, because max(0, 50 - 99) is 0.
TEST(TextInputWidget, LongTextScrollsToKeepTheCursorVisible) {
  struct Case {
    float stored, caret, text_width, width, expected;
  };
  for (const Case& c : {Case{0, 50, 300, 100, 0}, Case{0, 300, 300, 100, 201}, Case{201, 120, 300, 100, 120},
                        Case{201, 250, 300, 100, 201}, Case{500, 10, 50, 100, 0}})
    EXPECT_FLOAT_EQ(text_input_scroll(c.stored, c.caret, c.text_width, c.width), c.expected)
        << c.stored << " " << c.caret;
  // Drawn: typing at the end of a long text keeps the cursor inside the box.
  std::string value(60, 'm');
  App app(
      [&] {
        return E(text_input<Msg>("", value).width(Length::fixed(120)).on_input([&](std::string s) {
          value = s;
          return Msg{"input"};
        }).style([](const Theme&, TextInputStatus) {
          TextInputStyle s;
          s.background = Color::black();
          s.value = Color::white();
          s.selection = Color::rgb8(0, 0, 255);
          return s;
        }));
      },
      {200, 60});
  app.click({60, 10});
  app.send(key(keyboard::Named::End));
  app.send(key_press("i"));
  const Renderer& f = app.frame();
  // The extent of everything drawn over the black background inside the box.
  Rectangle ink = ink_bounds(f, {0, 0, 120, 30}, Rgba8{0, 0, 0, 255});
  EXPECT_LE(ink.x + ink.width, 120 - 5 + 1);  // nothing drawn past the text area
  EXPECT_GT(ink.width, 100);
  // The caret sits at the right edge of the text area.
  EXPECT_EQ(f.pixel(114, 15), (Rgba8{255, 255, 255, 255}));
}

// Clicks on the box and on the label both toggle; the disabled checkbox publishes nothing.
TEST(CheckboxWidget, PressTogglesAndDisabledDoesNothing) {
  bool checked = false;
  App app([&] {
    return E(column<Msg>(checkbox<Msg>("Load Models", checked).size(20).spacing(8).on_toggle([](bool on) {
                           return Msg{"toggle", on ? 1 : 0};
                         }),
                         checkbox<Msg>("Disabled", true).size(20)));
  });
  Rectangle first = app.root().children[0].bounds;
  app.click({first.x + 10, first.center().y});    // the box
  app.click({first.x + first.width - 5, first.center().y});  // the label
  Rectangle second = app.root().children[1].bounds;
  app.click({second.x + 10, second.center().y});
  ASSERT_EQ(app.received.size(), 2u);
  EXPECT_EQ(app.received[0], (Msg{"toggle", 1}));
  EXPECT_EQ(app.received[1], (Msg{"toggle", 1}));  // the view still says unchecked
  app.move_to({first.x + 10, first.center().y});
  // The pointer shows over the enabled box but not over the disabled one.
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Pointer);
  app.move_to({second.x + 10, second.center().y});
  EXPECT_NE(app.backend.window(app.window)->cursor, Interaction::Pointer);
  EXPECT_FLOAT_EQ(first.height, 20.8f);  // the label's line is taller than the box
}

// The stored value 0 lies below the range and is shown clamped at the minimum, so a press at the
// left end publishes nothing.
TEST(SliderWidget, PublishesWholeStepsOnlyWhenTheValueChanges) {
  std::uint32_t far_clip = 0;  // stored below the range: shown at the left end
  std::vector<std::uint32_t> saved;
  App app(
      [&] {
        std::uint32_t shown = std::clamp<std::uint32_t>(far_clip, 10000, 1000000);
        return E(container<Msg>(slider<Msg, std::uint32_t>(10000, 1000000, shown, [&](std::uint32_t v) {
                                  saved.push_back(v);
                                  far_clip = v;
                                  return Msg{"far", static_cast<int>(v)};
                                })
                                    .step(10000)
                                    .width(Length::fixed(400))
                                    .height(22))
                     .padding(10));
      },
      {500, 60});
  app.move_to({10, 21});
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));  // at the left end: no change
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Grabbing);
  app.move_to({10 + 200, 21});  // the middle: 505000 rounds to 510000
  app.move_to({10 + 200.2f, 21});  // the same step again: nothing
  app.move_to({480, 21});          // past the end: the maximum
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.move_to({10 + 100, 21});  // released: moves do nothing
  // Only the two changes are saved: the repeated step and the moves after release add nothing.
  EXPECT_EQ(saved, (std::vector<std::uint32_t>{510000, 1000000}));
  for (std::uint32_t v : saved) EXPECT_EQ(v % 10000, 0u);
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Grab);
}

// Rail from x 10, 400 px wide. At x 14 the pointer is 4 px in: 4/400 of 990000 is 9900, giving
// 19900, whose nearest step is 20000. At x 12 it gives 14950, which steps to 10000.
TEST(SliderWidget, ValueAtAPointerTable) {
  Rectangle b{10, 0, 400, 22};
  struct Case {
    float x;
    double expected;
  };
  for (const Case& c : {Case{0, 10000}, Case{10, 10000}, Case{12, 10000}, Case{14, 20000}, Case{210, 510000},
                        Case{409, 1000000}, Case{500, 1000000}})
    EXPECT_DOUBLE_EQ(slider_value_at(b, c.x, 10000, 1000000, 10000), c.expected) << c.x;
  EXPECT_DOUBLE_EQ(slider_value_at(b, 100, 5, 5, 1), 5);  // an empty range stays at its minimum
}

const std::vector<std::string> FORMATS = {"DDS", "PNG", "TIFF", "TGA"};

// `top` pushes the field down inside its container; the button fills the rest of the column, so
// presses that miss the menu land on it.
struct PickApp : App {
  std::string selected = "DDS";
  float top = 10;
  PickApp(Size size = {300, 200}) : App([] { return E(space<Msg>(Length::fill(), Length::fill())); }, size) {
    view = [this] {
      return E(column<Msg>(
          container<Msg>(pick_list<Msg>(FORMATS, selected, [](std::string s) { return Msg{"select:" + s}; })
                             .width(Length::fixed(250)))
              .padding(Padding{top, 0, 0, 10}),
          button<Msg>(text<Msg>("under")).on_press({"pressed-under"}).width(Length::fill()).height(Length::fill())));
    };
    on_update = [this](const Msg& m) {
      if (m.name.starts_with("select:")) selected = m.name.substr(7);
      return Task<Msg>::none();
    };
    refresh();
  }
  // The pick list's bounds are offset by its container's position to give window coordinates for
  // clicks.
  Rectangle field() const {
    const Node& c = root().children[0];
    return c.children[0].bounds.translated({c.bounds.x, c.bounds.y});
  }
};

TEST(PickListWidget, OpensChoosesAndCloses) {
  PickApp app;
  Rectangle f = app.field();
  // One menu row's height as these tests compute it. At 1.5 rows below the field's bottom edge
  // lies the middle of the second row.
  float item = 16 * 1.3f + 10;
  app.click(f.center());
  // The menu lies under the field; a press on its second item chooses "PNG".
  app.move_to({f.center().x, f.y + f.height + item * 1.5f});
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Pointer);
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  EXPECT_EQ(app.names(), std::vector<std::string>{"select:PNG"});
  EXPECT_EQ(app.selected, "PNG");
  // Closed: the same press now reaches the button under it.
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  EXPECT_EQ(app.names().back(), "pressed-under");
}

struct DismissCase {
  const char* name;
  std::vector<Event> events;
};

class PickListDismiss : public ::testing::TestWithParam<DismissCase> {};

// After each dismissal nothing is published, and a press where the menu was reaches the button.
TEST_P(PickListDismiss, ClosesWithoutAChoiceAndPressesNothingBelow) {
  PickApp app;
  app.click(app.field().center());
  for (const Event& e : GetParam().events) app.send(e);
  EXPECT_TRUE(app.received.empty()) << app.names().front();
  // Closed: a press on the menu's former place reaches the button below.
  app.click({app.field().center().x, app.field().y + app.field().height + 15});
  EXPECT_EQ(app.names(), std::vector<std::string>{"pressed-under"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickListDismiss,
    ::testing::Values(DismissCase{"escape", {key(keyboard::Named::Escape)}},
                      DismissCase{"press_outside",
                                  {mouse::Event(mouse::CursorMoved{{290, 190}}),
                                   mouse::Event(mouse::ButtonPressed{MouseButton::Left}),
                                   mouse::Event(mouse::ButtonReleased{MouseButton::Left})}},
                      DismissCase{"press_on_the_field",
                                  {mouse::Event(mouse::CursorMoved{{100, 20}}),
                                   mouse::Event(mouse::ButtonPressed{MouseButton::Left}),
                                   mouse::Event(mouse::ButtonReleased{MouseButton::Left})}}),
    CaseName());

// A field at 150 in a 200 px window leaves no room below for four rows, so the menu's bottom edge
// meets the field's top.
TEST(PickListWidget, MenuOpensAboveWhenThereIsNoRoomBelowAndHighlightsTheSelection) {
  PickApp app({300, 200});
  app.top = 150;
  app.refresh();
  app.click(app.field().center());
  Rectangle menu = pick_list_menu_bounds(app.field(), {300, 200}, 4, 16 * 1.3f + 10);
  EXPECT_FLOAT_EQ(menu.y + menu.height, app.field().y);
  // The selected option ("DDS", the first) is drawn highlighted in the menu style's colours.
  MenuStyle m = default_menu_style(Theme::dark());
  const Renderer& f = app.frame();
  // Near the menu's top lies the first row, the selected "DDS", drawn in the selected background.
  // Near its bottom lies a plain row.
  EXPECT_TRUE(near(f.pixel(static_cast<int>(menu.x + menu.width - 20), static_cast<int>(menu.y + 5)),
                   rgba8(std::get<Color>(m.selected_background)), 2));
  EXPECT_TRUE(near(f.pixel(static_cast<int>(menu.x + menu.width - 20), static_cast<int>(menu.y + menu.height - 5)),
                   rgba8(std::get<Color>(m.background)), 2));
}

// The field sits 100 px down the content. Scrolled by 80, it is drawn 20 px from the top, and the
// menu must open there too.
TEST(PickListWidget, MenuFollowsTheScrolledField) {
  WidgetId list = WidgetId::unique();
  std::vector<std::string> chosen;
  App app(
      [&] {
        return E(scrollable<Msg>(E(column<Msg>(space<Msg>(Length::fill(), Length::fixed(100)),
                                               pick_list<Msg>(FORMATS, std::nullopt, [](std::string s) {
                                                 return Msg{"select:" + s};
                                               }).placeholder("Pick"),
                                               space<Msg>(Length::fill(), Length::fixed(400)))))
                     .id(list)
                     .height(Length::fill())
                     .width(Length::fill()));
      },
      {300, 200});
  app.run(scroll_to<Msg>(list, {0, 80}));
  float item = 16 * 1.3f + 10;
  app.click({20, 100 - 80 + item / 2});  // the field, now 20 px from the top
  // Below the field, which is one row high, 2.5 more rows reach the middle of the third option.
  app.click({20, 100 - 80 + item + item * 2.5f});  // the third option, right under it
  EXPECT_EQ(app.names(), std::vector<std::string>{"select:TIFF"});
}

// First case: the content's right edge 60 plus the gap 8 gives x 68, and y is 100 + (20 - 30) / 2
// = 95. Second case: 358 + 80 overflows 400, so x becomes 320. Fourth case: 285 + 30 passes 300,
// so y is held at 270.
TEST(TooltipPlacement, RightOfTheContentAndInsideTheWindow) {
  struct Case {
    Rectangle content;
    Size box;
    Point expected;
  };
  Size window{400, 300};
  for (const Case& c : {Case{{10, 100, 50, 20}, {80, 30}, {68, 95}},      // 8 px right, centred
                        Case{{300, 100, 50, 20}, {80, 30}, {320, 95}},    // moved left to fit
                        Case{{10, 0, 50, 10}, {80, 30}, {68, 0}},         // held at the top
                        Case{{10, 290, 50, 20}, {80, 30}, {68, 270}},     // held at the bottom
                        Case{{10, 100, 50, 20}, {500, 30}, {0, 95}}})     // wider than the window
    EXPECT_EQ(tooltip_bounds(c.content, c.box, 8, window).position(), c.expected)
        << c.content.x << "," << c.content.y;
}

TEST(TooltipWidget, ShownWhileHoveredWithGapPaddingAndStyle) {
  const Color box = Color::grey(0.16f);
  App app(
      [&] {
        return E(container<Msg>(tooltip<Msg>(E(space<Msg>(Length::fixed(40), Length::fixed(20))),
                                             E(text<Msg>("Loads all files")))
                                    .gap(8)
                                    .padding(5)
                                    .style([&](const Theme&) {
                                      ContainerStyle s;
                                      s.background = box;
                                      return s;
                                    }))
                     .padding(Padding{50, 0, 0, 250}));
      },
      {400, 200});
  const Renderer* f = &app.frame();
  // Before hovering, no tooltip colour appears where it would show.
  EXPECT_FALSE(near(f->pixel(300, 60), rgba8(box)));
  app.move_to({260, 60});
  f = &app.frame();
  // Everything that differs from the theme's background, which here is the tooltip box.
  Rectangle shown = ink_bounds(*f, {0, 0, 400, 200}, rgba8(Theme::dark().palette.background));
  // Right of the content (ends at 290) by 8, held inside the 400 px window.
  EXPECT_EQ(shown.x + shown.width, 400);
  EXPECT_GT(shown.x, 290);
  EXPECT_TRUE(near(f->pixel(static_cast<int>(shown.x + 2), 60), rgba8(box)));
  // Over the tooltip's content, a plain space, the pointer shows no interaction.
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::None);
  app.move_to({10, 10});
  // Moving away hides the tooltip again.
  EXPECT_FALSE(near(app.frame().pixel(static_cast<int>(shown.x + 2), 60), rgba8(box)));
}

}  // namespace
}  // namespace vantor::ui::test
