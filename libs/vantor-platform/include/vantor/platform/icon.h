#pragma once
// Window icons.
//
// Win32: the program's icon is the executable's first icon resource (ExtractIconW), given to a
// window as its big and small icon by posting WM_SETICON. Linux: an executable carries no icon,
// so `exe_icon` is 0 and windows keep the system's default; where the program has a picture of
// its own, `set_window_icon_image` sets it on an X11 window (the _NET_WM_ICON property, as SDL's
// own setter does).

#include <cstdint>

#include "vantor/core/error.h"
#include "vantor/ui/image.h"
#include "vantor/ui/window.h"

namespace vantor::platform {

// A native icon (an HICON on Win32); 0 is none.
using IconHandle = std::uintptr_t;

// The largest side of a picture that `set_window_icon_image` takes.
inline constexpr std::uint32_t MAX_ICON_SIDE = 1024;

// The running executable's own icon, extracted on the first call and kept for the process's
// life (thread-safe); 0 when the executable has none or its path cannot be had.
IconHandle exe_icon();

// Gives `window` `icon` as its big and small icon, queued to the window rather than waited for.
// Acts on Win32 handles only, an icon of 0 included (the window then shows the system's
// default); other handles are left alone.
void apply_window_icon(const ui::NativeHandle& window, IconHandle icon);

// Sets `picture` as the window's icon. Linux: X11 windows only (Unavailable for other handles),
// main thread; BadDimensions for an empty picture or one with a side above MAX_ICON_SIDE.
// Win32: Unavailable (the executable's icon serves, through `apply_window_icon`).
Result<void> set_window_icon_image(const ui::NativeHandle& window, const ui::ImageHandle& picture);

}  // namespace vantor::platform
