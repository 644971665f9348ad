// The text editor: its document's actions (motions, selections, edits, clicks, drags, scrolling)
// with and without a layout, and the widget's mapping of mouse, keys and clipboard to actions.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

using editor::Action;
using editor::Content;
using editor::Edit;
using editor::Motion;
using editor::Position;
using EK = Edit::Kind;

// Lines break at "\r\n", "\r" and "\n". A trailing break adds an empty last line, giving 4 lines
// here. text() joins the lines with "\n" only. Empty input still has one empty line.
TEST(EditorContent, SplitsLinesAtEveryBreakAndJoinsThemWithLineFeeds) {
  Content c("a\r\nb\rc\n");
  EXPECT_EQ(c.line_count(), 4u);
  EXPECT_EQ(c.line(1), "b");
  EXPECT_EQ(c.line(3), "");
  EXPECT_EQ(c.text(), "a\nb\nc\n");
  EXPECT_EQ(Content().line_count(), 1u);
  EXPECT_EQ(Content("").text(), "");
}

struct ActionCase {
  const char* name;
  std::string text;
  std::vector<Action> actions;
  Position cursor;
  std::optional<std::string> selection;
  // The expected text afterwards. An empty value stands for "unchanged", so no case can expect the
  // text to become empty.
  std::string result;  // the text afterwards (empty: unchanged)
};

class EditorActions : public ::testing::TestWithParam<ActionCase> {};

// Without a layout, motions work on lines and characters only. Positions are {line, column}, with
// columns counted in bytes.
TEST_P(EditorActions, WithoutLayout) {
  const ActionCase& c = GetParam();
  Content content(c.text);
  for (const auto& a : c.actions) content.perform(a);
  EXPECT_EQ(content.cursor(), c.cursor);
  EXPECT_EQ(content.selection(), c.selection);
  EXPECT_EQ(content.text(), c.result.empty() ? c.text : c.result);
}

// mv moves the cursor and drops any selection. sel keeps the anchor and moves the cursor, so the
// selection runs between them.
Action mv(Motion m) { return Action::move(m); }
Action sel(Motion m) { return Action::select(m); }
Action ed(EK k) { return Action::perform_edit(Edit::of(k)); }

// Four lines: "hello world" (11 bytes), "foo_bar, baz" (12 bytes), an empty line, and "xyz" (3
// bytes).
const std::string DOC = "hello world\nfoo_bar, baz\n\nxyz";

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorActions,
    ::testing::Values(
        ActionCase{"right_crosses_line_end", DOC, {mv(Motion::End), mv(Motion::Right)}, {1, 0}, {}, ""},
        ActionCase{"left_at_start_stays", DOC, {mv(Motion::Left)}, {0, 0}, {}, ""},
        ActionCase{"left_steps_over_a_whole_character", "x\xC3\xA9", {mv(Motion::DocumentEnd), mv(Motion::Left)}, {0, 1}, {}, ""},
        ActionCase{"word_right_ends_words", DOC, {mv(Motion::WordRight), mv(Motion::WordRight)}, {0, 11}, {}, ""},
        ActionCase{"word_left_skips_punctuation_runs", DOC, {mv(Motion::Down), mv(Motion::End), mv(Motion::WordLeft), mv(Motion::WordLeft)}, {1, 7}, {}, ""},
        ActionCase{"down_keeps_the_column_or_clamps", DOC, {mv(Motion::WordRight), mv(Motion::Down), mv(Motion::Down)}, {2, 0}, {}, ""},
        ActionCase{"up_on_the_first_line_goes_to_start", DOC, {mv(Motion::End), mv(Motion::Up)}, {0, 0}, {}, ""},
        ActionCase{"document_end", DOC, {mv(Motion::DocumentEnd)}, {3, 3}, {}, ""},
        ActionCase{"select_right_twice", DOC, {sel(Motion::Right), sel(Motion::Right)}, {0, 2}, "he", ""},
        ActionCase{"select_back_to_the_anchor_clears", DOC, {sel(Motion::Right), sel(Motion::Left)}, {0, 0}, {}, ""},
        ActionCase{"move_left_collapses_to_the_start", DOC, {mv(Motion::End), sel(Motion::WordLeft), mv(Motion::Left)}, {0, 6}, {}, ""},
        ActionCase{"select_across_lines", DOC, {mv(Motion::WordRight), sel(Motion::Down), sel(Motion::Down)}, {2, 0}, " world\nfoo_bar, baz\n", ""},
        ActionCase{"select_word_in_the_middle", DOC, {mv(Motion::Down), mv(Motion::Right), Action::select_word()}, {1, 7}, "foo_bar", ""},
        ActionCase{"select_line", DOC, {mv(Motion::Down), Action::select_line()}, {1, 12}, "foo_bar, baz", ""},
        ActionCase{"select_all", DOC, {Action::select_all()}, {3, 3}, DOC, ""},
        ActionCase{"insert", "ab", {mv(Motion::Right), Action::perform_edit(Edit::insert("X"))}, {0, 2}, {}, "aXb"},
        ActionCase{"paste_replaces_the_selection_and_splits_lines", "abc", {sel(Motion::Right), Action::perform_edit(Edit::paste("1\r\n2"))}, {1, 1}, {}, "1\n2bc"},
        ActionCase{"enter_splits", "abc", {mv(Motion::Right), ed(EK::Enter)}, {1, 0}, {}, "a\nbc"},
        ActionCase{"backspace_joins_lines", "ab\ncd", {mv(Motion::Down), ed(EK::Backspace)}, {0, 2}, {}, "abcd"},
        ActionCase{"backspace_removes_a_whole_character", "a\xC3\xA9", {mv(Motion::End), ed(EK::Backspace)}, {0, 1}, {}, "a"},
        ActionCase{"delete_joins_with_the_next_line", "ab\ncd", {mv(Motion::End), ed(EK::Delete)}, {0, 2}, {}, "abcd"},
        ActionCase{"delete_the_selection", "abcd", {mv(Motion::Right), sel(Motion::Right), sel(Motion::Right), ed(EK::Delete)}, {0, 1}, {}, "ad"},
        ActionCase{"indent_every_selected_line", "a\nb\nc", {sel(Motion::Down), ed(EK::Indent)}, {1, 4}, "a\n    ", "    a\n    b\nc"},
        ActionCase{"unindent_up_to_four_spaces", "      a\n\tb", {Action::select_all(), ed(EK::Unindent)}, {1, 1}, "  a\nb", "  a\nb"},
        ActionCase{"edits_at_the_end_of_the_document", "", {ed(EK::Delete), ed(EK::Backspace), ed(EK::Enter)}, {1, 0}, {}, "\n"}),
    CaseName());

// A mono layout: 6 px per character at size 10, lines of 13 px.
editor::LayoutParams mono(float width = INFINITE) {
  // An infinite width by default means nothing wraps. A finite width wraps at word boundaries.
  return {Font::with_family("Courier New"), 10, 1.3f, width, Wrapping::Word};
}

// Clicks are measured in the layout's pixels. y 15 lies in the second line (13–26). The third
// character spans x 12–18 with its middle at 15, so x 13 gives column 2 and x 16 gives column 3.
// Drags past the text clamp to the nearest end and extend the selection from the last click. A
// click clears the selection.
TEST(EditorContent, ClicksAndDragsLandOnTheNearestCharacter) {
  TextEngine engine;
  Content c("hello world\nfoo bar\nend");
  c.update_layout(engine, mono(), 100);
  c.perform(Action::click({13, 15}));  // x 13 is before the middle of the third character
  EXPECT_EQ(c.cursor(), (Position{1, 2}));
  c.perform(Action::click({16, 15}));
  EXPECT_EQ(c.cursor(), (Position{1, 3}));
  c.perform(Action::drag({500, 30}));  // past the end of the last line
  EXPECT_EQ(c.cursor(), (Position{2, 3}));
  EXPECT_EQ(c.selection(), " bar\nend");
  c.perform(Action::drag({-5, -40}));  // above the text
  EXPECT_EQ(c.selection(), "hello world\nfoo");
  c.perform(Action::click({200, 200}));
  EXPECT_EQ(c.cursor(), (Position{2, 3}));
  EXPECT_FALSE(c.selection());
}

TEST(EditorContent, WrappedLinesMoveByVisualLines) {
  TextEngine engine;
  // 60 px wraps after ten characters: "aaaa bbbb " / "cccc dddd " / "ee".
  Content c("aaaa bbbb cccc dddd ee\nnext");
  // The text lays out as four visual lines of 13 px: three for the first line and one for "next",
  // so 52 px in all. The 26 px view shows two of them.
  Size size = c.update_layout(engine, mono(60), 26);
  EXPECT_FLOAT_EQ(size.height, 4 * 13);
  c.perform(Action::move(Motion::Right));
  c.perform(Action::move(Motion::Right));
  // From column 2, Down keeps the same x on the next visual line, which starts at column 10, so
  // the cursor lands on column 12.
  c.perform(Action::move(Motion::Down));
  EXPECT_EQ(c.cursor(), (Position{0, 12}));  // the same x on the second visual line
  c.perform(Action::move(Motion::End));
  EXPECT_EQ(c.cursor(), (Position{0, 19}));  // before the wrapping space
  c.perform(Action::move(Motion::Home));
  EXPECT_EQ(c.cursor(), (Position{0, 10}));
  // The caret moves from the second visual line to the fourth, "next". To keep it visible, the
  // view scrolls so that line (39–52) is its last: scroll 52 − 26 = 26.
  c.perform(Action::move(Motion::PageDown));  // two visual lines fit the 26 px view
  EXPECT_EQ(c.cursor(), (Position{1, 0}));
  // The view follows the caret: its line is the view's last one.
  EXPECT_FLOAT_EQ(c.scroll_y(), 26);
  // The caret point is relative to the view: 39 − 26 = 13.
  EXPECT_EQ(c.caret_point(c.cursor()), (Point{0, 13}));
  // Scrolling moves the view, clamped to the text's height, and leaves the caret where it is.
  c.perform(Action::scroll(-1));
  EXPECT_FLOAT_EQ(c.scroll_y(), 13);
  c.perform(Action::scroll(-10));
  EXPECT_FLOAT_EQ(c.scroll_y(), 0);
  c.perform(Action::scroll(10));
  EXPECT_FLOAT_EQ(c.scroll_y(), 26);
  auto visible = c.visible_lines(0, 26);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].line, 0u);
  EXPECT_FLOAT_EQ(visible[0].y, -26);
  EXPECT_EQ(visible[1].line, 1u);
  // The view's top shows content at y 27, which is in the third visual line (26–39). That line,
  // "ee", starts at column 20.
  c.perform(Action::click({1, 1}));  // the view's top: the third visual line
  EXPECT_EQ(c.cursor(), (Position{0, 20}));
}

TEST(EditorContent, EditsKeepTheLayoutInStep) {
  TextEngine engine;
  Content c("one\ntwo");
  c.update_layout(engine, mono(), 100);
  c.perform(Action::select_all());
  auto rects = c.selection_rectangles(0, 100);
  ASSERT_EQ(rects.size(), 2u);
  // "one" is 3 × 6 = 18 px wide. The line break adds a 3 px tail, so the first rectangle is 21 px.
  EXPECT_EQ(rects[0].width, 3 * 6 + 3);  // the line break shows as a short tail
  c.perform(Action::perform_edit(Edit::paste("a\nb\nc\nd")));
  Size size = c.update_layout(engine, mono(), 100);
  EXPECT_FLOAT_EQ(size.height, 4 * 13);
  EXPECT_EQ(c.caret_point(c.cursor()), (Point{6, 39}));
}

// Publishes every editor action and applies it, edits included (or not, for a read-only view).
struct EditorApp : App {
  Content content;
  std::vector<Action> actions;
  bool read_only = false;
  bool enabled = true;
  WidgetId id = WidgetId::unique();
  // Starts with a filler view because the real view captures `this`. refresh() then shows the
  // editor.
  explicit EditorApp(std::string text) : App([] { return E(space<Msg>(Length::fill(), Length::fill())); }, {300, 200}) {
    content = Content(text);
    view = [this] {
      // When disabled, on_action stays empty; the editor then takes no focus and shows the
      // NotAllowed cursor.
      std::function<Msg(Action)> on_action;
      if (enabled)
        on_action = [this](Action a) {
          actions.push_back(a);
          return Msg{"action"};
        };
      return E(column<Msg>(
          text_editor<Msg>(content).font(Font::with_family("Courier New")).size(10).padding(4).id(id).on_action(on_action),
          KeySpy()));
    };
    on_update = [this](const Msg& m) {
      // Actions are applied in update, in the order they were published. In read-only mode, edits
      // are recorded but not applied, while motions and selections still are.
      if (m.name == "action" && !(read_only && actions.back().is_edit())) content.perform(actions.back());
      return Task<Msg>::none();
    };
    refresh();
  }
};

TEST(TextEditorWidget, ClicksFocusAndPlaceTheCursorDoubleAndTripleClicksSelect) {
  EditorApp app("alpha beta\ngamma");
  // With 4 px padding and 6 px characters, x 53 falls in the ninth character (52–58) before its
  // middle, so the cursor goes to column 8. A second click at the same spot selects the word; a
  // third selects the line.
  app.click({4 + 8 * 6 + 1, 4 + 5});  // inside "beta"
  EXPECT_EQ(app.content.cursor(), (Position{0, 8}));
  app.click({4 + 8 * 6 + 1, 4 + 5});
  EXPECT_EQ(app.content.selection(), "beta");
  app.click({4 + 8 * 6 + 1, 4 + 5});
  EXPECT_EQ(app.content.selection(), "alpha beta");
  // Moves the clock on, so the next press starts a new click instead of counting as a fourth one.
  app.backend.advance(std::chrono::seconds(1));
  // Press, drag to the second line, release: a selection; the cursor shape is the text one.
  app.move_to({4 + 1, 4 + 5});
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  // x 4 + 19 on the second line falls in its fourth character, before its middle, so the selection
  // ends at column 3, after "gam".
  app.move_to({4 + 3 * 6 + 1, 4 + 13 + 5});
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.move_to({4 + 5 * 6, 4 + 5});  // moves after the release do not drag
  EXPECT_EQ(app.content.selection(), "alpha beta\ngam");
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Text);
}

struct KeyCase {
  const char* name;
  keyboard::KeyPressed key;
  std::optional<Action> action;  // nothing: the key is left alone
};

keyboard::KeyPressed named(keyboard::Named n, Modifiers m = {}) { return {{n, {}}, m, {}}; }
keyboard::KeyPressed chr(std::string c, Modifiers m = {}, std::string text = "") {
  // With no explicit text and no modifiers, the text is the character itself. With a modifier and
  // no text, the text stays empty, as a shortcut's does. So chr("a", CTRL) types nothing.
  return {{keyboard::Named::None, c}, m, text.empty() && m.empty() ? c : text};
}
// A press of a key without a character that types `text` (a keypad digit, an input method's text).
keyboard::KeyPressed typed(keyboard::Named n, std::string text) {
  keyboard::KeyPressed k;
  k.key.named = n;
  k.text = std::move(text);
  return k;
}
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL{.control = true};

class EditorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditorKeys, MapToActions) {
  // editor_key maps the press alone; no editor state is involved.
  auto got = editor_key(GetParam().key);
  const auto& want = GetParam().action;
  ASSERT_EQ(got.has_value(), want.has_value());
  if (got) {
    EXPECT_EQ(got->kind, EditorKey::Kind::Action);
    EXPECT_EQ(got->action, *want);
  }
}

// A modifier blocks typing only when the press carries no text. Alt with "@" or Ctrl+Alt with "["
// insert that text, while bare Alt+f and Ctrl+f map to nothing. Keys without a character still
// insert their text, as the keypad and input-method cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorKeys,
    ::testing::Values(KeyCase{"left", named(keyboard::Named::ArrowLeft), mv(Motion::Left)},
                      KeyCase{"shift_left", named(keyboard::Named::ArrowLeft, SHIFT), sel(Motion::Left)},
                      KeyCase{"ctrl_right", named(keyboard::Named::ArrowRight, CTRL), mv(Motion::WordRight)},
                      KeyCase{"ctrl_shift_end", named(keyboard::Named::End, {.shift = true, .control = true}), sel(Motion::DocumentEnd)},
                      KeyCase{"page_down", named(keyboard::Named::PageDown), mv(Motion::PageDown)},
                      KeyCase{"enter", named(keyboard::Named::Enter), ed(EK::Enter)},
                      KeyCase{"backspace", named(keyboard::Named::Backspace), ed(EK::Backspace)},
                      KeyCase{"shift_tab", named(keyboard::Named::Tab, SHIFT), ed(EK::Unindent)},
                      KeyCase{"space", named(keyboard::Named::Space), Action::perform_edit(Edit::insert(" "))},
                      KeyCase{"typed_text", chr("a", SHIFT, "A"), Action::perform_edit(Edit::insert("A"))},
                      KeyCase{"ctrl_a", chr("a", CTRL), Action::select_all()},
                      KeyCase{"ctrl_other", chr("f", CTRL), std::nullopt},
                      KeyCase{"alt_letter", chr("f", {.alt = true}), std::nullopt},
                      KeyCase{"altgr_character", chr("q", {.alt = true}, "@"), Action::perform_edit(Edit::insert("@"))},
                      KeyCase{"ctrl_alt_character", chr("8", {.control = true, .alt = true}, "["),
                              Action::perform_edit(Edit::insert("["))},
                      KeyCase{"keypad_digit", typed(keyboard::Named::Other, "1"), Action::perform_edit(Edit::insert("1"))},
                      KeyCase{"input_method_text", typed(keyboard::Named::None, "\u65E5\u672C"),
                              Action::perform_edit(Edit::insert("\u65E5\u672C"))},
                      KeyCase{"function_key", named(keyboard::Named::F5), std::nullopt}),
    CaseName());

TEST(TextEditorWidget, KeysWhileFocusedAreCapturedAndClipboardKeysWork) {
  EditorApp app("one two");
  // The editor is not focused yet, so the key goes on to the spy.
  app.send(key_press("x"));
  EXPECT_EQ(app.names(), std::vector<std::string>{"spy"}) << "not focused: the key goes on";
  app.received.clear();
  app.run(focus<Msg>(app.id));
  // Selects "one" on the content directly. Ctrl+C copies it to the backend's clipboard.
  app.content.perform(Action::select_word());
  app.send(Event(keyboard::Event(chr("c", CTRL))));
  EXPECT_EQ(app.backend.clipboard_text(), "one");
  app.backend.clipboard().write("1\n2");
  // The paste replaces "one" with "1\n2" and leaves the cursor after "2". The selection back to
  // the start of that word then makes Ctrl+X cut just "2".
  app.send(Event(keyboard::Event(chr("v", CTRL))));
  EXPECT_EQ(app.content.text(), "1\n2 two");
  app.content.perform(Action::select(Motion::WordLeft));
  app.send(Event(keyboard::Event(chr("x", CTRL))));
  EXPECT_EQ(app.backend.clipboard_text(), "2");
  EXPECT_EQ(app.content.text(), "1\n two");
  // While focused, the editor captures keys it maps, so no "spy" follows.
  app.send(Event(keyboard::Event(named(keyboard::Named::ArrowDown))));
  for (const auto& n : app.names()) EXPECT_NE(n, "spy");
  // Escape gives the focus up; keys go on again.
  app.send(Event(keyboard::Event(named(keyboard::Named::Escape))));
  app.received.clear();
  app.send(Event(keyboard::Event(named(keyboard::Named::ArrowDown))));
  EXPECT_EQ(app.names(), std::vector<std::string>{"spy"});
}

TEST(TextEditorWidget, ReadOnlyViewDropsEditsAndDisabledEditorTakesNoFocus) {
  EditorApp app("abc");
  app.read_only = true;
  // The click at (5, 8) focuses the editor at {0, 0}. The typed z and the Backspace are still
  // published as actions, but update drops them, while Shift+End selects the whole line.
  app.click({5, 8});
  app.send(Event(keyboard::Event(chr("z"))));
  app.send(Event(keyboard::Event(named(keyboard::Named::Backspace))));
  app.send(Event(keyboard::Event(named(keyboard::Named::End, SHIFT))));
  EXPECT_EQ(app.content.text(), "abc");
  EXPECT_EQ(app.content.selection(), "abc");
  ASSERT_GE(app.actions.size(), 4u);
  // actions[0] is the click, so actions[1] is the dropped insertion of z.
  EXPECT_TRUE(app.actions[1].is_edit());
  app.enabled = false;
  app.refresh();
  app.received.clear();
  // Without on_action the click does not focus the editor, so z reaches the spy.
  app.click({5, 8});
  app.send(Event(keyboard::Event(chr("z"))));
  EXPECT_EQ(app.names(), std::vector<std::string>{"spy"});
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::NotAllowed);
}

TEST(TextEditorWidget, WheelScrollsOnlyAnEditorTallerThanItsView) {
  std::string text;
  // 40 lines plus a trailing newline give 41 lines, far taller than the editor's 100 px.
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  Content content(text);
  std::vector<Action> actions;
  std::vector<float> outer;
  Length height = Length::fixed(100);
  App app(
      [&] {
        return E(scrollable<Msg>(E(text_editor<Msg>(content).height(height).on_action([&](Action a) {
                   actions.push_back(a);
                   return Msg{"action"};
                 })))
                     .height(Length::fill())
                     .on_scroll([&](ScrollViewport v) {
                       outer.push_back(v.absolute_offset().y);
                       return Msg{"scrolled"};
                     }));
      },
      {300, 200});
  app.move_to({50, 50});
  // Over a fixed-height editor with hidden lines, the wheel becomes the editor's own scroll action
  // of 2 lines, a positive count for moving forward, and the outer scrollable stays at 0.
  app.send(mouse::Event(mouse::WheelScrolled{0, -2, true}));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], Action::scroll(2));
  EXPECT_EQ(outer.back(), 0);
  // A shrink-height editor shows all its lines: the scrollable around it scrolls instead.
  height = Length::shrink();
  app.refresh();
  app.send(mouse::Event(mouse::WheelScrolled{0, -2, true}));
  EXPECT_EQ(actions.size(), 1u);
  EXPECT_EQ(outer.back(), 120);
}

TEST(TextEditorWidget, DrawsSelectionTextAndCaretInTheStyleColours) {
  Content content("hello\nworld");
  const Color bg = Color::grey(0.1133f), sel = Color::rgb8(39, 155, 212);
  App app(
      [&] {
        return E(text_editor<Msg>(content)
                     .font(Font::with_family("Courier New"))
                     .size(14)
                     .padding(4)
                     .on_action([](Action) { return Msg{"action"}; })
                     .style([&](const Theme&, TextEditorStatus) {
                       TextEditorStyle s;
                       s.background = bg;
                       s.value = Color::white();
                       s.selection = sel;
                       return s;
                     }));
      },
      {200, 100});
  // Selects from the start of the first line to its end, which is "hello" only.
  content.perform(Action::select(Motion::End));
  app.refresh();
  const Renderer& f = app.frame();
  // A point right of the text, with no selection behind it, shows the style's background.
  EXPECT_EQ(f.pixel(150, 20), rgba8(bg));
  // The selection lies behind "hello" on the first line; the second line has none.
  Rectangle first = ink_bounds(f, {0, 4, 200, 18}, rgba8(bg));
  EXPECT_NEAR(first.x, 4, 1);
  EXPECT_EQ(f.pixel(5, 5), rgba8(sel));
  // The first pixel row below the first line's 18 px band, at x 6, is still background: the
  // selection does not reach onto the second line.
  EXPECT_EQ(f.pixel(6, 4 + 18 + 2), rgba8(bg));
  // The second line starts 18.2 px lower. Its white text alone gives ink wider than 30 px.
  Rectangle second = ink_bounds(f, {0, 4 + 18.2f, 200, 18}, rgba8(bg));
  EXPECT_GT(second.width, 30);
}

}  // namespace
}  // namespace vantor::ui::test
