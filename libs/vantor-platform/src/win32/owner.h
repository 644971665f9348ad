#pragma once
// The HWND of a toolkit window handle, when it is a Win32 one.

#include <windows.h>

#include "vantor/ui/window.h"

namespace vantor::platform::detail {

// The window handle, or null when `handle` is not a Win32 window.
inline HWND owner_window(const ui::NativeHandle& handle) {
  if (handle.kind != ui::NativeHandle::Kind::Win32) return nullptr;
  return reinterpret_cast<HWND>(handle.window);
}

}  // namespace vantor::platform::detail
