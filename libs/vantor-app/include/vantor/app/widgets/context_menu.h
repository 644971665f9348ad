#pragma once
// Context menu: wraps one content element and gives it a right-click menu. A right press inside
// the content arms the widget; the right release that follows, still inside, shows the native
// popup menu of its items at the pointer, waits until the user picks an entry or dismisses the
// menu (the popup is modal: no other message is handled meanwhile) and publishes the picked
// entry's message. Everything else (size, layout, drawing, operations, cursor, overlays) is the
// content's, and every event reaches the content after the arming rule, captured or not.
//
// The menu is the platform's popup (menu.h): its entries carrying a message are numbered 1, 2,
// 3, ... depth-first; separators, submenu captions and disabled entries take no number. Without
// a window handle the platform can show a menu for (the headless backend), nothing is shown.

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vantor/app/theme.h"
#include "vantor/platform/menu.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

template <class M>
using MenuItem = platform::MenuItem<M>;

// The widget's tree state: a right press inside was seen and no release has happened since.
struct ContextMenuState {
  bool armed = false;
};

// What one event asks the widget to do.
struct ContextMenuResponse {
  bool show_menu = false;
  bool capture = false;
};

// The arming rule for one event over content at `bounds`, the pointer at `cursor` (if known),
// `captured` telling whether an earlier widget captured the event:
// - a press of another button disarms; a right press inside, not captured, arms and captures;
//   a right press elsewhere changes nothing;
// - a right release inside, not captured, while armed shows the menu and captures; then any
//   release disarms.
ContextMenuResponse context_menu_update(ContextMenuState& state, const ui::Event& event, ui::Rectangle bounds,
                                        std::optional<ui::Point> cursor, bool captured);

template <class M>
class ContextMenu final : public ui::Widget<M> {
 public:
  // Shows `items` for the window behind the handle and answers the picked entry's message.
  using Shower = std::function<std::optional<M>(std::span<const MenuItem<M>>, const ui::NativeHandle&)>;

  // The platform's popup menu, drawn (where the toolkit draws it) in the pick-list menu's look.
  static std::optional<M> native_menu(std::span<const MenuItem<M>> items, const ui::NativeHandle& owner) {
    return platform::show_native_menu<M>(items, owner, pick_list_menu_style(VANTOR_THEME));
  }

  ContextMenu(ui::Element<M> content, std::vector<MenuItem<M>> items, Shower shower = &ContextMenu::native_menu)
      : content_(std::move(content)), items_(std::move(items)), shower_(std::move(shower)) {}

  const std::vector<MenuItem<M>>& items() const { return items_; }

  ui::Sizing size() const override { return content_.widget().size(); }
  ui::Sizing size_hint() const override { return content_.widget().size_hint(); }
  ui::Node layout(ui::Tree& tree, ui::TextEngine& text, const ui::Limits& limits) override {
    return content_.widget().layout(tree.children[0], text, limits);
  }
  void draw(const ui::Tree& tree, ui::Renderer& renderer, const ui::Theme& theme, const ui::DrawStyle& style,
            ui::Layout layout, std::optional<ui::Point> cursor, const ui::Rectangle& viewport) const override {
    content_.widget().draw(tree.children[0], renderer, theme, style, layout, cursor, viewport);
  }
  ui::Tag tag() const override { return ui::Tag::of<ContextMenuState>(); }
  ui::State state() const override { return ui::State::make(ContextMenuState{}); }
  std::vector<ui::Tree> children() const override { return ui::child_trees<M>({&content_, 1}); }
  void diff(ui::Tree& tree) const override { ui::diff_child_trees<M>(tree, {&content_, 1}); }
  void operate(ui::Tree& tree, ui::Layout layout, ui::TextEngine& text, ui::Operation& op) override {
    content_.widget().operate(tree.children[0], layout, text, op);
  }
  void update(ui::Tree& tree, const ui::Event& event, ui::Layout layout, std::optional<ui::Point> cursor,
              ui::TextEngine& text, ui::Clipboard& clipboard, ui::Shell<M>& shell,
              const ui::Rectangle& viewport) override {
    ContextMenuResponse r = context_menu_update(tree.state_as<ContextMenuState>(), event, layout.bounds(), cursor,
                                                shell.is_event_captured());
    if (r.show_menu && shower_) {
      if (std::optional<M> picked = shower_(items_, shell.native_handle())) shell.publish(std::move(*picked));
    }
    if (r.capture) shell.capture_event();
    content_.widget().update(tree.children[0], event, layout, cursor, text, clipboard, shell, viewport);
  }
  ui::Interaction mouse_interaction(const ui::Tree& tree, ui::Layout layout, std::optional<ui::Point> cursor,
                                    const ui::Rectangle& viewport) const override {
    return content_.widget().mouse_interaction(tree.children[0], layout, cursor, viewport);
  }
  std::unique_ptr<ui::Overlay<M>> overlay(ui::Tree& tree, ui::Layout layout, ui::TextEngine& text,
                                          ui::Vector translation) override {
    return content_.widget().overlay(tree.children[0], layout, text, translation);
  }

 private:
  ui::Element<M> content_;
  std::vector<MenuItem<M>> items_;
  Shower shower_;
};

}  // namespace vantor::app
