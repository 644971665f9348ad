#pragma once
// The PNG writer: level 0 of up to six frames stacked top to bottom in one PNG image, with the
// "Software" and "Author" text chunks and, for R8G8B8A8_UNORM_SRGB, an sRGB chunk.
// Stores R16G16B16A16_UNORM, R8G8B8A8_UNORM(_SRGB), R16G16_UNORM, R8G8_UNORM (grey with alpha),
// R16_UNORM, R8_UNORM and R1_UNORM (grey).

#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace vantor::texture {

// Writes `image` as PNG to `writer`; UnsupportedFileFormat for other formats (nothing written),
// PngEncoding when the encoder refuses the header (zero width or height, no frames) or fails
// while writing the header chunks or finishing the stream, UnsupportedUnpack for a frame shorter
// than its level 0, Io for a failed write while pixel data is taken in.
TextureResult<void> save_png(const Image& image, ByteWriter& writer);

}  // namespace vantor::texture
