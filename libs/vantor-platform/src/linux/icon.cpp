/*
 * Sets window icons on Linux. Only a picture on an X11 window takes effect, written as its
 * _NET_WM_ICON property; the executable's icon is always 0, and applying it does nothing.
 */
#include "vantor/platform/icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None
#undef Status
#undef Bool

#include <algorithm>
#include <vector>

namespace vantor::platform {

IconHandle exe_icon() { return 0; }

void apply_window_icon(const ui::NativeHandle&, IconHandle) {}

Result<void> set_window_icon_image(const ui::NativeHandle& window, const ui::ImageHandle& picture) {
  if (window.kind != ui::NativeHandle::Kind::X11 || !window.display || window.window == 0)
    return fail(ErrorKind::Unavailable, 0, "window icon");
  std::uint32_t width = picture.width(), height = picture.height();
  if (width == 0 || height == 0) return fail(ErrorKind::BadDimensions, 0, "window icon");
  if (width > MAX_ICON_SIDE || height > MAX_ICON_SIDE)
    return fail(ErrorKind::BadDimensions, std::max(width, height), "window icon");
  // Width, height, then one ARGB word per pixel, rows top first; format 32 travels in longs.
  const auto& rgba = picture.pixels();
  std::vector<unsigned long> data;
  data.reserve(2 + std::size_t{width} * height);
  data.push_back(width);
  data.push_back(height);
  // Each group of four bytes is read as R, G, B, A and packed as A<<24 | R<<16 | G<<8 | B. For
  // example, bytes 255, 0, 0, 255 give 0xFFFF0000. Trailing bytes that do not make a full group
  // are skipped.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    data.push_back((static_cast<unsigned long>(rgba[i + 3]) << 24) | (static_cast<unsigned long>(rgba[i]) << 16) |
                   (static_cast<unsigned long>(rgba[i + 1]) << 8) | rgba[i + 2]);
  auto* display = static_cast<Display*>(window.display);
  Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // PropModeReplace drops any icon set earlier. The count is in 32-bit items, one per long in
  // `data`.
  XChangeProperty(display, static_cast<::Window>(window.window), icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  // Flushing sends the request now instead of when the next request happens to flush the buffer.
  XFlush(display);
  return {};
}

}  // namespace vantor::platform
