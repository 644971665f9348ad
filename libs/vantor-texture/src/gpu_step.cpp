#include "gpu_step.h"

namespace vantor::texture {

// No GPU converter is linked into this build yet: every GPU conversion is refused cleanly.
TextureResult<std::vector<std::uint8_t>> convert_frame_on_gpu(
    const ConvertOptions& /*options*/, GpuTextureFormat /*source*/, GpuTextureFormat /*target*/,
    ImageFormat target_format, std::uint32_t /*width*/, std::uint32_t /*height*/,
    std::span<const std::uint8_t> /*frame*/) {
  return fail(TextureError::unsupported_format(target_format, "GPU conversion is not available"));
}

}  // namespace vantor::texture
