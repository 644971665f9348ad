#pragma once
// Text editor: a multi-line text over an editor::Content that the application owns.
//
// The widget never changes the text itself: it publishes every user action through its action
// callback, and the application performs the action on the Content (a read-only view drops the
// edit actions). Without an action callback the editor is disabled: it takes no focus and no
// input. A press inside focuses it and places the cursor (a second press within the double-click
// interval selects a word, a third the line); dragging selects; a press outside takes the focus
// away. While focused it takes the keys it knows (and captures them): arrows, Home, End, Page Up
// and Page Down (Shift selects, Ctrl moves by words or to the document's ends), Enter, Backspace,
// Delete, Tab and Shift+Tab (indent, unindent), typed text, Ctrl+A (select all), Ctrl+C / Ctrl+X
// (through the clipboard; a cut publishes a delete) and Ctrl+V (a paste); Escape gives the focus
// up. The wheel scrolls the editor's own view only while its text is taller than it is (so inside
// a scrollable of shrink height it lets the scrollable scroll). Only the lines that intersect the
// visible area are drawn. The caret does not blink.
//
// The widget keeps a pointer to the Content: the Content must outlive the view it was given to.

#include <cmath>
#include <functional>
#include <optional>

#include "vantor/ui/text_editor_content.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/widget/mouse_area.h"
#include "vantor/ui/widget/text_input.h"

namespace vantor::ui {

using TextEditorStyleFn = std::function<TextEditorStyle(const Theme&, TextEditorStatus)>;

struct TextEditorState final : Focusable {
  bool focused = false;
  bool dragging = false;
  bool hovered = false;  // the pointer was over the editor at the last event
  ClickCount clicks;
  Modifiers modifiers;
  bool is_focused() const override { return focused; }
  void focus() override { focused = true; }
  void unfocus() override {
    focused = false;
    dragging = false;
  }
};

// Draws the editor's background, selection, visible text and caret.
void draw_text_editor(Renderer& renderer, const editor::Content& content, const TextEditorStyle& style,
                      Rectangle bounds, Rectangle text_area, const Rectangle& viewport, bool show_caret);
// The action a key press asks for while the editor is focused (nothing for keys it leaves alone).
// Copy and cut are reported apart, since they go through the clipboard.
struct EditorKey {
  enum class Kind : std::uint8_t { Action, Copy, Cut, Paste, Unfocus };
  Kind kind = Kind::Action;
  editor::Action action;
};
std::optional<EditorKey> editor_key(const keyboard::KeyPressed& key);

template <class M>
class TextEditor final : public Widget<M> {
 public:
  explicit TextEditor(const editor::Content& content) : content_(&content) {}

  TextEditor&& on_action(std::function<M(editor::Action)> f) && { on_action_ = std::move(f); return std::move(*this); }
  TextEditor&& font(Font f) && { font_ = std::move(f); return std::move(*this); }
  TextEditor&& size(float px) && { size_ = px; return std::move(*this); }
  TextEditor&& line_height(float relative) && { line_height_ = relative; return std::move(*this); }
  TextEditor&& width(Length w) && { width_ = w; return std::move(*this); }
  TextEditor&& height(Length h) && { height_ = h; return std::move(*this); }
  TextEditor&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  TextEditor&& padding(float p) && { padding_ = Padding::all(p); return std::move(*this); }
  TextEditor&& wrapping(Wrapping w) && { wrapping_ = w; return std::move(*this); }
  TextEditor&& style(TextEditorStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }
  TextEditor&& id(WidgetId id) && { id_ = id; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  Node layout(Tree&, TextEngine& text, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    editor::LayoutParams params{font_ ? *font_ : text.default_font(), size_ ? *size_ : text.default_size(),
                                     line_height_, std::max(0.0f, l.max.width - padding_.horizontal()), wrapping_};
    if (std::isinf(l.max.width)) params.width = INFINITE;
    float visible = std::max(0.0f, l.max.height - padding_.vertical());
    Size content = content_->update_layout(text, params, visible);
    float lh = params.size * params.line_height;
    Size size = l.resolve(width_, height_,
                          {content.width + padding_.horizontal(), std::max(content.height, lh) + padding_.vertical()});
    content_->update_layout(text, params, std::max(0.0f, size.height - padding_.vertical()));
    return Node::with_size(size);
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport)) return;
    const auto& st = tree.state_as<TextEditorState>();
    TextEditorStatus s = text_field_status(on_action_ != nullptr, st.focused, bounds, cursor);
    TextEditorStyle style = style_ ? style_(theme, s) : default_text_input_style(theme, s);
    draw_text_editor(renderer, *content_, style, bounds, inside_padding(bounds, padding_), viewport,
                     st.focused && on_action_);
  }

  Tag tag() const override { return Tag::of<TextEditorState>(); }
  State state() const override { return State::make(TextEditorState{}); }

  // Offers the focus; never reads the Content (the view that gave it may be gone by then).
  void operate(Tree& tree, Layout layout, TextEngine&, Operation& op) override {
    auto& st = tree.state_as<TextEditorState>();
    op.focusable(id_ ? &*id_ : nullptr, layout.bounds(), st);
    if (!on_action_) st.unfocus();
  }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle&) override {
    auto& st = tree.state_as<TextEditorState>();
    if (auto* mods = keyboard_event<keyboard::ModifiersChanged>(event)) st.modifiers = mods->modifiers;
    if (!on_action_) {
      st.unfocus();
      return;
    }
    Rectangle bounds = layout.bounds();
    Rectangle area = inside_padding(bounds, padding_);
    bool over = cursor && bounds.contains(*cursor);
    if (over != st.hovered) {
      st.hovered = over;
      if (!st.focused) shell.request_redraw();  // the Hovered look follows the pointer
    }
    auto publish = [&](editor::Action a) {
      shell.publish(on_action_(std::move(a)));
      shell.capture_event();
      shell.request_redraw();
    };
    if (auto* p = mouse_event<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
      if (!over || shell.is_event_captured()) {
        if (st.focused) shell.request_redraw();
        st.unfocus();
        return;
      }
      st.focused = true;
      Point at{cursor->x - area.x, cursor->y - area.y};
      int clicks = st.clicks.press(shell.now(), *cursor, 3);
      st.dragging = clicks == 1;
      if (clicks == 1) publish(editor::Action::click(at));
      if (clicks == 2) publish(editor::Action::select_word());
      if (clicks == 3) publish(editor::Action::select_line());
      return;
    }
    if (shell.is_event_captured()) return;
    if (auto* m = mouse_event<mouse::CursorMoved>(event); m && st.dragging) {
      publish(editor::Action::drag({m->position.x - area.x, m->position.y - area.y}));
      return;
    }
    if (auto* r = mouse_event<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left) {
      st.dragging = false;
      return;
    }
    if (auto* w = mouse_event<mouse::WheelScrolled>(event); w && over) {
      float lh = content_->line_height_px();
      if (lh <= 0 || content_->content_height() <= area.height) return;
      float lines = w->lines ? -w->dy : -w->dy / lh;
      int n = static_cast<int>(lines > 0 ? std::ceil(lines) : std::floor(lines));
      if (n != 0) publish(editor::Action::scroll(n));
      return;
    }
    if (auto* k = keyboard_event<keyboard::KeyPressed>(event); k && st.focused) {
      auto key = editor_key(*k);
      if (!key) return;
      switch (key->kind) {
        case EditorKey::Kind::Action: publish(std::move(key->action)); break;
        case EditorKey::Kind::Copy:
        case EditorKey::Kind::Cut:
          if (auto sel = content_->selection()) {
            clipboard.write(*sel);
            if (key->kind == EditorKey::Kind::Cut)
              publish(editor::Action::perform_edit(editor::Edit::of(editor::Edit::Kind::Delete)));
          }
          shell.capture_event();
          break;
        case EditorKey::Kind::Paste:
          if (auto text = clipboard.read(); text && !text->empty())
            publish(editor::Action::perform_edit(editor::Edit::paste(std::move(*text))));
          shell.capture_event();
          break;
        case EditorKey::Kind::Unfocus:
          st.unfocus();
          shell.capture_event();
          shell.request_redraw();
          break;
      }
    }
  }

  Interaction mouse_interaction(const Tree&, Layout layout, std::optional<Point> cursor,
                                const Rectangle&) const override {
    return text_field_interaction(on_action_ != nullptr, layout.bounds(), cursor);
  }

 private:

  const editor::Content* content_;
  std::function<M(editor::Action)> on_action_;
  std::optional<Font> font_;
  std::optional<float> size_;
  float line_height_ = DEFAULT_LINE_HEIGHT;
  Length width_ = Length::fill();
  Length height_ = Length::shrink();
  Padding padding_ = Padding::all(5);
  Wrapping wrapping_ = Wrapping::Word;
  TextEditorStyleFn style_;
  std::optional<WidgetId> id_;
};

template <class M>
TextEditor<M> text_editor(const editor::Content& content) {
  return TextEditor<M>(content);
}

}  // namespace vantor::ui
