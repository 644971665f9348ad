// The text input's editing, hit testing and drawing, which do not depend on the message type.

#include <algorithm>
#include <cmath>
#include <limits>

#include "text_units.h"
#include "vantor/ui/widget/text_input.h"

namespace vantor::ui {

using namespace text_units;

// The maximum `size_t` is floored to `value.size()` by every reader, so the cursor lands at the
// end of whatever text is current. Clearing the anchor drops any earlier selection.
void TextInputState::focus() {
  focused = true;
  cursor = std::numeric_limits<std::size_t>::max();  // the end, once clamped
  anchor.reset();
}

// Clears the drag flag along with focus. Cursor, anchor and scroll are left as they are.
void TextInputState::unfocus() {
  focused = false;
  dragging = false;
}

// Once floored, anchor 0 and cursor at the maximum span the whole value. On an empty value both
// become 0, and `selection()` reports none.
void TextInputState::select_all() {
  anchor = 0;
  cursor = std::numeric_limits<std::size_t>::max();
}

// Both ends are floored to boundaries of the current value, so offsets kept from a longer text
// still give a valid range. The result is ordered: anchor 3 with cursor 1 gives (1, 3). Equal ends
// count as no selection.
std::optional<std::pair<std::size_t, std::size_t>> TextInputState::selection(std::string_view value) const {
  if (!anchor) return std::nullopt;
  std::size_t a = floor_boundary(value, *anchor), c = floor_boundary(value, cursor);
  if (a == c) return std::nullopt;
  return std::minmax(a, c);
}

// The order of the checks sets precedence: disabled beats focused, and focused beats hovered. An
// absent pointer position never counts as hovering.
TextInputStatus text_field_status(bool enabled, bool focused, Rectangle bounds, std::optional<Point> cursor) {
  if (!enabled) return TextInputStatus::Disabled;
  if (focused) return TextInputStatus::Focused;
  if (cursor && bounds.contains(*cursor)) return TextInputStatus::Hovered;
  return TextInputStatus::Active;
}

// Outside the bounds the result is None even for a disabled input. The not-allowed pointer shows
// only over a disabled field.
Interaction text_field_interaction(bool enabled, Rectangle bounds, std::optional<Point> cursor) {
  if (!cursor || !bounds.contains(*cursor)) return Interaction::None;
  return enabled ? Interaction::Text : Interaction::NotAllowed;
}

// Width and height shrink by the padding but never below zero. The origin still moves by left and
// top when the box is smaller than its padding.
Rectangle inside_padding(Rectangle b, const Padding& p) {
  return {b.x + p.left, b.y + p.top, std::max(0.0f, b.width - p.horizontal()), std::max(0.0f, b.height - p.vertical())};
}

namespace {

// A CR directly followed by LF is skipped, and the LF becomes the space, so a CRLF pair yields one
// space. A lone CR or LF also becomes a space: "two\r\nlines" gives "two lines".
std::string single_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
  }
  return out;
}

}  // namespace

TextInputKey text_input_key(TextInputState& st, std::string_view value, const keyboard::KeyPressed& k,
                            Clipboard& clipboard) {
  using N = keyboard::Named;
  using K = TextInputKey::Kind;
  // The value may have shrunk since the state was set, so the offsets are floored first: cursor 9
  // on "ab" becomes 2.
  st.cursor = floor_boundary(value, st.cursor);
  if (st.anchor) st.anchor = floor_boundary(value, *st.anchor);
  const Modifiers& m = k.modifiers;
  // Control and the logo key both act as the command modifier for word moves and shortcuts.
  bool command = m.control || m.logo;
  // The selection is taken once, before any change to the state, and the lambdas below read this
  // snapshot.
  auto sel = st.selection(value);
  // Replaces the selection (or [from, to)) with `text`; the cursor lands after it.
  auto replace = [&](std::size_t from, std::size_t to, std::string_view text) {
    // `from` <= `to` must both be boundaries of `value`. The cursor ends at `from` plus the byte
    // length of the text: inserting "b" at 1 in "ac" gives "abc" with the cursor at 2.
    std::string next(value.substr(0, from));
    next += text;
    next += value.substr(to);
    st.cursor = from + text.size();
    st.anchor.reset();
    return TextInputKey{K::Handled, std::move(next)};
  };
  auto insert = [&](std::string_view text) {
    // With a selection the text replaces it; without one it is inserted at the cursor.
    return sel ? replace(sel->first, sel->second, text) : replace(st.cursor, st.cursor, text);
  };
  // With Shift, the first move sets the anchor where the cursor was, and a move back onto the
  // anchor ends the selection. Without Shift, a selection collapses to its start or end instead of
  // moving, unless command is held, when `to` is used. For example, on "abcd" with anchor 1 and
  // cursor 3, Left leaves the cursor at 1.
  auto move = [&](std::size_t to, bool collapse_to_start) {
    if (m.shift) {
      if (!st.anchor) st.anchor = st.cursor;
      st.cursor = to;
      if (*st.anchor == st.cursor) st.anchor.reset();
    } else {
      st.cursor = sel && !command ? (collapse_to_start ? sel->first : sel->second) : to;
      st.anchor.reset();
    }
    return TextInputKey{K::Handled, std::nullopt};
  };
  // Tab and the vertical arrows come back Ignored so they can reach other widgets. Named keys not
  // listed are consumed with no effect. None and Other go on to the shortcut and text handling
  // below.
  switch (k.key.named) {
    case N::Tab:
    case N::ArrowUp:
    case N::ArrowDown: return {K::Ignored, std::nullopt};
    case N::Enter: return {K::Submit, std::nullopt};
    case N::Escape:
      st.unfocus();
      return {K::Unfocus, std::nullopt};
    case N::ArrowLeft: return move(command ? word_left(value, st.cursor) : prev_boundary(value, st.cursor), true);
    case N::ArrowRight: return move(command ? word_right(value, st.cursor) : next_boundary(value, st.cursor), false);
    case N::Home: return move(0, true);
    case N::End: return move(value.size(), false);
    case N::Backspace:
      if (sel) return replace(sel->first, sel->second, {});
      // At the start there is nothing to delete, but the key is still consumed.
      if (st.cursor == 0) return {K::Handled, std::nullopt};
      // With command, the deletion reaches back to `word_left`: "one two" with the cursor at 7
      // becomes "one " with the cursor at 4.
      return replace(command ? word_left(value, st.cursor) : prev_boundary(value, st.cursor), st.cursor, {});
    case N::Delete:
      if (sel) return replace(sel->first, sel->second, {});
      // Likewise at the end for Delete; with command it removes up to `word_right`, so "one two"
      // at 0 becomes " two".
      if (st.cursor >= value.size()) return {K::Handled, std::nullopt};
      return replace(st.cursor, command ? word_right(value, st.cursor) : next_boundary(value, st.cursor), {});
    case N::Space:
      // Space with command or Alt inserts nothing.
      if (command || m.alt) return {K::Handled, std::nullopt};
      return insert(" ");
    case N::None:
    case N::Other: break;
    default: return {K::Handled, std::nullopt};
  }
  // Ctrl with Alt and a typed text is AltGr as some systems report it: the text is typed.
  if (command && !(m.alt && !k.text.empty())) {
    const std::string& c = k.key.character;
    // Select-all sets the offsets directly; on an empty value the anchor is cleared, since anchor
    // and cursor would both be 0.
    if (c == "a") {
      st.anchor = 0;
      st.cursor = value.size();
      if (value.empty()) st.anchor.reset();
    } else if ((c == "c" || c == "x") && sel) {
      // Copy and cut need a selection. Both write the selected bytes, and cut then removes them
      // through `replace`.
      clipboard.write(std::string(value.substr(sel->first, sel->second - sel->first)));
      if (c == "x") return replace(sel->first, sel->second, {});
    } else if (c == "v") {
      auto text = clipboard.read();
      // An unreadable or empty clipboard changes nothing. Line breaks in pasted text become
      // spaces.
      if (text && !text->empty()) return insert(single_line(*text));
    }
    // Every other command press is swallowed, so it never types its character.
    return {K::Handled, std::nullopt};
  }
  // The backend gives a text only to a press that types it (AltGr included, Alt shortcuts not).
  if (k.text.empty()) return {K::Handled, std::nullopt};
  auto first = static_cast<unsigned char>(k.text[0]);
  // Only the first byte is checked: control bytes below 0x20 and DEL are dropped, while a text
  // whose first byte is 0x80 or above passes.
  if (first < 0x20 || first == 0x7F) return {K::Handled, std::nullopt};
  return insert(single_line(k.text));
}

// Uses the first line only. The first glyph whose midpoint lies right of x gives its cluster, so a
// point on a glyph's left half lands before it and a point on its right half lands after it. Past
// every midpoint the result is the line's end.
std::size_t text_input_hit(const TextLayout& layout, float x) {
  if (layout.lines.empty()) return 0;
  const auto& line = layout.lines.front();
  for (const auto& g : line.glyphs)
    if (x < g.x + g.advance / 2) return g.cluster;
  return line.end;
}

// The x of the first glyph whose cluster is at or after the offset. Past the last glyph it is that
// glyph's x plus its advance; with no lines or no glyphs it is 0.
float text_input_caret_x(const TextLayout& layout, std::size_t offset) {
  if (layout.lines.empty()) return 0;
  const auto& line = layout.lines.front();
  for (const auto& g : line.glyphs)
    if (g.cluster >= offset) return g.x;
  return line.glyphs.empty() ? 0.0f : line.glyphs.back().x + line.glyphs.back().advance;
}

// Selects the one-class run around the cursor, with the anchor at its start and the cursor at its
// end. An empty run, which happens on an empty value, leaves no selection.
void text_input_select_word(TextInputState& st, std::string_view value) {
  auto [start, end] = word_at(value, floor_boundary(value, st.cursor));
  st.anchor = start;
  st.cursor = end;
  if (start == end) st.anchor.reset();
}

// The caret must fit in `width - 1`. `stored` is first clamped to the scrollable range, then moved
// as little as needed to show the caret. Stored 0, caret 300, text width 300, width 100: room 99,
// range 0 to 201, and since 300 > 0 + 99 the scroll becomes 201.
float text_input_scroll(float stored, float caret_x, float text_width, float width) {
  float room = std::max(0.0f, width - 1);  // the cursor is 1 px wide
  float s = std::clamp(stored, 0.0f, std::max(0.0f, std::max(text_width, caret_x) - room));
  if (caret_x < s) s = caret_x;
  if (caret_x > s + room) s = caret_x - room;
  return std::max(0.0f, s);
}

// Draws the box, then inside a clip to `area` the selection, the text (or the placeholder when the
// value is empty) and the caret, in that order. Scroll, selection and caret apply only while
// focused and enabled; otherwise the text starts at the area's left edge.
void draw_text_input(Renderer& renderer, const TextInputStyle& style, const TextInputState& st, std::string_view value,
                     Rectangle bounds, Rectangle area, const TextLayout& value_layout,
                     const TextLayout* placeholder_layout, bool enabled) {
  renderer.fill_quad({bounds, style.border, {}, false}, style.background);
  // A text area of zero width or height gets only the box.
  if (area.width <= 0 || area.height <= 0) return;
  bool focused = st.focused && enabled;
  std::size_t cursor = floor_boundary(value, st.cursor);
  float caret = text_input_caret_x(value_layout, cursor);
  float scroll = focused ? text_input_scroll(st.scroll, caret, value_layout.size.width, area.width) : 0.0f;
  float lh = value_layout.line_height;
  // The line is shifted left by the scroll and centred vertically. Its right edge works out to
  // `area.x` plus the wider of text and area, so the text is never cut short before the clip.
  Rectangle line{area.x - scroll, area.y + (area.height - lh) / 2, std::max(value_layout.size.width, area.width) + scroll, lh};
  renderer.push_clip(area);
  auto sel = focused ? st.selection(value) : std::nullopt;
  if (sel) {
    float x0 = text_input_caret_x(value_layout, sel->first), x1 = text_input_caret_x(value_layout, sel->second);
    renderer.fill_quad({{line.x + x0, line.y, x1 - x0, lh}, {}, {}, false}, style.selection);
  }
  if (value.empty() && placeholder_layout)
    renderer.fill_text(*placeholder_layout, line, style.placeholder);
  else
    renderer.fill_text(value_layout, line, style.value);
  // The caret is a 1 px quad in the value colour, hidden while a selection is shown.
  if (focused && !sel) renderer.fill_quad({{line.x + caret, line.y, 1, lh}, {}, {}, false}, style.value);
  renderer.pop_clip();
}

}  // namespace vantor::ui
