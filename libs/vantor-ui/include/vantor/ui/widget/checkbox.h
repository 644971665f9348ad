/*
 * Draws a box and a single-line label side by side. The label's TextLayout is built in layout and
 * cached on the widget for draw to reuse. The widget never changes checked_ itself: update
 * publishes on_toggle_(!checked_), and the caller supplies the new value in the next checkbox. No
 * tree state is used, so the hovered look is recomputed from the cursor each time draw runs.
 */
#pragma once
// Checkbox: a box with a check mark and a label beside it. A left press on the box or the label
// publishes the toggle callback with the opposite state; without a callback the checkbox is
// disabled. Defaults: box 16 px, 8 px between box and label, the default text size.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using CheckboxStyleFn = std::function<CheckboxStyle(const Theme&, CheckboxStatus)>;

// Draws the box (with the mark when checked) at `box` and the label layout at `label`.
void draw_checkbox(Renderer& renderer, const CheckboxStyle& style, Rectangle box, bool checked,
                   const TextLayout& label_layout, Rectangle label, Color default_text);

template <class M>
class Checkbox final : public Widget<M> {
 public:
  Checkbox(std::string label, bool checked) : label_(std::move(label)), checked_(checked) {}

  Checkbox&& on_toggle(std::function<M(bool)> f) && { on_toggle_ = std::move(f); return std::move(*this); }
  Checkbox&& size(float px) && { box_ = px; return std::move(*this); }
  Checkbox&& spacing(float px) && { spacing_ = px; return std::move(*this); }
  Checkbox&& text_size(float px) && { text_size_ = px; return std::move(*this); }
  Checkbox&& font(Font f) && { font_ = std::move(f); return std::move(*this); }
  Checkbox&& width(Length w) && { width_ = w; return std::move(*this); }
  Checkbox&& style(CheckboxStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {width_, Length::shrink()}; }

  // The label is laid out on one line with unbounded width and no wrapping. The node asks for box
  // + spacing + label width, and for the larger of the box and label heights. Example: defaults 16
  // and 8 with a 60x18 label request 84x18.
  Node layout(Tree&, TextEngine& text, const Limits& limits) override {
    label_layout_ = text.layout({label_, font_ ? *font_ : text.default_font(),
                                 text_size_ ? *text_size_ : text.default_size(), DEFAULT_LINE_HEIGHT, INFINITE,
                                 Wrapping::None, false});
    Size label = label_layout_->size;
    Limits l = limits.width(width_);
    return Node::with_size(
        l.resolve(width_, Length::shrink(), {box_ + spacing_ + label.width, std::max(box_, label.height)}));
  }

  CheckboxStatus status(Rectangle bounds, std::optional<Point> cursor) const {
    if (!on_toggle_) return CheckboxStatus::Disabled;
    return cursor && bounds.contains(*cursor) ? CheckboxStatus::Hovered : CheckboxStatus::Active;
  }

  void draw(const Tree&, Renderer& renderer, const Theme& theme, const DrawStyle& ds, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle b = layout.bounds();
    // Nothing is drawn until layout has produced label_layout_.
    if (!b.intersects(viewport) || !label_layout_) return;
    CheckboxStatus st = status(b, cursor);
    CheckboxStyle s = style_ ? style_(theme, st) : default_checkbox_style(theme, st, checked_);
    // The box is vertically centred. Example: bounds 24 high and a 16 px box place the box 4 px
    // below the top.
    Rectangle box{b.x, b.y + (b.height - box_) / 2, box_, box_};
    // The label area starts after the box and spacing. Its width is clamped at zero when the
    // bounds are narrower than box plus spacing.
    Rectangle label{b.x + box_ + spacing_, b.y, std::max(0.0f, b.width - box_ - spacing_), b.height};
    draw_checkbox(renderer, s, box, checked_, *label_layout_, label, ds.text_color);
  }

  void update(Tree&, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&, Clipboard&,
              Shell<M>& shell, const Rectangle&) override {
    if (!on_toggle_ || shell.is_event_captured()) return;
    if (auto* p = mouse_event<mouse::ButtonPressed>(event);
        p && p->button == MouseButton::Left && cursor && layout.bounds().contains(*cursor)) {
      // The press is captured so widgets handled later do not react to it as well.
      shell.publish(on_toggle_(!checked_));
      shell.capture_event();
    } else if (mouse_event<mouse::CursorMoved>(event)) {
      // A redraw is requested on every pointer move, not only when hover changes.
      shell.request_redraw();  // the hovered look follows the pointer
    }
  }

  Interaction mouse_interaction(const Tree&, Layout layout, std::optional<Point> cursor,
                                const Rectangle&) const override {
    return on_toggle_ && cursor && layout.bounds().contains(*cursor) ? Interaction::Pointer : Interaction::None;
  }

 private:
  std::string label_;
  bool checked_;
  std::function<M(bool)> on_toggle_;
  float box_ = 16;
  float spacing_ = 8;
  // Left unset, the text engine's default size is used at layout time.
  std::optional<float> text_size_;
  // Left unset, the text engine's default font is used at layout time.
  std::optional<Font> font_;
  Length width_ = Length::shrink();
  CheckboxStyleFn style_;
  // This is null until the first layout. It is replaced on each layout call and only read by draw.
  std::shared_ptr<const TextLayout> label_layout_;
};

template <class M>
Checkbox<M> checkbox(std::string label, bool checked) {
  return Checkbox<M>(std::move(label), checked);
}

}  // namespace vantor::ui
