#pragma once
// The TIFF writer: one little-endian classic TIFF image, Deflate (level 1) without predictor,
// "Software" and "Artist" tags, the sRGB IEC61966-2.1 ICC profile on R8G8B8A8_UNORM_SRGB
// images, ExtraSamples (unassociated alpha) on four-sample images. Level 0 of up to six frames
// is stacked top to bottom into one picture. Stores R32G32B32A32_FLOAT, R16G16B16A16_UNORM,
// R8G8B8A8_UNORM(_SRGB), R32_FLOAT, R16_UNORM and R8_UNORM.
// The file is built in memory (the encoder moves back to patch its header) and then written
// to the byte writer in one pass.

#include <cstdint>
#include <span>

#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"

namespace vantor::texture {

// Writes `image` as TIFF to `writer`. No frames: the 8-byte header alone. UnsupportedFileFormat
// for other formats (after the 8-byte header), TiffEncoding for encoder failures (including a
// frame too short for its size and a failed write), and for two or more frames the errors of
// building the stacked picture (InvalidFormatChange, InvalidDimensions, AllocationFailed,
// UnsupportedUnpack) before anything is written.
TextureResult<void> save_tiff(const Image& image, ByteWriter& writer);

// The embedded sRGB IEC61966-2.1 ICC profile (3144 bytes), unchanged.
std::span<const std::uint8_t> srgb_icc_profile() noexcept;

}  // namespace vantor::texture
