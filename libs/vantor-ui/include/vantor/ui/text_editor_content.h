#pragma once
// The text editor's document: lines of text, a cursor and a selection, changed by actions.
//
// The application owns a Content and hands it to the TextEditor widget in its view; the widget
// publishes every user action as an Action value, and the application performs it on the
// Content (or drops it: a read-only view drops the edit actions). Positions are a line index and a
// byte offset inside that line, always on a UTF-8 character boundary. Line breaks are "\n",
// "\r\n" and "\r"; `text` joins the lines with "\n".
//
// The widget also keeps the Content's layout (wrapped lines at the editor's width, its visible
// height and its own scroll position) so that clicks, drags, vertical motions and scrolling can be
// performed in visual terms; after every action but scrolling, the editor's own view moves so that
// the caret stays inside it. Before the first layout, vertical motions work on whole lines and a
// click or drag lands in the first line.
//
// Limits: words are runs of letters, digits and '_' (ASCII) or of other non-space characters;
// indentation is four spaces; a tab draws as one space wide.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantor/ui/geometry.h"
#include "vantor/ui/text.h"

namespace vantor::ui::editor {

struct Position {
  std::size_t line = 0;
  std::size_t column = 0;  // bytes
  friend bool operator==(const Position&, const Position&) = default;
  friend auto operator<=>(const Position&, const Position&) = default;
};

enum class Motion : std::uint8_t {
  Left, Right, Up, Down, WordLeft, WordRight, Home, End, PageUp, PageDown, DocumentStart, DocumentEnd
};

// A change of the text.
struct Edit {
  enum class Kind : std::uint8_t { Insert, Paste, Enter, Indent, Unindent, Backspace, Delete };
  Kind kind = Kind::Insert;
  std::string text;  // Insert: the typed character; Paste: the pasted text

  static Edit insert(std::string character) { return {Kind::Insert, std::move(character)}; }
  static Edit paste(std::string text) { return {Kind::Paste, std::move(text)}; }
  static Edit of(Kind kind) { return {kind, {}}; }
  friend bool operator==(const Edit&, const Edit&) = default;
};

// One user action on the editor.
struct Action {
  enum class Kind : std::uint8_t { Move, Select, SelectWord, SelectLine, SelectAll, Edit, Click, Drag, Scroll };
  Kind kind = Kind::Move;
  Motion motion = Motion::Left;  // Move, Select
  editor::Edit edit;        // Edit
  Point point;                   // Click, Drag: relative to the top left of the text area
  int lines = 0;                 // Scroll: visual lines, positive scrolls down

  static Action move(Motion m) { return {Kind::Move, m, {}, {}, 0}; }
  static Action select(Motion m) { return {Kind::Select, m, {}, {}, 0}; }
  static Action select_word() { return {Kind::SelectWord, {}, {}, {}, 0}; }
  static Action select_line() { return {Kind::SelectLine, {}, {}, {}, 0}; }
  static Action select_all() { return {Kind::SelectAll, {}, {}, {}, 0}; }
  static Action perform_edit(editor::Edit e) { return {Kind::Edit, {}, std::move(e), {}, 0}; }
  static Action click(Point p) { return {Kind::Click, {}, {}, p, 0}; }
  static Action drag(Point p) { return {Kind::Drag, {}, {}, p, 0}; }
  static Action scroll(int lines) { return {Kind::Scroll, {}, {}, {}, lines}; }
  // Whether the action changes the text.
  bool is_edit() const { return kind == Kind::Edit; }
  friend bool operator==(const Action&, const Action&) = default;
};

// How the widget lays the content out.
struct LayoutParams {
  Font font;
  float size = 16;
  float line_height = DEFAULT_LINE_HEIGHT;  // relative to size
  float width = INFINITE;                   // wrapping width of the text area
  Wrapping wrapping = Wrapping::Word;
  friend bool operator==(const LayoutParams&, const LayoutParams&) = default;
};

// A visual line of the laid-out content.
struct VisualLine {
  std::size_t line = 0;       // the logical line
  std::size_t index = 0;      // the visual line inside the logical line
  float y = 0;                // top, relative to the text area's top with the scroll applied
};

class Content {
 public:
  // One empty line.
  Content();
  // The text split into lines at "\n", "\r\n" and "\r".
  explicit Content(std::string_view text);
  static Content with_text(std::string_view text) { return Content(text); }
  // A moved-from Content is only fit to be assigned to.
  Content(Content&&) noexcept;
  Content& operator=(Content&&) noexcept;
  ~Content();

  // Carries out one action.
  void perform(const Action& action);

  // The whole text, lines joined with "\n".
  std::string text() const;
  std::size_t line_count() const { return lines_.size(); }
  std::string_view line(std::size_t i) const { return lines_[i]; }
  Position cursor() const { return cursor_; }
  // The other end of the selection, when there is one (never equal to the cursor).
  std::optional<Position> anchor() const { return anchor_; }
  // The selection's ends in document order.
  std::optional<std::pair<Position, Position>> selection_range() const;
  // The selected text, lines joined with "\n".
  std::optional<std::string> selection() const;

  // Widget side: lays the content out with `params` (shaping only what changed) and records the
  // visible height of the text area; returns the laid-out size of the whole text. Only the layout
  // changes (it is the widget's cache), never the text, cursor or selection. `text` must outlive
  // every later use of the layout (drawing, clicks, vertical motions).
  Size update_layout(TextEngine& text, const LayoutParams& params, float visible_height) const;
  // The laid-out height of the whole text (0 before the first layout).
  float content_height() const;
  // The own scroll position of the editor in pixels (0 while everything fits).
  float scroll_y() const;
  float line_height_px() const;
  // The logical lines that intersect [top, top + height) of the text area, as their first visual
  // line's place; `shaped` gives their layouts.
  std::vector<VisualLine> visible_lines(float top, float height) const;
  std::shared_ptr<const TextLayout> shaped(std::size_t line) const;
  // The caret's place for a position: its visual line's top (scroll applied) and x.
  Point caret_point(Position p) const;
  // The selection as rectangles relative to the text area, for the lines that intersect
  // [top, top + height).
  std::vector<Rectangle> selection_rectangles(float top, float height) const;

 private:
  struct Layout;
  Position clamp(Position p) const;
  Position moved(Position p, Motion m) const;
  Position position_at(Point p) const;
  Position replace(Position a, Position b, std::string_view text);
  void edit(const editor::Edit& e);
  void set_selection(Position anchor, Position cursor);
  // Scrolls the editor's own view so that the caret's line is inside it.
  void reveal_caret() const;
  void delete_selection();

  std::vector<std::string> lines_;
  Position cursor_;
  std::optional<Position> anchor_;
  std::optional<float> preferred_x_;  // kept across vertical motions
  std::unique_ptr<Layout> layout_;
};

}  // namespace vantor::ui::editor
