/*
 * Rounds an RGBA icon's corners by scaling each pixel's alpha by how much of that pixel lies
 * inside a rounded rectangle, and gives a window the executable's icon.
 */
#include "vantor/app/icon.h"

#include <algorithm>
#include <cmath>

#include "vantor/app/message.h"
#include "vantor/platform/icon.h"

namespace vantor::app {

// The radius is the smallest of half each side and 12: a 16x10 icon gets min(8, 5, 12) = 5.
float icon_corner_radius(std::uint32_t width, std::uint32_t height) noexcept {
  const float half_w = static_cast<float>(width) / 2.0f;
  const float half_h = static_cast<float>(height) / 2.0f;
  return std::min({half_w, half_h, 12.0f});
}

void round_icon_corners(std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> rgba) noexcept {
  const float r = icon_corner_radius(width, height);
  if (r == 0.0f) return;
  const float half_w = static_cast<float>(width) / 2.0f;
  const float half_h = static_cast<float>(height) / 2.0f;
  const std::size_t pixels = rgba.size() / 4;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  // x wraps at width, so pixels are visited row by row; bytes after the last full pixel are left
  // untouched.
  for (std::size_t i = 0; i < pixels; ++i) {
    // Signed distance from the pixel centre to the rectangle shrunk by r on every side; the
    // rounded edge lies at distance r.
    const float qx = std::fabs(static_cast<float>(x) + 0.5f - half_w) - (half_w - r);
    const float qy = std::fabs(static_cast<float>(y) + 0.5f - half_h) - (half_h - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f);
    // Coverage fades across one pixel: d = r gives 0.5, alpha is kept in full at d <= r - 0.5 and
    // cleared at d >= r + 0.5.
    const float coverage = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
    std::uint8_t& alpha = rgba[i * 4 + 3];
    alpha = static_cast<std::uint8_t>(std::clamp(static_cast<float>(alpha) * coverage, 0.0f, 255.0f));
    if (++x == width) {
      x = 0;
      ++y;
    }
  }
}

std::optional<Message> set_window_icon(const ui::NativeHandle& handle) {
  platform::apply_window_icon(handle, platform::exe_icon());
  return Message{Message::Noop{}};
}

}  // namespace vantor::app
