#pragma once
// Popup menus: the application's menu tree, its numbering into command ids, and the native
// popup that shows it at the pointer.
//
// An application describes a menu as a tree of MenuItem<M>, M being its message type.
// `append_menu_items` turns the tree into PopupEntry values in which every message-bearing entry
// has a command id (1, 2, 3, ... depth-first) and collects copies of the messages in id order;
// `track_popup_menu` shows the entries and answers the chosen id; `show_native_menu` does both
// and hands back the chosen entry's message.
//
// Linux (X11 through SDL): the popup is a borderless, always-on-top window at the pointer,
// drawn by the toolkit's renderer in the given menu style. It is modal: the call runs its own
// event loop on the main thread until an entry is chosen (a button released over it), Escape is
// pressed, a button is pressed outside every menu window, or the program loses the keyboard
// focus. A submenu opens when the pointer moves over its caption or the caption is pressed.
// While it runs, the pointer and keyboard belong to the menu: their input is consumed; every
// other event (window events of other windows, wake-ups, dropped files, quit requests) goes
// back onto SDL's queue, in order, for the program's own loop.
// Limits (Linux): X11 windows only (other handles show nothing and answer 0); scale factor 1;
// no keyboard navigation besides Escape.
// Win32: CreatePopupMenu, AppendMenuW, GetCursorPos, TrackPopupMenu (TPM_RETURNCMD |
// TPM_RIGHTBUTTON), DestroyMenu; the style is the system's.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vantor/ui/theme.h"
#include "vantor/ui/window.h"

namespace vantor::platform {

// One entry of an application's menu. Its kind follows from its fields, tested in this order:
// an empty label and no message is a separator (children ignored); a message makes an entry
// that answers the message (children ignored); otherwise at least one child makes a submenu
// captioned by the label; otherwise it is a disabled (grayed) entry.
template <class M>
struct MenuItem {
  std::string label;
  std::vector<MenuItem> children;
  std::optional<M> message;
};

// One entry as the native popup shows it.
struct PopupEntry {
  enum class Kind : std::uint8_t { Separator, Command, Submenu, Disabled };
  Kind kind = Kind::Separator;
  std::string label;
  std::uint32_t id = 0;              // Command: its command id (from 1); 0 for the other kinds
  std::vector<PopupEntry> children;  // Submenu: its entries
  friend bool operator==(const PopupEntry&, const PopupEntry&) = default;
};

// Appends `items` to `menu`, recursively: every message-bearing item gets the command id
// messages.size() + 1 at its turn and a copy of its message is appended to `messages`; so ids
// number those entries 1, 2, 3, ... depth-first, a submenu's entries before its later
// siblings, and messages[id - 1] is the message of id. Separators, submenu captions and
// disabled entries take no id.
template <class M>
void append_menu_items(std::vector<PopupEntry>& menu, std::span<const MenuItem<M>> items, std::vector<M>& messages) {
  using Kind = PopupEntry::Kind;
  for (const MenuItem<M>& item : items) {
    if (item.label.empty() && !item.message) {
      menu.push_back({Kind::Separator, {}, 0, {}});
    } else if (item.message) {
      messages.push_back(*item.message);
      menu.push_back({Kind::Command, item.label, static_cast<std::uint32_t>(messages.size()), {}});
    } else if (!item.children.empty()) {
      PopupEntry submenu{Kind::Submenu, item.label, 0, {}};
      append_menu_items(submenu.children, std::span<const MenuItem<M>>(item.children), messages);
      menu.push_back(std::move(submenu));
    } else {
      menu.push_back({Kind::Disabled, item.label, 0, {}});
    }
  }
}

// Shows `menu` at the pointer over the window `owner` and waits until the user chooses or
// dismisses it: the chosen entry's command id, or 0 (dismissed, an empty menu, or a handle of
// a kind this platform cannot show a menu for). Main thread only.
std::uint32_t track_popup_menu(const std::vector<PopupEntry>& menu, const ui::NativeHandle& owner,
                               const ui::MenuStyle& style);

// Shows the menu of `items` and answers the chosen entry's message, or nothing when the menu
// was dismissed or could not be shown. Main thread only.
template <class M>
std::optional<M> show_native_menu(std::span<const MenuItem<M>> items, const ui::NativeHandle& owner,
                                  const ui::MenuStyle& style) {
  std::vector<PopupEntry> menu;
  std::vector<M> messages;
  messages.reserve(items.size());
  append_menu_items(menu, items, messages);
  std::uint32_t id = track_popup_menu(menu, owner, style);
  if (id < 1 || id > messages.size()) return std::nullopt;
  return std::move(messages[id - 1]);
}

}  // namespace vantor::platform
