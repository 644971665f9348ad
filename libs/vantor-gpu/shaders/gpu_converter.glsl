#version 450
// The texture format converter: one full-target quad per frame. The source texel under each
// target pixel is read at its centre and mapped by one of three fragment entry points:
//   fs_main     copy, remapping between unsigned and signed normalised ranges
//   fs_rz_main  rebuild a normal map's Z from X and Y, optionally negating Y
//   fs_sb_main  colour * scale + bias, alpha kept
// Each entry point is compiled on its own with its upper-case name defined (VS_MAIN, FS_MAIN,
// FS_RZ_MAIN, FS_SB_MAIN). The pass renders with a negative-height viewport, so clip-space
// y = +1 is the first row of the target and row r of the target is row r of the source.

// 28 bytes, seven 4-byte fields without gaps; a flag is on only when it equals 1.
layout(set = 0, binding = 0, std140) uniform OptionsUniform {
  uint input_unorm;
  uint input_snorm;
  uint output_unorm;
  uint output_snorm;
  uint invert_y;
  float scale;
  float bias;
} options;

layout(set = 0, binding = 1) uniform texture2D t_input;
layout(set = 0, binding = 2) uniform sampler s_input;

#ifdef VS_MAIN
layout(location = 0) out vec2 tex_coord;

// Two clockwise triangles (x right, y up) that cover the target.
const vec2 POSITIONS[6] = vec2[6](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, -1.0),
                                  vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
const vec2 TEX_COORDS[6] = vec2[6](vec2(0.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
                                   vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 0.0));

void main() {
  gl_Position = vec4(POSITIONS[gl_VertexIndex], 0.0, 1.0);
  tex_coord = TEX_COORDS[gl_VertexIndex];
}
#else
layout(location = 0) in vec2 tex_coord;
layout(location = 0) out vec4 out_color;

vec4 sample_input() {
  return texture(sampler2D(t_input, s_input), tex_coord);
}
#endif

#ifdef FS_MAIN
void main() {
  vec4 s = sample_input();
  if (options.input_unorm == 1u && options.output_snorm == 1u) {
    out_color = s * 2.0 - 1.0;
  } else if (options.input_snorm == 1u && options.output_unorm == 1u) {
    out_color = s * 0.5 + 0.5;
  } else {
    out_color = s;
  }
}
#endif

#ifdef FS_RZ_MAIN
void main() {
  vec4 s = sample_input();
  float x = s.r;
  float y = s.g;
  if (options.input_unorm == 1u) {
    x = x * 2.0 - 1.0;
    y = y * 2.0 - 1.0;
  }
  float z = sqrt(1.0 - clamp(x * x + y * y, 0.0, 1.0));
  vec3 n = normalize(vec3(x, y, z));
  if (options.output_unorm == 1u) {
    n = n * 0.5 + 0.5;
  }
  if (options.invert_y == 1u && options.output_unorm == 1u) {
    out_color = vec4(n.x, 1.0 - n.y, n.z, 1.0);
  } else if (options.invert_y == 1u) {
    out_color = vec4(n.x, -n.y, n.z, 1.0);
  } else {
    out_color = vec4(n, 1.0);
  }
}
#endif

#ifdef FS_SB_MAIN
void main() {
  vec4 s = sample_input();
  out_color = vec4(fma(s.rgb, vec3(options.scale), vec3(options.bias)), s.a);
}
#endif
