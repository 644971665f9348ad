// Image::process, Image::reconstruct_normal_z and the export's normal-map decision.

#include "vantor/texture/image_processing.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vantor/core/saturating_cast.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;

// c clamped to 0..1, scaled to 0..255 and rounded half up; NaN (a NaN scale or bias, or 0 times
// an infinite one) gives 0.
inline std::uint8_t quantize(float c) noexcept {
  // Example: 0.5 scales to 127.5, and adding 0.5 rounds it to 128.
  return saturating_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Fast log2 from the float's bit pattern. The bits read as an integer grow roughly linearly with
// log2, and the mantissa, moved into the range 0.5 to 1, feeds a correction term.
float approx_log2(float v) noexcept {
  const std::uint32_t i = std::bit_cast<std::uint32_t>(v);
  const float m = std::bit_cast<float>((i & 0x007FFFFFu) | 0x3F000000u);
  return static_cast<float>(i) * 1.1920928955078125e-7f - 124.22551727294922f -
         1.4980303049087524f * m - 1.7258800268173218f / (0.35208871960639954f + m);
}

// Inverse of approx_log2: it builds the result's bit pattern directly from the exponent, corrected
// by the fractional part. Exponents below -126 are raised to -126.
float approx_pow2(float x) noexcept {
  const float c = std::max(x, -126.0f);
  const float w = std::trunc(c);
  float z = c - w;
  // trunc rounds toward zero, so a negative input leaves a negative fraction; adding 1 moves it
  // into 0 to 1, as in the positive case.
  if (x < 0.0f) z += 1.0f;
  const float r = 8388608.0f * (c + 121.27405548095703f + 27.728023529052734f / (4.842525482177734f - z) -
                                1.4901291131973267f * z);
  std::uint32_t bits;
  // The bounds keep the float-to-uint32 conversion in range. A pattern at or below 0, or a NaN,
  // becomes 0.0f.
  if (!(r > 0.0f)) {
    bits = 0;
  } else if (r > 4294967040.0f) {
    bits = 0xFFFFFFFFu;
  } else {
    bits = static_cast<std::uint32_t>(r);
  }
  return std::bit_cast<float>(bits);
}

inline std::uint8_t encode_srgb(float v) noexcept {
  float s;
  // A linear segment near black, with the approximate power curve above it.
  if (v <= 0.0031308000907301903f) {
    s = 12.920000076293945f * v;
  } else {
    s = 1.0549999475479126f * approximate_pow(v, 0.4166666567325592f) - 0.054999999701976776f;
  }
  return quantize(s);
}

// The sRGB twin of a format (the format itself when it has none).
ImageFormat srgb_twin(ImageFormat format) noexcept {
  switch (format) {
    case F::R8G8B8A8_UNORM: return F::R8G8B8A8_UNORM_SRGB;
    case F::BC1_UNORM: return F::BC1_UNORM_SRGB;
    case F::BC2_UNORM: return F::BC2_UNORM_SRGB;
    case F::BC3_UNORM: return F::BC3_UNORM_SRGB;
    case F::B8G8R8A8_UNORM: return F::B8G8R8A8_UNORM_SRGB;
    case F::B8G8R8X8_UNORM: return F::B8G8R8X8_UNORM_SRGB;
    case F::BC7_UNORM: return F::BC7_UNORM_SRGB;
    default: return format;
  }
}

// convert decodes block formats with the scale and bias applied there. Other formats are first
// converted to R8G8B8A8_UNORM and scaled here.
TextureResult<void> scale_bias(Image& image, float scale, float bias) {
  if (is_block_compressed(image.format)) {
    const ImageFormat target = is_srgb(image.format) ? F::R8G8B8A8_UNORM_SRGB : F::R8G8B8A8_UNORM;
    return image.convert(target, ConvertOptions{ConvertOptions::ScaleBias, scale, bias});
  }
  // Read before the convert below replaces the format.
  const bool srgb = is_srgb(image.format);
  if (auto converted = image.convert(F::R8G8B8A8_UNORM, ConvertOptions{}); !converted) {
    return converted;
  }
  for (ImageFrame& frame : image.frames) {
    // Trailing bytes short of a whole pixel are skipped.
    const std::size_t whole = frame.size() - frame.size() % 4;
    std::uint8_t* p = frame.data();
    for (std::size_t i = 0; i < whole; i += 4) {
      // Only the three color channels change; alpha keeps its value.
      for (int c = 0; c < 3; ++c) {
        // Example: 128 with scale 2 and bias 0 gives about 1.004, which quantize clamps to 255.
        const float v = static_cast<float>(p[i + c]) / 255.0f * scale + bias;
        p[i + c] = srgb ? encode_srgb(v) : quantize(v);
      }
    }
  }
  // Switches the converted format to its sRGB twin.
  if (srgb) return image.set_format(srgb_twin(image.format));
  return {};
}

}  // namespace

// Computes pow as 2 to the power of power times log2 of value, with both halves approximate.
float approximate_pow(float value, float power) noexcept { return approx_pow2(power * approx_log2(value)); }

TextureResult<void> Image::reconstruct_normal_z(bool invert_y) {
  // Only R8G8B8A8_UNORM is accepted, and other formats are left untouched.
  if (format != F::R8G8B8A8_UNORM) return fail(TextureError::unsupported_format(format));
  for (ImageFrame& frame : frames) {
    const std::size_t whole = frame.size() - frame.size() % 4;
    std::uint8_t* p = frame.data();
    for (std::size_t i = 0; i < whole; i += 4) {
      float x = static_cast<float>(p[i]) / 255.0f * 2.0f - 1.0f;
      float y = static_cast<float>(p[i + 1]) / 255.0f * 2.0f - 1.0f;
      const float d = x * x + y * y;
      // z comes from x and y on the unit sphere. Where x² + y² reaches 1, z is 0 and the
      // normalization below pulls x and y back onto the unit circle. Example: R = G = 255 gives x
      // = y = 1 and z = 0, and the bytes become 218, 218, 128.
      float z = std::sqrt(1.0f - std::min(d, 1.0f));
      // Flipped after z is computed; z depends only on y squared, so it is unchanged.
      if (invert_y) y = -y;
      const float n = std::sqrt(d + z * z);
      if (n > 1.1920928955078125e-7f) {
        x /= n;
        y /= n;
        z /= n;
      }
      p[i] = quantize(x * 0.5f + 0.5f);
      p[i + 1] = quantize(y * 0.5f + 0.5f);
      p[i + 2] = quantize(z * 0.5f + 0.5f);
      // Alpha is set to opaque.
      p[i + 3] = 255;
    }
  }
  return {};
}

TextureResult<void> Image::process(ImageOperation operation) {
  switch (operation.tag) {
    case ImageOperation::ReconstructNormalZ: return reconstruct_normal_z(false);
    case ImageOperation::ReconstructNormalZInvertY: return reconstruct_normal_z(true);
    case ImageOperation::ScaleBias: return scale_bias(*this, operation.scale, operation.bias);
  }
  // Tags outside the switch do nothing and succeed.
  return {};
}

// Settings other than OpenGl and DirectX give default options. Codes 1 and 3 choose a BC5
// reconstruction, and 2 and 4 a plain one. Codes 3 and 4 flip the Y inversion that 1 and 2 use,
// and DirectX flips it again. Any other code yields kind None with scale 1 and bias 0.
ConvertOptions export_convert_options(ImageNormalMapProcessing setting, std::uint8_t normal_map) noexcept {
  using K = ConvertOptions::Kind;
  if (setting != ImageNormalMapProcessing::OpenGl && setting != ImageNormalMapProcessing::DirectX) {
    return {};
  }
  const bool directx = setting == ImageNormalMapProcessing::DirectX;
  K kind = K::None;
  switch (normal_map) {
    case 1: kind = directx ? K::ReconstructZBc5InvertY : K::ReconstructZBc5; break;
    case 2: kind = directx ? K::ReconstructZInvertY : K::ReconstructZ; break;
    case 3: kind = directx ? K::ReconstructZBc5 : K::ReconstructZBc5InvertY; break;
    case 4: kind = directx ? K::ReconstructZ : K::ReconstructZInvertY; break;
    default: break;
  }
  return ConvertOptions{kind, 1.0f, 0.0f};
}

CpuNormalMapStep cpu_normal_map_step(const ConvertOptions& options, bool normal_map_on_cpu) noexcept {
  // Without CPU processing, no step is taken.
  if (!normal_map_on_cpu) return {};
  switch (options.kind) {
    case ConvertOptions::ReconstructZ:
      return {CpuNormalMapStep::Apply, ImageOperation{ImageOperation::ReconstructNormalZ}};
    case ConvertOptions::ReconstructZInvertY:
      return {CpuNormalMapStep::Apply, ImageOperation{ImageOperation::ReconstructNormalZInvertY}};
    // BC5 reconstructions have no CPU operation, so they are refused rather than skipped.
    case ConvertOptions::ReconstructZBc5:
    case ConvertOptions::ReconstructZBc5InvertY:
      return {CpuNormalMapStep::Refuse, {}};
    default:
      return {};
  }
}

}  // namespace vantor::texture
