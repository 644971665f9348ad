#version 450
// The offscreen preview: lit meshes (textured or default grey), the floor grid, bone lines and
// a flat image quad. Each entry point is compiled on its own with its upper-case name defined
// (VS_MAIN, FS_MAIN, FS_MAIN_NOCULL, VS_GRID_MAIN, FS_GRID_MAIN, VS_BONE_MAIN, FS_BONE_MAIN,
// VS_IMAGE_MAIN, FS_IMAGE_MAIN, FS_IMAGE_GRAYSCALE). Pipelines pair the entry points:
// vs_main + fs_main / fs_main_nocull, vs_grid_main + fs_grid_main, vs_bone_main + fs_bone_main,
// vs_image_main + fs_image_main / fs_image_grayscale. Nothing is clamped here: the colour
// target's format saturates.

// 352 bytes (std140); matrices are column-major and act on column vectors. A flag is on only
// when it equals 1.
layout(set = 0, binding = 0, std140) uniform CameraUniform {
  vec3 target_c;
  mat4 view_matrix;
  mat4 inverse_view_matrix;
  mat4 projection_matrix;
  mat4 model_matrix;
  mat4 inverse_model_matrix;
  uint default_shaded;
  uint srgb;
  uint padding0;
  uint padding1;
} camera;

layout(set = 1, binding = 0) uniform texture2D t_albedo;
layout(set = 1, binding = 1) uniform sampler s_albedo;

vec3 linear_to_srgb(vec3 c) {
  vec3 high = 1.055 * pow(max(c, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055;
  vec3 low = c * 12.92;
  return mix(low, high, greaterThan(c, vec3(0.0031308)));
}

#ifdef VS_MAIN
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 0) out vec3 frag_position;
layout(location = 1) out vec3 out_normal;
layout(location = 2) out vec2 out_uv;

void main() {
  vec4 world = camera.model_matrix * vec4(position, 1.0);
  gl_Position = (camera.projection_matrix * camera.view_matrix) * camera.model_matrix *
                vec4(position, 1.0);
  frag_position = world.xyz;
  out_normal = (transpose(camera.inverse_model_matrix) * vec4(normal, 0.0)).xyz;
  out_uv = uv;
}
#endif

#if defined(FS_MAIN) || defined(FS_MAIN_NOCULL)
layout(location = 0) in vec3 frag_position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 0) out vec4 out_color;

vec4 fs_main_full(bool cull) {
  vec3 ambient = vec3(0.1);
  vec3 n = normalize(normal);
  vec3 eye = camera.inverse_view_matrix[3].xyz;
  vec3 l = normalize(eye - frag_position);
  float d = cull ? max(dot(n, l), 0.0) : max(abs(dot(n, l)), 0.0);
  vec3 light = ambient + vec3(d);
  if (camera.default_shaded == 1u) {
    return vec4(light * 0.603, 1.0);
  }
  vec3 albedo = texture(sampler2D(t_albedo, s_albedo), uv).rgb;
  if (camera.srgb == 1u) {
    return vec4(light * linear_to_srgb(albedo), 1.0);
  }
  return vec4(light * albedo, 1.0);
}

void main() {
#ifdef FS_MAIN
  out_color = fs_main_full(true);
#else
  out_color = fs_main_full(false);
#endif
}
#endif

#ifdef VS_GRID_MAIN
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 color;
layout(location = 0) out vec4 out_color;

void main() {
  gl_Position = camera.projection_matrix * camera.view_matrix * vec4(position, 1.0);
  out_color = vec4(color, 1.0);
}
#endif

#ifdef FS_GRID_MAIN
layout(location = 0) in vec4 color;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = color;
}
#endif

#ifdef VS_BONE_MAIN
layout(location = 0) in vec3 position;

void main() {
  gl_Position = camera.projection_matrix * camera.view_matrix * camera.model_matrix *
                vec4(position, 1.0);
}
#endif

#ifdef FS_BONE_MAIN
layout(location = 0) out vec4 out_color;

void main() {
  out_color = vec4(0.153, 0.608, 0.831, 1.0);
}
#endif

#ifdef VS_IMAGE_MAIN
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 out_uv;

void main() {
  gl_Position = camera.projection_matrix * camera.view_matrix * vec4(position, 1.0);
  out_uv = uv;
}
#endif

#if defined(FS_IMAGE_MAIN) || defined(FS_IMAGE_GRAYSCALE)
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

void main() {
  vec4 s = texture(sampler2D(t_albedo, s_albedo), uv);
#ifdef FS_IMAGE_MAIN
  out_color = camera.srgb == 1u ? vec4(linear_to_srgb(s.rgb), s.a) : s;
#else
  vec3 grey = vec3(s.r);
  out_color = camera.srgb == 1u ? vec4(linear_to_srgb(grey), 1.0) : vec4(grey, 1.0);
#endif
}
#endif
