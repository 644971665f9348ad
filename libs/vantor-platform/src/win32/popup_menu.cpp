/*
 * Builds a native popup menu from PopupEntry values, recursing into submenus. It shows the menu at
 * the cursor for a Win32 owner window and returns the chosen command id. The menu is destroyed
 * once tracking ends, and 0 stands for no choice.
 */
#include <windows.h>

#include "vantor/platform/menu.h"
#include "vantor/platform/wide_string.h"
#include "win32/owner.h"
#include "win32/wide.h"

namespace vantor::platform {

namespace {

// A native popup menu holding `entries`; submenus belong to it and go with DestroyMenu.
HMENU build_menu(const std::vector<PopupEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const PopupEntry& entry : entries) {
    auto label = to_wide_string(entry.label);
    switch (entry.kind) {
      case PopupEntry::Kind::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case PopupEntry::Kind::Command:
        AppendMenuW(menu, MF_STRING, entry.id, detail::wide(label));
        break;
      case PopupEntry::Kind::Submenu:
        // A submenu that fails to build is left out, along with its label.
        if (HMENU submenu = build_menu(entry.children))
          AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), detail::wide(label));
        break;
      case PopupEntry::Kind::Disabled:
        AppendMenuW(menu, MF_GRAYED, 0, detail::wide(label));
        break;
    }
  }
  return menu;
}

}  // namespace

std::uint32_t track_popup_menu(const std::vector<PopupEntry>& menu, const ui::NativeHandle& owner,
                               const ui::MenuStyle&) {
  HWND window = detail::owner_window(owner);
  // No Win32 owner or no entries: nothing is shown and the answer is 0.
  if (!window || menu.empty()) return 0;
  HMENU native = build_menu(menu);
  if (!native) return 0;
  POINT cursor{};
  GetCursorPos(&cursor);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND. It gives 0 when the menu is
  // dismissed.
  BOOL chosen = TrackPopupMenu(native, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
  DestroyMenu(native);
  // Anything below 1 maps to 0, so an entry whose id is 0 looks the same as no choice.
  return chosen < 1 ? 0 : static_cast<std::uint32_t>(chosen);
}

}  // namespace vantor::platform
