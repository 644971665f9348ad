#pragma once
// Pick list: a field showing the selected option (or a placeholder) that opens a menu of options.
//
// A left press on the field opens the menu, drawn above the whole window right under the field
// (above it when there is no room below; moved inside the window when it fits neither way). The
// menu takes every event first while open: a press on an option publishes the on-select callback
// with that option and closes it; a press anywhere else (the field included) and Escape close it
// without a choice; both presses are captured, so nothing under them is pressed. The option under
// the pointer is highlighted, or the selected one while the pointer is elsewhere. Without options
// the field does not open. Default width Shrink (the widest option), padding (5, 10).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantor/ui/widget.h"

namespace vantor::ui {

using PickListStyleFn = std::function<PickListStyle(const Theme&, PickListStatus)>;
using MenuStyleFn = std::function<MenuStyle(const Theme&)>;

struct PickListState {
  bool open = false;
  std::optional<std::size_t> hovered;  // the menu option under the pointer
};

// The menu's place for a field at `field` (window coordinates) in a window of `window` size.
Rectangle pick_list_menu_bounds(Rectangle field, Size window, std::size_t options, float item_height);
// Draws the field: box, selected text or placeholder, and the handle (a small triangle).
void draw_pick_list(Renderer& renderer, const PickListStyle& style, Rectangle bounds, const Padding& padding,
                    const TextLayout* selected, const TextLayout* placeholder, float text_size);
// Draws the open menu with `highlighted` shown selected.
void draw_pick_list_menu(Renderer& renderer, const MenuStyle& style, Rectangle menu, const Padding& padding,
                         const std::vector<std::shared_ptr<const TextLayout>>& items, float item_height,
                         std::optional<std::size_t> highlighted);

template <class M>
class PickListMenu final : public Overlay<M> {
 public:
  PickListMenu(PickListState& state, Rectangle field, std::vector<std::string> options,
               std::vector<std::shared_ptr<const TextLayout>> items, std::optional<std::size_t> selected,
               std::function<M(std::string)> on_select, Padding padding, float item_height, MenuStyleFn style)
      : state_(&state), field_(field), options_(std::move(options)), items_(std::move(items)), selected_(selected),
        on_select_(std::move(on_select)), padding_(padding), item_height_(item_height), style_(std::move(style)) {}

  Node layout(TextEngine&, Size bounds) override {
    Rectangle r = pick_list_menu_bounds(field_, bounds, options_.size(), item_height_);
    Node n = Node::with_size(r.size());
    n.move_to(r.position());
    return n;
  }

  void draw(Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor) const override {
    std::optional<std::size_t> highlighted = item_at(layout, cursor);
    if (!highlighted) highlighted = selected_;
    draw_pick_list_menu(renderer, style_ ? style_(theme) : default_menu_style(theme), layout.bounds(), padding_, items_,
                        item_height_, highlighted);
  }

  void update(const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&, Clipboard&,
              Shell<M>& shell) override {
    if (mouse_event<mouse::CursorMoved>(event)) {
      auto over = item_at(layout, cursor);
      if (over != state_->hovered) shell.request_redraw();
      state_->hovered = over;
    } else if (auto* p = mouse_event<mouse::ButtonPressed>(event)) {
      if (auto i = item_at(layout, cursor); i && p->button == MouseButton::Left) shell.publish(on_select_(options_[*i]));
      if (p->button == MouseButton::Left || !(cursor && layout.bounds().contains(*cursor))) close(shell);
      shell.capture_event();
    } else if (auto* k = keyboard_event<keyboard::KeyPressed>(event); k && k->key.named == keyboard::Named::Escape) {
      close(shell);
      shell.capture_event();
    } else if (mouse_event<mouse::WheelScrolled>(event) && cursor && layout.bounds().contains(*cursor)) {
      shell.capture_event();
    }
  }

  Interaction mouse_interaction(Layout layout, std::optional<Point> cursor) const override {
    return item_at(layout, cursor) ? Interaction::Pointer : Interaction::None;
  }

 private:
  std::optional<std::size_t> item_at(Layout layout, std::optional<Point> cursor) const {
    Rectangle b = layout.bounds();
    if (!cursor || !b.contains(*cursor) || item_height_ <= 0) return std::nullopt;
    auto i = static_cast<std::size_t>((cursor->y - b.y) / item_height_);
    return i < options_.size() ? std::optional<std::size_t>(i) : std::nullopt;
  }
  void close(Shell<M>& shell) {
    state_->open = false;
    state_->hovered.reset();
    shell.request_redraw();
  }

  PickListState* state_;
  Rectangle field_;
  std::vector<std::string> options_;
  std::vector<std::shared_ptr<const TextLayout>> items_;
  std::optional<std::size_t> selected_;
  std::function<M(std::string)> on_select_;
  Padding padding_;
  float item_height_;
  MenuStyleFn style_;
};

template <class M>
class PickList final : public Widget<M> {
 public:
  PickList(std::vector<std::string> options, std::optional<std::string> selected, std::function<M(std::string)> on_select)
      : options_(std::move(options)), selected_(std::move(selected)), on_select_(std::move(on_select)) {}

  PickList&& placeholder(std::string p) && { placeholder_ = std::move(p); return std::move(*this); }
  PickList&& width(Length w) && { width_ = w; return std::move(*this); }
  PickList&& padding(Padding p) && { padding_ = p; return std::move(*this); }
  PickList&& text_size(float px) && { text_size_ = px; return std::move(*this); }
  PickList&& font(Font f) && { font_ = std::move(f); return std::move(*this); }
  PickList&& style(PickListStyleFn fn) && { style_ = std::move(fn); return std::move(*this); }
  PickList&& menu_style(MenuStyleFn fn) && { menu_style_ = std::move(fn); return std::move(*this); }

  Sizing size() const override { return {width_, Length::shrink()}; }

  Node layout(Tree&, TextEngine& text, const Limits& limits) override {
    size_px_ = text_size_ ? *text_size_ : text.default_size();
    TextRequest req{{}, font_ ? *font_ : text.default_font(), size_px_, DEFAULT_LINE_HEIGHT, INFINITE, Wrapping::None, false};
    items_.clear();
    float widest = 0;
    for (const auto& o : options_) {
      req.content = o;
      items_.push_back(text.layout(req));
      widest = std::max(widest, items_.back()->size.width);
    }
    req.content = selected_ ? std::string_view(*selected_) : std::string_view();
    selected_layout_ = selected_ ? text.layout(req) : nullptr;
    req.content = placeholder_ ? std::string_view(*placeholder_) : std::string_view();
    placeholder_layout_ = placeholder_ ? text.layout(req) : nullptr;
    if (placeholder_layout_) widest = std::max(widest, placeholder_layout_->size.width);
    float lh = size_px_ * DEFAULT_LINE_HEIGHT;
    Limits l = limits.width(width_);
    // Room for the handle: one text size beside the widest label.
    return Node::with_size(l.resolve(width_, Length::shrink(),
                                     {widest + size_px_ + padding_.horizontal(), lh + padding_.vertical()}));
  }

  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const DrawStyle&, Layout layout,
            std::optional<Point> cursor, const Rectangle& viewport) const override {
    Rectangle b = layout.bounds();
    if (!b.intersects(viewport)) return;
    PickListStatus st = tree.state_as<PickListState>().open ? PickListStatus::Opened
                        : cursor && b.contains(*cursor)       ? PickListStatus::Hovered
                                                              : PickListStatus::Active;
    draw_pick_list(renderer, style_ ? style_(theme, st) : default_pick_list_style(theme, st), b, padding_,
                   selected_layout_.get(), placeholder_layout_.get(), size_px_);
  }

  Tag tag() const override { return Tag::of<PickListState>(); }
  State state() const override { return State::make(PickListState{}); }

  void update(Tree& tree, const Event& event, Layout layout, std::optional<Point> cursor, TextEngine&, Clipboard&,
              Shell<M>& shell, const Rectangle&) override {
    auto& st = tree.state_as<PickListState>();
    if (shell.is_event_captured()) return;
    if (auto* p = mouse_event<mouse::ButtonPressed>(event);
        p && p->button == MouseButton::Left && cursor && layout.bounds().contains(*cursor)) {
      st.open = !st.open && !options_.empty();
      st.hovered.reset();
      shell.capture_event();
      shell.request_redraw();
    } else if (mouse_event<mouse::CursorMoved>(event)) {
      shell.request_redraw();  // the hovered look follows the pointer
    }
  }

  Interaction mouse_interaction(const Tree&, Layout layout, std::optional<Point> cursor,
                                const Rectangle&) const override {
    return cursor && layout.bounds().contains(*cursor) ? Interaction::Pointer : Interaction::None;
  }

  std::unique_ptr<Overlay<M>> overlay(Tree& tree, Layout layout, TextEngine&, Vector translation) override {
    auto& st = tree.state_as<PickListState>();
    if (!st.open) return nullptr;
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; selected_ && i < options_.size(); ++i)
      if (options_[i] == *selected_) selected = i;
    return std::make_unique<PickListMenu<M>>(st, layout.bounds().translated(translation), options_, items_, selected,
                                             on_select_, padding_, size_px_ * DEFAULT_LINE_HEIGHT + padding_.vertical(),
                                             menu_style_);
  }

 private:
  std::vector<std::string> options_;
  std::optional<std::string> selected_;
  std::function<M(std::string)> on_select_;
  std::optional<std::string> placeholder_;
  Length width_ = Length::shrink();
  Padding padding_{5, 10, 5, 10};
  std::optional<float> text_size_;
  std::optional<Font> font_;
  PickListStyleFn style_;
  MenuStyleFn menu_style_;
  float size_px_ = 16;
  std::vector<std::shared_ptr<const TextLayout>> items_;
  std::shared_ptr<const TextLayout> selected_layout_;
  std::shared_ptr<const TextLayout> placeholder_layout_;
};

template <class M>
PickList<M> pick_list(std::vector<std::string> options, std::optional<std::string> selected,
                      std::function<M(std::string)> on_select) {
  return PickList<M>(std::move(options), std::move(selected), std::move(on_select));
}

}  // namespace vantor::ui
