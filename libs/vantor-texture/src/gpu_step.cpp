#include "gpu_step.h"

#include "vantor/gpu/gpu_instance.h"
#include "vantor/texture/gpu_converter.h"

namespace vantor::texture {

TextureResult<ImageFrame> convert_frame_on_gpu(
    const ConvertOptions& options, GpuTextureFormat source, GpuTextureFormat target,
    ImageFormat target_format, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> frame) {
  // The first GPU conversion of the process makes the device; without one the conversion is refused.
  auto gpu = gpu::GpuInstance::get();
  if (!gpu) return fail(TextureError::unsupported_format(target_format, "no GPU: " + gpu.error().describe()));
  const GpuConverter converter{**gpu, options, source, target, width, height, target_format};
  return converter.convert_frame(frame);
}

}  // namespace vantor::texture
