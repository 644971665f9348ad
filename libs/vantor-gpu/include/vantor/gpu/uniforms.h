#pragma once
// The uniform blocks of the two shaders, byte for byte as the shaders read them (std140).

#include <cstddef>
#include <cstdint>

namespace vantor::gpu {

// The converter's options (gpu_converter.glsl, group 0 binding 0): 28 bytes, no gaps. Each
// flag is on only when it equals 1.
struct OptionsUniform {
  std::uint32_t input_unorm = 0;   // the source samples in 0..1
  std::uint32_t input_snorm = 0;   // the source samples in -1..1
  std::uint32_t output_unorm = 0;  // the target stores 0..1
  std::uint32_t output_snorm = 0;  // the target stores -1..1
  std::uint32_t invert_y = 0;      // fs_rz_main negates the normal's Y
  float scale = 1.0f;              // fs_sb_main: colour * scale + bias
  float bias = 0.0f;

  friend bool operator==(const OptionsUniform&, const OptionsUniform&) = default;
};
static_assert(sizeof(OptionsUniform) == 28);
static_assert(offsetof(OptionsUniform, invert_y) == 16);
static_assert(offsetof(OptionsUniform, scale) == 20);
static_assert(offsetof(OptionsUniform, bias) == 24);

// The preview camera (gpu_preview.glsl, group 0 binding 0): 352 bytes. Matrices are 4 x 4
// floats stored column by column and act on column vectors.
struct CameraUniform {
  float target_c[3] = {0.0f, 0.0f, 0.0f};  // orbit target; no entry point reads it
  std::uint32_t padding0 = 0;
  float view_matrix[16] = {};
  float inverse_view_matrix[16] = {};  // its fourth column is the eye position
  float projection_matrix[16] = {};
  float model_matrix[16] = {};
  float inverse_model_matrix[16] = {};
  std::uint32_t default_shaded = 0;  // 1: meshes in the default grey
  std::uint32_t srgb = 0;            // 1: sampled colours are encoded to sRGB
  std::uint32_t padding1[2] = {0, 0};
};
static_assert(sizeof(CameraUniform) == 352);
static_assert(offsetof(CameraUniform, view_matrix) == 16);
static_assert(offsetof(CameraUniform, inverse_view_matrix) == 80);
static_assert(offsetof(CameraUniform, projection_matrix) == 144);
static_assert(offsetof(CameraUniform, model_matrix) == 208);
static_assert(offsetof(CameraUniform, inverse_model_matrix) == 272);
static_assert(offsetof(CameraUniform, default_shaded) == 336);
static_assert(offsetof(CameraUniform, srgb) == 340);

}  // namespace vantor::gpu
