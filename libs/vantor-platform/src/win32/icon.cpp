/*
 * Loads the executable's first icon once and posts it to a Win32 window as both its big and small
 * icon. Setting an icon from an image is not offered on this platform.
 */
#include "vantor/platform/icon.h"

#include <windows.h>
#include <shellapi.h>

#include "vantor/platform/folders.h"
#include "win32/owner.h"

namespace vantor::platform {

IconHandle exe_icon() {
  // The first icon of the executable; ExtractIconW answers 1 for a file without icons.
  static const IconHandle icon = [] {
    auto path = executable_path();
    if (!path) return IconHandle{0};
    auto extracted = reinterpret_cast<IconHandle>(ExtractIconW(GetModuleHandleW(nullptr), path->c_str(), 0));
    // 0 (failure) and 1 (no icons) both become IconHandle{0}.
    return extracted > 1 ? extracted : IconHandle{0};
  }();
  return icon;
}

void apply_window_icon(const ui::NativeHandle& window, IconHandle icon) {
  HWND hwnd = detail::owner_window(window);
  if (!hwnd) return;
  // PostMessageW queues the change and returns without waiting for the window's thread.
  PostMessageW(hwnd, WM_SETICON, ICON_BIG, static_cast<LPARAM>(icon));
  PostMessageW(hwnd, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(icon));
}

// Always Unavailable here.
Result<void> set_window_icon_image(const ui::NativeHandle&, const ui::ImageHandle&) {
  return fail(ErrorKind::Unavailable, 0, "window icon");
}

}  // namespace vantor::platform
