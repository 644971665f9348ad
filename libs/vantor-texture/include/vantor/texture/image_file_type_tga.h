#pragma once
// The TGA writer: run-length encoded TGA of level 0 of up to six frames stacked top to bottom,
// each row encoded by itself. Stores R8_UNORM (grey) and B8G8R8A8_UNORM(_SRGB) (true colour).
// Limits: width and stacked height below 65536.

#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace vantor::texture {

// Writes `image` as TGA to `writer`; UnsupportedFileFormat for other formats and
// InvalidDimensions for sizes of 65536 or more (nothing written in either case),
// UnsupportedUnpack for a frame shorter than its level 0 or a zero width, Io for a failed write.
TextureResult<void> save_tga(const Image& image, ByteWriter& writer);

}  // namespace vantor::texture
