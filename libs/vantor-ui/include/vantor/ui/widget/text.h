/*
 * Shows a string laid out by the TextEngine. Layout builds a TextRequest from the options that
 * were set, using the engine's default font and size for any that were not. It keeps the resulting
 * TextLayout and sizes the node from it. Draw later paints that same layout, so layout must run
 * first, or draw paints nothing.
 */
#pragma once
// Text: one string in one font, colour and size, with optional wrapping or ellipsis.

#include <memory>
#include <optional>
#include <string>

#include "vantor/ui/widget.h"

namespace vantor::ui {

template <class M>
class Text final : public Widget<M> {
 public:
  explicit Text(std::string content) : content_(std::move(content)) {}

  Text&& size(float px) && { size_ = px; return std::move(*this); }
  // Line height relative to the size (1.3 by default).
  Text&& line_height(float relative) && { line_height_ = relative; return std::move(*this); }
  Text&& font(Font f) && { font_ = std::move(f); return std::move(*this); }
  Text&& color(Color c) && { color_ = c; return std::move(*this); }
  Text&& width(Length w) && { width_ = w; return std::move(*this); }
  Text&& height(Length h) && { height_ = h; return std::move(*this); }
  Text&& align_x(Alignment a) && { align_x_ = a; return std::move(*this); }
  Text&& align_y(Alignment a) && { align_y_ = a; return std::move(*this); }
  Text&& center() && { align_x_ = align_y_ = Alignment::Center; return std::move(*this); }
  Text&& wrapping(Wrapping w) && { wrapping_ = w; return std::move(*this); }
  // No wrapping; a line too long for the widget ends in "…".
  Text&& ellipsis() && { wrapping_ = Wrapping::None; ellipsis_ = true; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }

  Node layout(Tree&, TextEngine& text, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    // The wrapping width is the maximum width of the limits, so a narrower parent makes the text
    // wrap, or end in an ellipsis when that is set.
    TextRequest req{content_, font_ ? *font_ : text.default_font(), size_ ? *size_ : text.default_size(),
                    line_height_, l.max.width, wrapping_, ellipsis_};
    layout_ = text.layout(req);
    return Node::with_size(l.resolve(width_, height_, layout_->size));
  }

  void draw(const Tree&, Renderer& renderer, const Theme&, const DrawStyle& style, Layout layout,
            std::optional<Point>, const Rectangle& viewport) const override {
    if (!layout_ || !layout.bounds().intersects(viewport)) return;
    // Text with no colour of its own takes the inherited style's text colour.
    renderer.fill_text(*layout_, layout.bounds(), color_ ? *color_ : style.text_color, align_x_, align_y_);
  }

  const std::string& content() const { return content_; }

 private:
  std::string content_;
  // Empty means the engine's default size, read at each layout.
  std::optional<float> size_;
  float line_height_ = DEFAULT_LINE_HEIGHT;
  std::optional<Font> font_;
  std::optional<Color> color_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  Wrapping wrapping_ = Wrapping::Word;
  bool ellipsis_ = false;
  // Set by layout and read by draw; it stays empty until the first layout.
  std::shared_ptr<const TextLayout> layout_;
};

template <class M>
Text<M> text(std::string content) {
  return Text<M>(std::move(content));
}

}  // namespace vantor::ui
