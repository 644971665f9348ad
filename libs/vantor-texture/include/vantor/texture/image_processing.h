#pragma once
// Normal-map preparation for export: which GPU conversion options an image gets from the
// user's setting and how the image stores its normal map, and the optional CPU rebuild of Z
// that may run first. Image::process and Image::reconstruct_normal_z live on Image (image.h).

#include <cstdint>
#include <optional>

#include "vantor/core/shared_types.h"
#include "vantor/texture/image.h"

namespace vantor::texture {

// The per-image options of an image export request that the normal-map steps read.
struct ImageExportOptions {
  // How the image stores a normal map: 0 not one; 1 OpenGL (Y up), Z rebuilt from BC5 only;
  // 2 OpenGL, Z always rebuilt; 3 DirectX (Y down), Z from BC5 only; 4 DirectX, Z always.
  std::uint8_t normal_map = 0;
  // Rebuild Z on the CPU (Image::process) before the conversion.
  bool normal_map_on_cpu = false;
};

// The conversion options of an export: None when the setting is None or `normal_map` is 0 (or
// outside 1 to 4); otherwise a rebuild of Z, with Y flipped exactly when the image's convention
// differs from the setting's.
ConvertOptions export_convert_options(ImageNormalMapProcessing setting, std::uint8_t normal_map) noexcept;

// What the CPU does before the conversion when `normal_map_on_cpu` is set.
struct CpuNormalMapStep {
  enum Kind : std::uint8_t {
    Nothing,  // no CPU work (flag clear, or options None / ScaleBias)
    Apply,    // apply `operation` with Image::process
    Refuse,   // a BC5-only rebuild cannot run on the CPU: the export of this image fails
  };
  Kind kind = Nothing;
  ImageOperation operation{};
};
CpuNormalMapStep cpu_normal_map_step(const ConvertOptions& options, bool normal_map_on_cpu) noexcept;

// The approximate power of the sRGB encoding (32-bit float arithmetic, pow2(p * log2(v))).
float approximate_pow(float value, float power) noexcept;

}  // namespace vantor::texture
