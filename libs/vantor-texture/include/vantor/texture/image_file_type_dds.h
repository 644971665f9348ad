#pragma once
// The DDS writer: every format, frame and mip level stored exactly as the image holds them,
// behind the classic header (DXT1/DXT3/DXT5/ATI1/ATI2 or RGB pixel formats) or the DX10
// extended header. Six frames make a cube map; two or more others an array.

#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace vantor::texture {

// Writes `image` as DDS to `writer`; fails only with Io when a write fails.
TextureResult<void> save_dds(const Image& image, ByteWriter& writer);

}  // namespace vantor::texture
