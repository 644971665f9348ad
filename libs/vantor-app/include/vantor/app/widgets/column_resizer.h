#pragma once
// Column resizer: the drag handle after each column of a table header. Dragging it sideways
// publishes the pointer's horizontal movement step by step (the deltas of one drag add up to
// the pointer's travel; the handle does not limit them), between a drag-start and a drag-end
// message. Its hit area is the drawn handle widened by 5 px on each side; it shows the
// horizontal-resize cursor while the pointer is over that area or while a drag runs.

#include <cstddef>
#include <functional>
#include <optional>

#include "vantor/app/theme.h"
#include "vantor/app/widgets/leaf.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/widget/container.h"

namespace vantor::app {

// How far the hit area reaches beyond each side of the drawn handle.
inline constexpr float COLUMN_RESIZER_GRIP = 5;

struct ColumnResizerState {
  bool dragging = false;
  ui::Point drag_position;    // pointer at the last published step (or at the drag start)
  ui::Point cursor_position;  // pointer of the last cursor-move event
  bool hovered = false;       // pointer inside the hit area
};

// What one event asks the widget to do.
struct ColumnResizerResponse {
  enum class Publish : std::uint8_t { Nothing, DragStart, Step, DragEnd };
  Publish publish = Publish::Nothing;
  float delta = 0;  // Step: horizontal movement since the last step
  bool capture = false;
  bool redraw = false;
};

// Whether `p` lies in the hit area of a handle drawn at `bounds`.
bool column_resizer_hit(ui::Rectangle bounds, ui::Point p);
// The drag logic for one event over a handle at `bounds`, the pointer at `cursor` (if known).
// A drag starts from the pointer position at the press.
ColumnResizerResponse column_resizer_update(ColumnResizerState& state, const ui::Event& event, ui::Rectangle bounds,
                                            std::optional<ui::Point> cursor);
// Draws the handle: one quad over `bounds` rounded to whole pixels, in `style`.
void draw_column_resizer(ui::Renderer& renderer, const ui::ContainerStyle& style, ui::Rectangle bounds);

template <class M>
class ColumnResizer final : public ui::Widget<M> {
 public:
  // A handle for `column`; `on_resize` builds the step message from the column and the delta.
  ColumnResizer(std::size_t column, M on_drag_start, M on_drag_end, std::function<M(std::size_t, float)> on_resize)
      : column_(column), on_drag_start_(std::move(on_drag_start)), on_drag_end_(std::move(on_drag_end)),
        on_resize_(std::move(on_resize)) {}

  ColumnResizer&& width(ui::Length w) && { width_ = w; return std::move(*this); }
  ColumnResizer&& height(ui::Length h) && { height_ = h; return std::move(*this); }
  ColumnResizer&& style(ui::ContainerStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }

  ui::Sizing size() const override { return {width_, height_}; }
  ui::Node layout(ui::Tree&, ui::TextEngine&, const ui::Limits& limits) override {
    return leaf_node(limits, width_, height_);
  }
  void draw(const ui::Tree&, ui::Renderer& renderer, const ui::Theme& theme, const ui::DrawStyle&, ui::Layout layout,
            std::optional<ui::Point>, const ui::Rectangle& viewport) const override {
    if (!layout.bounds().intersects(viewport)) return;
    draw_column_resizer(renderer, style_ ? style_(theme) : column_resizer_style(theme), layout.bounds());
  }
  ui::Tag tag() const override { return ui::Tag::of<ColumnResizerState>(); }
  ui::State state() const override { return ui::State::make(ColumnResizerState{}); }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout layout, std::optional<ui::Point> cursor,
              ui::TextEngine&, ui::Clipboard&, ui::Shell<M>& shell, const ui::Rectangle&) override {
    using P = ColumnResizerResponse::Publish;
    ColumnResizerResponse r =
        column_resizer_update(tree.state_as<ColumnResizerState>(), event, layout.bounds(), cursor);
    if (r.redraw) shell.request_redraw();
    switch (r.publish) {
      case P::Nothing: break;
      case P::DragStart: shell.publish(on_drag_start_); break;
      case P::Step: shell.publish(on_resize_(column_, r.delta)); break;
      case P::DragEnd: shell.publish(on_drag_end_); break;
    }
    if (r.capture) shell.capture_event();
  }
  ui::Interaction mouse_interaction(const ui::Tree& tree, ui::Layout, std::optional<ui::Point>,
                                    const ui::Rectangle&) const override {
    const auto& st = tree.state_as<ColumnResizerState>();
    return st.dragging || st.hovered ? ui::Interaction::ResizeHorizontally : ui::Interaction::None;
  }

  std::size_t column() const { return column_; }

 private:
  std::size_t column_;
  M on_drag_start_;
  M on_drag_end_;
  std::function<M(std::size_t, float)> on_resize_;
  ui::Length width_ = ui::Length::fixed(4);
  ui::Length height_ = ui::Length::fixed(26);
  ui::ContainerStyleFn style_;
};

}  // namespace vantor::app
