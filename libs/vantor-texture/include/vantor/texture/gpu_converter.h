#pragma once
// The GPU format converter: level 0 of one image frame is uploaded as a texture, drawn through
// the converter shader into a texture of the target format (a plain copy with unorm/snorm range
// remapping, a normal-map Z rebuild, or a scale and bias) and read back, rows packed.
//
// Limits: both sides 1 to the device's largest texture side; the source must sample as floats
// (integer and depth formats are refused before any GPU object is made), and the target must be
// a colour format the device renders to. Each call makes and releases its own GPU objects and
// blocks its thread until the read-back is done; calls from several threads run side by side.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/texture_format.h"
#include "vantor/gpu/uniforms.h"
#include "vantor/texture/image.h"
#include "vantor/texture/image_format.h"
#include "vantor/texture/texture_error.h"

namespace vantor::texture {

// The GPU layer's format of the same WebGPU name.
gpu::TextureFormat to_gpu_texture_format(GpuTextureFormat format) noexcept;

// Width and height of one texel block: (1, 1) uncompressed, (4, 4) for the BC formats.
gpu::BlockSize texture_block_dimensions(GpuTextureFormat format) noexcept;

// Bytes of one row of texel blocks at `width` pixels: blocks across x the block's copy size
// (0 for depth24plus-stencil8, which cannot be copied whole). Unsigned 32-bit arithmetic.
std::uint32_t texture_row_bytes(GpuTextureFormat format, std::uint32_t width) noexcept;

// Membership in the converter's unsigned- and signed-normalised sets (bc6h-rgb-ufloat counts as
// unsigned-normalised; float, integer and the other depth formats are in neither).
bool is_unorm_texture_format(GpuTextureFormat format) noexcept;
bool is_snorm_texture_format(GpuTextureFormat format) noexcept;

// The fragment entry point a conversion draws with: "fs_main", "fs_rz_main" or "fs_sb_main".
std::string_view converter_entry_point(ConvertOptions::Kind kind, GpuTextureFormat source) noexcept;

// The options block the shader reads for a conversion.
gpu::OptionsUniform converter_options(const ConvertOptions& options, GpuTextureFormat source,
                                      GpuTextureFormat target) noexcept;

// The parameters of one conversion of one frame.
struct GpuConverter {
  const gpu::GpuInstance& instance;
  ConvertOptions options;
  GpuTextureFormat source_format;
  GpuTextureFormat target_format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The image format that format errors carry (Image::convert passes its target).
  ImageFormat error_format = ImageFormat::UNKNOWN;

  // Converts level 0 held at the start of `data` (rows of texture_row_bytes(source_format,
  // width) bytes; further levels may follow and are not read) and returns level 0 in
  // target_format, rows of texture_row_bytes(target_format, width) bytes without padding.
  // Errors: UnsupportedFormat for a source or target the converter cannot use;
  // InvalidDimensions for a zero side or one above the device's limit; UnsupportedUnpack when
  // `data` is shorter than level 0 or the GPU work or read-back fails; AllocationFailed when
  // the GPU runs out of memory.
  TextureResult<std::vector<std::uint8_t>> convert(std::span<const std::uint8_t> data) const;

  // As `convert`, read back straight into an image frame (bulk storage, not zero-filled first).
  TextureResult<ImageFrame> convert_frame(std::span<const std::uint8_t> data) const;

 private:
  template <class Bytes>
  TextureResult<Bytes> convert_into(std::span<const std::uint8_t> data) const;
};

}  // namespace vantor::texture
