// The text editor widget's drawing and key mapping, which do not depend on the message type.

#include <algorithm>

#include "vantor/ui/widget/text_editor.h"

namespace vantor::ui {

// Fills the whole bounds with the background and border first, then works out which vertical band
// of `area` lies inside `viewport`, in coordinates relative to the top of `area`. Selection, text
// and caret are drawn only within that band and under a clip.
void draw_text_editor(Renderer& renderer, const editor::Content& content, const TextEditorStyle& style,
                      Rectangle bounds, Rectangle area, const Rectangle& viewport, bool show_caret) {
  renderer.fill_quad({bounds, style.border, {}, false}, style.background);
  // Example: viewport y 0 and height 100, area y 40 and height 300 give top 0 and bottom 60. So
  // only the first 60 units of the area are asked for.
  float top = std::max(viewport.y, area.y) - area.y;
  float bottom = std::min(viewport.y + viewport.height, area.y + area.height) - area.y;
  // Returning before push_clip keeps the clip stack balanced. When the area is outside the
  // viewport or has no width, only the background is drawn.
  if (bottom <= top || area.width <= 0) return;
  // The clip is the area grown by one unit and kept inside the bounds.
  renderer.push_clip(area.expanded(1).intersection(bounds));
  for (const Rectangle& r : content.selection_rectangles(top, bottom - top))
    renderer.fill_quad({r.translated({area.x, area.y}), {}, {}, false}, style.selection);
  for (const editor::VisualLine& v : content.visible_lines(top, bottom - top)) {
    auto shaped = content.shaped(v.line);
    if (!shaped) continue;
    // The y of each visible line already has the content's scroll subtracted, so it is only offset
    // by the area's top.
    renderer.fill_text(*shaped, {area.x, area.y + v.y, area.width, shaped->size.height}, style.value);
  }
  // The caret is a one-unit-wide bar one line tall, drawn only when nothing is selected. It is
  // skipped when it lies wholly outside the visible band.
  if (show_caret && !content.selection_range()) {
    Point p = content.caret_point(content.cursor());
    float lh = content.line_height_px();
    if (p.y + lh > top && p.y < bottom) renderer.fill_quad({{area.x + p.x, area.y + p.y, 1, lh}, {}, {}, false}, style.value);
  }
  renderer.pop_clip();
}

// Turns a key press into an editor key, or nullopt when the widget does not handle the key. Named
// keys are matched first, then Ctrl or logo shortcuts, then typed text.
std::optional<EditorKey> editor_key(const keyboard::KeyPressed& k) {
  using N = keyboard::Named;
  using editor::Action;
  using editor::Edit;
  using editor::Motion;
  const Modifiers& m = k.modifiers;
  // Ctrl and the logo key are treated alike, so either one drives word and document motions and
  // the clipboard shortcuts.
  bool command = m.control || m.logo;
  auto action = [](Action a) { return EditorKey{EditorKey::Kind::Action, std::move(a)}; };
  // Picks the command variant of a motion, then Shift turns the move into a selection. For
  // example, Shift+Ctrl+Left becomes select(WordLeft).
  auto motion = [&](Motion plain, Motion with_command) {
    Motion mm = command ? with_command : plain;
    return action(m.shift ? Action::select(mm) : Action::move(mm));
  };
  auto edit = [&](Edit::Kind kind) { return action(Action::perform_edit(Edit::of(kind))); };
  switch (k.key.named) {
    case N::ArrowLeft: return motion(Motion::Left, Motion::WordLeft);
    case N::ArrowRight: return motion(Motion::Right, Motion::WordRight);
    case N::ArrowUp: return motion(Motion::Up, Motion::Up);
    case N::ArrowDown: return motion(Motion::Down, Motion::Down);
    case N::Home: return motion(Motion::Home, Motion::DocumentStart);
    case N::End: return motion(Motion::End, Motion::DocumentEnd);
    case N::PageUp: return motion(Motion::PageUp, Motion::PageUp);
    case N::PageDown: return motion(Motion::PageDown, Motion::PageDown);
    case N::Enter: return edit(Edit::Kind::Enter);
    case N::Backspace: return edit(Edit::Kind::Backspace);
    case N::Delete: return edit(Edit::Kind::Delete);
    case N::Tab: return edit(m.shift ? Edit::Kind::Unindent : Edit::Kind::Indent);
    case N::Escape: return EditorKey{EditorKey::Kind::Unfocus, {}};
    // Space with Ctrl, logo or Alt is left unhandled so shortcuts built on Space can reach other
    // handlers.
    case N::Space:
      if (command || m.alt) return std::nullopt;
      return action(Action::perform_edit(Edit::insert(" ")));
    // Keys with no name, or an unlisted name, go on to the character checks below. Every other
    // named key is unhandled.
    case N::None:
    case N::Other: break;
    default: return std::nullopt;
  }
  // Ctrl with Alt and a typed text is AltGr as some systems report it: the text is typed.
  if (command && !(m.alt && !k.text.empty())) {
    // Shortcuts match the key's character, not the typed text, so the text produced by a layout
    // does not change which shortcut fires.
    const std::string& c = k.key.character;
    if (c == "a") return action(Action::select_all());
    if (c == "c") return EditorKey{EditorKey::Kind::Copy, {}};
    if (c == "x") return EditorKey{EditorKey::Kind::Cut, {}};
    if (c == "v") return EditorKey{EditorKey::Kind::Paste, {}};
    return std::nullopt;
  }
  // The backend gives a text only to a press that types it (AltGr included, Alt shortcuts not).
  if (k.text.empty()) return std::nullopt;
  auto first = static_cast<unsigned char>(k.text[0]);
  // Control bytes and DEL are rejected; for example a text starting with byte 0x09 yields nullopt.
  // Bytes of 0x80 and above, as in UTF-8 sequences, are inserted.
  if (first < 0x20 || first == 0x7F) return std::nullopt;
  return action(Action::perform_edit(Edit::insert(k.text)));
}

}  // namespace vantor::ui
