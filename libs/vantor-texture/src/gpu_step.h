#pragma once
// The GPU step of image conversion: level 0 of one frame converted between two GPU texture
// formats and read back. Image::convert calls only this function for its GPU route.

#include <cstdint>
#include <span>

#include "vantor/texture/image.h"

namespace vantor::texture {

// Converts level 0 of `frame` (`width` x `height`, at least image_byte_size of the source format
// long) from `source` to `target` with `options`; returns level 0 in the target format, rows
// packed without padding. `target_format` is the image format of `target`, for error values.
TextureResult<ImageFrame> convert_frame_on_gpu(
    const ConvertOptions& options, GpuTextureFormat source, GpuTextureFormat target,
    ImageFormat target_format, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> frame);

}  // namespace vantor::texture
