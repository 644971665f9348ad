#pragma once
// Window icons and the rounded corners of the header picture.
//
// `round_icon_corners` fades the alpha of an RGBA picture outside a rectangle with rounded
// corners (radius min(width / 2, height / 2, 12) px): pixels more than half a pixel inside the
// edge keep their alpha, pixels beyond it become transparent, the one-pixel band on the curve
// fades in proportion. It works in place, in one pass, and never reads outside the buffer.
//
// `set_window_icon` gives a newly opened window the executable's own icon (where the platform
// has one; on Linux an executable carries none and the window keeps the system's default).

#include <cstdint>
#include <optional>
#include <span>

#include "vantor/ui/window.h"

namespace vantor::app {

struct Message;

// The corner radius for a picture of `width` x `height` pixels.
float icon_corner_radius(std::uint32_t width, std::uint32_t height) noexcept;

// Rounds the corners of `rgba` (4 bytes per pixel, rows of `width` pixels from the top) by
// scaling each pixel's alpha with its coverage; red, green and blue stay. Whole pixels beyond
// `height` rows lie below the picture and become transparent; a trailing partial pixel is left
// alone. A width or height of 0 changes nothing.
void round_icon_corners(std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> rgba) noexcept;

// Gives the window behind `handle` the executable's icon as its big and small icon; answers
// `Message::Noop` whatever happens (no icon, or a handle of another kind, changes nothing).
std::optional<Message> set_window_icon(const ui::NativeHandle& handle);

}  // namespace vantor::app
