#pragma once
// Text input: one line of text that the view gives and the on-input callback changes.
//
// The input never keeps the text: every change is published as the whole new text through the
// on-input callback, and the next view gives the value back (or another one: the cursor then
// clamps to it). Without an on-input callback the input is disabled: it takes no focus and draws
// in the Disabled style. A press inside focuses it and places the cursor (a second press within
// the double-click interval selects a word, a third all of it); dragging selects; a press outside
// takes the focus away. The operations `focus` and `select_all` (task.h) reach it by its id;
// focusing moves the cursor to the end.
//
// While focused it captures every key press and release except Tab, Arrow Up and Arrow Down:
// typed text, Space, Backspace and Delete (with Ctrl a word), Arrow Left / Right (Shift selects,
// Ctrl moves by words), Home and End, Enter (publishes on-submit when set), Escape (gives the
// focus up), Ctrl+A (select all), Ctrl+C, Ctrl+X and Ctrl+V through the clipboard (line breaks in
// pasted text become spaces). A text wider than the input scrolls sideways so that the cursor
// stays visible. Default width Fill, padding 5 on every side.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vantor/ui/widget.h"
#include "vantor/ui/widget/mouse_area.h"

namespace vantor::ui {

using TextInputStyleFn = std::function<TextInputStyle(const Theme&, TextInputStatus)>;

struct TextInputState final : Focusable, TextInputOperable {
  bool focused = false;
  std::size_t cursor = 0;              // byte offset in the value, clamped when used
  std::optional<std::size_t> anchor;   // the other end of the selection
  bool dragging = false;
  bool hovered = false;                // the pointer was over the input at the last event
  ClickCount clicks;
  Modifiers modifiers;
  float scroll = 0;                    // how far the text is moved left
  // The text of the last edit, until the next view shows the application's answer to it: keys
  // that arrive together (faster than the views) each build on the edit before them.
  std::optional<std::string> edited;

  bool is_focused() const override { return focused; }
  void focus() override;
  void unfocus() override;
  void select_all() override;
  // The selection's ends within `value`, in order, when it is not empty.
  std::optional<std::pair<std::size_t, std::size_t>> selection(std::string_view value) const;
};

// The status of a text input or editor: Disabled without a callback, Focused, Hovered under the
// pointer, else Active.
TextInputStatus text_field_status(bool enabled, bool focused, Rectangle bounds, std::optional<Point> cursor);
// The cursor shape over a text input or editor: Text, or NotAllowed while disabled.
Interaction text_field_interaction(bool enabled, Rectangle bounds, std::optional<Point> cursor);
// The part of `b` inside `padding`.
Rectangle inside_padding(Rectangle b, const Padding& padding);

// What a key press does to a focused input.
struct TextInputKey {
  enum class Kind : std::uint8_t { Ignored, Handled, Submit, Unfocus };
  Kind kind = Kind::Ignored;
  std::optional<std::string> value;  // the new text, when it changed
};
// Applies a key press to the state and `value` (copying and pasting through `clipboard`).
TextInputKey text_input_key(TextInputState& st, std::string_view value, const keyboard::KeyPressed& key,
                            Clipboard& clipboard);
// The byte offset nearest to `x` on a laid-out one-line text.
std::size_t text_input_hit(const TextLayout& layout, float x);
// The pen position before byte `offset`.
float text_input_caret_x(const TextLayout& layout, std::size_t offset);
// Selects the word around the cursor.
void text_input_select_word(TextInputState& st, std::string_view value);
// The sideways scroll that keeps the cursor at `caret_x` visible in an area `width` wide.
float text_input_scroll(float stored, float caret_x, float text_width, float width);
// Draws the box, the text (or placeholder), the selection and the cursor.
void draw_text_input(Renderer& renderer, const TextInputStyle& style, const TextInputState& st, std::string_view value,
                     Rectangle bounds, Rectangle area, const TextLayout& value_layout,
                     const TextLayout* placeholder_layout, bool enabled);

template <class M>
class TextInput final : public Widget<M> {
 public:
  TextInput(std::string placeholder, std::string value)
      : placeholder_(std::move(placeholder)), value_(std::move(value)) {}

  TextInput&& on_input(std::function<M(std::string)> f) && { on_input_ = std::move(f); return std::move(*this); }
  TextInput&& on_submit(M m) && { on_submit_ = std::move(m); return std::move(*this); }
  TextInput&& on_submit_maybe(std::optional<M> m) && { on_submit_ = std::move(m); return std::move(*this); }
  TextInput&& id(WidgetId id) && { id_ = id; return std::move(*this); }
  TextInput&& width(Length w) && { width_ = w; return std::move(*this); }
  TextInput&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  TextInput&& padding(float p) && { padding_ = Padding::all(p); return std::move(*this); }
  TextInput&& size(float px) && { size_ = px; return std::move(*this); }
  TextInput&& font(Font f) && { font_ = std::move(f); return std::move(*this); }
  TextInput&& style(TextInputStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {width_, Length::shrink()}; }

  Node layout(Tree&, TextEngine& text, const Limits& limits) override {
    TextRequest req{value_, font_ ? *font_ : text.default_font(), size_ ? *size_ : text.default_size(),
                    DEFAULT_LINE_HEIGHT, INFINITE, Wrapping::None, false};
    value_layout_ = text.layout(req);
    req.content = placeholder_;
    placeholder_layout_ = placeholder_.empty() ? nullptr : text.layout(req);
    Limits l = limits.width(width_);
    float lh = req.size * DEFAULT_LINE_HEIGHT;
    return Node::with_size(l.resolve(width_, Length::shrink(),
                                     {value_layout_->size.width + padding_.horizontal(), lh + padding_.vertical()}));
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle bounds = layout.bounds();
    if (!bounds.intersects(viewport) || !value_layout_) return;
    const auto& st = tree.state_as<TextInputState>();
    TextInputStatus s = text_field_status(on_input_ != nullptr, st.focused, bounds, cursor);
    TextInputStyle style = style_ ? style_(theme, s) : default_text_input_style(theme, s);
    draw_text_input(renderer, style, st, value_, bounds, inside_padding(bounds, padding_), *value_layout_,
                    placeholder_layout_.get(),
                    on_input_ != nullptr);
  }

  Tag tag() const override { return Tag::of<TextInputState>(); }
  State state() const override { return State::make(TextInputState{}); }
  // A new view: its value holds the application's answer to any edit made before it.
  void diff(Tree& tree) const override {
    tree.children.clear();
    tree.state_as<TextInputState>().edited.reset();
  }

  void operate(Tree& tree, Layout layout, TextEngine&, Operation& op) override {
    auto& st = tree.state_as<TextInputState>();
    const WidgetId* id = id_ ? &*id_ : nullptr;
    op.focusable(id, layout.bounds(), st);
    op.text_input(id, layout.bounds(), st);
    if (!on_input_) st.unfocus();
  }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&,
              Clipboard& clipboard, Shell<M>& shell, const Rectangle&) override {
    auto& st = tree.state_as<TextInputState>();
    if (auto* mods = keyboard_event<keyboard::ModifiersChanged>(event)) st.modifiers = mods->modifiers;
    if (!on_input_ || !value_layout_) {
      st.unfocus();
      return;
    }
    Rectangle bounds = layout.bounds();
    Rectangle a = inside_padding(bounds, padding_);
    bool over = cursor && bounds.contains(*cursor);
    if (over != st.hovered) {
      st.hovered = over;
      if (!st.focused) shell.request_redraw();  // the Hovered look follows the pointer
    }
    auto offset_at = [&](Point p) { return text_input_hit(*value_layout_, p.x - a.x + st.scroll); };
    auto keep_cursor_visible = [&] {
      st.scroll = text_input_scroll(st.scroll, text_input_caret_x(*value_layout_, st.cursor),
                                    value_layout_->size.width, a.width);
    };
    keep_cursor_visible();
    if (auto* p = mouse_event<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
      if (!over || shell.is_event_captured()) {
        if (st.focused) shell.request_redraw();
        st.unfocus();
        return;
      }
      st.focused = true;
      switch (st.clicks.press(shell.now(), *cursor, 3)) {
        case 1:
          st.cursor = offset_at(*cursor);
          st.anchor.reset();
          st.dragging = true;
          break;
        case 2: text_input_select_word(st, value_); break;
        default: st.select_all(); break;
      }
      keep_cursor_visible();
      shell.capture_event();
      shell.request_redraw();
      return;
    }
    if (auto* m = mouse_event<mouse::CursorMoved>(event); m && st.dragging) {
      if (!st.anchor) st.anchor = st.cursor;
      st.cursor = offset_at(m->position);
      if (*st.anchor == st.cursor) st.anchor.reset();
      keep_cursor_visible();
      shell.capture_event();
      shell.request_redraw();
      return;
    }
    if (auto* r = mouse_event<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left) {
      st.dragging = false;
      return;
    }
    if (!st.focused || shell.is_event_captured()) return;
    if (auto* k = keyboard_event<keyboard::KeyPressed>(event)) {
      std::string current = st.edited ? *st.edited : value_;
      TextInputKey result = text_input_key(st, current, *k, clipboard);
      if (result.kind == TextInputKey::Kind::Ignored) return;
      if (result.value) {
        st.edited = *result.value;
        shell.publish(on_input_(std::move(*result.value)));
      }
      if (result.kind == TextInputKey::Kind::Submit && on_submit_) shell.publish(*on_submit_);
      if (!result.value) keep_cursor_visible();
      shell.capture_event();
      shell.request_redraw();
    } else if (auto* released = keyboard_event<keyboard::KeyReleased>(event)) {
      using N = keyboard::Named;
      N n = released->key.named;
      if (n != N::Tab && n != N::ArrowUp && n != N::ArrowDown) shell.capture_event();
    }
  }

  Interaction mouse_interaction(const Tree&, Layout layout, std::optional<Point> cursor,
                                const Rectangle&) const override {
    return text_field_interaction(on_input_ != nullptr, layout.bounds(), cursor);
  }

 private:

  std::string placeholder_;
  std::string value_;
  std::function<M(std::string)> on_input_;
  std::optional<M> on_submit_;
  std::optional<WidgetId> id_;
  Length width_ = Length::fill();
  Padding padding_ = Padding::all(5);
  std::optional<float> size_;
  std::optional<Font> font_;
  TextInputStyleFn style_;
  std::shared_ptr<const TextLayout> value_layout_;
  std::shared_ptr<const TextLayout> placeholder_layout_;
};

template <class M>
TextInput<M> text_input(std::string placeholder, std::string value) {
  return TextInput<M>(std::move(placeholder), std::move(value));
}

}  // namespace vantor::ui
