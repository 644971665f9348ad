// The preview shader's lighting, grey default, sRGB encoding and image entry points, drawn as a
// full-target quad into a 4 x 4 target.
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/command_encoder.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/gpu/resources.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/gpu/uniforms.h"

namespace vantor::gpu {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
// Side of the square target; draw reads pixel (1, 1), which lies inside the quad.
constexpr std::uint32_t SIZE = 4;

// One test draw: the preview entry points to use and the values passed through the camera uniform
// and the 1 x 1 texture.
struct Draw {
  std::string_view vertex_entry;
  std::string_view fragment_entry;
  float normal_z = -1.0f;  // the quad faces the eye when -1
  // Copied into CameraUniform::default_shaded; the tests show that only the value 1 selects the
  // grey.
  std::uint32_t default_shaded = 0;
  // Copied into CameraUniform::srgb; 1 makes the shader encode its output to sRGB.
  std::uint32_t srgb = 0;
  // The only texel of the bound texture, so every sample on the quad returns it.
  Rgba texel{128, 64, 255, 77};
};

class PreviewShaderTest : public testing::GpuTest {
 protected:
  // Draws the quad with `d` and returns the pixel at (1, 1).
  Rgba draw(const Draw& d) {
    const GpuInstance& g = gpu();
    CameraUniform camera;
    // Sets m[0], m[5], m[10] and m[15], the diagonal of each 4 x 4 matrix, making all five
    // matrices identity.
    for (float* m : {camera.view_matrix, camera.inverse_view_matrix, camera.projection_matrix, camera.model_matrix,
                     camera.inverse_model_matrix}) {
      for (int i = 0; i < 4; ++i) m[i * 5] = 1.0f;
    }
    camera.inverse_view_matrix[14] = -1000.0f;  // the eye far down -z: the light is head-on
    camera.default_shaded = d.default_shaded;
    camera.srgb = d.srgb;
    auto uniform = Buffer::create_init(g, std::as_bytes(std::span(&camera, 1)), BufferUsage::Uniform);
    const BindGroupLayoutEntry camera_entry{0, ShaderStage::Vertex | ShaderStage::Fragment, BindingType::UniformBuffer};
    auto camera_layout = BindGroupLayout::create(g, std::span(&camera_entry, 1));
    const BindGroupEntry camera_bind{.binding = 0, .buffer = &*uniform};
    auto camera_group = BindGroup::create(g, *camera_layout, std::span(&camera_bind, 1));

    // A 1 x 1 texture, so linear filtering gives the same texel at any uv.
    auto texture = Texture::create(g, {1, 1, TextureFormat::Rgba8Unorm, 1, TextureUsage::CopyDst | TextureUsage::TextureBinding});
    auto sampler = Sampler::create(g, {.mag_filter = FilterMode::Linear, .min_filter = FilterMode::Linear});
    const BindGroupLayoutEntry material_entries[] = {{0, ShaderStage::Fragment, BindingType::FilterableFloatTexture},
                                                     {1, ShaderStage::Fragment, BindingType::FilteringSampler}};
    auto material_layout = BindGroupLayout::create(g, material_entries);
    const BindGroupEntry material_bind[] = {{.binding = 0, .texture = &*texture}, {.binding = 1, .sampler = &*sampler}};
    auto material_group = BindGroup::create(g, *material_layout, material_bind);
    EXPECT_TRUE(uniform && camera_group && texture && sampler && material_group);

    // Position, normal, uv for vs_main; position, uv for vs_image_main.
    const bool image = d.vertex_entry == "vs_image_main";
    // Two triangles cover the whole target at depth 0.5; v = (1 - y) / 2 puts v = 0 at clip y =
    // +1.
    std::vector<float> vertices;
    for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {-1.f, 1.f}, {-1.f, 1.f}, {1.f, -1.f}, {1.f, 1.f}}) {
      vertices.insert(vertices.end(), {x, y, 0.5f});
      if (!image) vertices.insert(vertices.end(), {0.0f, 0.0f, d.normal_z});
      vertices.insert(vertices.end(), {(x + 1) / 2, (1 - y) / 2});
    }
    auto vbuf = Buffer::create_init(g, std::as_bytes(std::span(vertices)), BufferUsage::Vertex);
    RenderPipelineDesc desc;
    desc.bind_group_layouts = {&*camera_layout, &*material_layout};
    desc.shader = &g.preview_shader();
    desc.vertex_entry = d.vertex_entry;
    desc.fragment_entry = d.fragment_entry;
    if (image) {
      // 5 floats make a 20-byte stride: position at byte 0 in location 0 and uv at byte 12 in
      // location 1.
      desc.vertex_buffers = {{20, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x2, 12, 1}}}};
    } else {
      // 8 floats make a 32-byte stride: position at location 0, normal at byte 12 in location 1,
      // uv at byte 24 in location 2.
      desc.vertex_buffers = {{32, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}, {VertexFormat::Float32x2, 24, 2}}}};
    }
    auto pipeline = RenderPipeline::create(g, desc);
    auto target = Texture::create(g, {SIZE, SIZE, TextureFormat::Rgba8Unorm, 1, TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    // Four rows, each padded to the 256-byte pitch that copy_texture_to_buffer is given below.
    auto read_back = Buffer::create(g, 256 * SIZE, BufferUsage::MapRead | BufferUsage::CopyDst);
    EXPECT_TRUE(vbuf && pipeline && target && read_back) << (pipeline ? "" : pipeline.error().describe());
    // An all-zero pixel lets the caller's comparison fail instead of dereferencing a failed
    // object.
    if (!vbuf || !pipeline || !target || !read_back) return {};

    auto encoder = CommandEncoder::create(g);
    // The texel upload is recorded ahead of the pass in the same encoder; 4 is the row size of one
    // Rgba8 texel.
    encoder->write_texture(*texture, d.texel, 4);
    // Cleared to transparent black, so a pixel the quad misses reads as zeros.
    encoder->begin_render_pass({.target = &*target, .clear = {0, 0, 0, 0}});
    encoder->set_pipeline(*pipeline);
    encoder->set_bind_group(0, *camera_group);
    encoder->set_bind_group(1, *material_group);
    encoder->set_vertex_buffer(0, *vbuf);
    encoder->draw(6);
    encoder->end_render_pass();
    encoder->copy_texture_to_buffer(*target, *read_back, 256);
    auto done = encoder->submit();
    EXPECT_TRUE(done) << done.error().describe();
    auto mapped = read_back->read();
    Rgba pixel{};
    // Row 1 starts at byte 256 and column 1 is 4 bytes further on.
    std::memcpy(pixel.data(), mapped->data() + 256 + 4, 4);
    return pixel;
  }
};

// A tolerance of 1 per channel absorbs rounding in float-to-unorm conversion.
void expect_near(const Rgba& actual, const Rgba& expected) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], 1) << "channel " << c;
}

// Worked numbers for a head-on face, lit at 1.1 times the input. 128/255 = 0.502 becomes 0.552 and
// is stored as 141, 64/255 becomes 70, and 255 saturates. The grey 0.6633 x 255 = 169.1 is stored
// as 169. The sRGB case 0.7354 x 1.1 = 0.809 gives 206. Alpha comes out 255 although the texel's
// alpha is 77.
TEST_F(PreviewShaderTest, MeshLighting) {
  // Head-on: (ambient 0.1 + diffuse 1) x texel, saturated by the target; alpha always 1.
  expect_near(draw({"vs_main", "fs_main"}), {141, 70, 255, 255});
  // Facing away: ambient only with culling, lit like the front without.
  expect_near(draw({"vs_main", "fs_main", 1.0f}), {13, 7, 26, 255});
  // Facing away with culling gives 0.1 x texel: 12.8 rounds to 13 and 25.5 to 26. Without culling,
  // the same reversed normal gives the head-on values again.
  expect_near(draw({"vs_main", "fs_main_nocull", 1.0f}), {141, 70, 255, 255});
  // The default grey whatever the texture: 1.1 x 0.603 = 0.6633.
  expect_near(draw({"vs_main", "fs_main", -1.0f, 1}), {169, 169, 169, 255});
  // Only 1 switches the grey on.
  expect_near(draw({"vs_main", "fs_main", -1.0f, 2}), {141, 70, 255, 255});
  // sRGB: the linear texel 128/255 encodes to 0.7354, x 1.1.
  expect_near(draw({"vs_main", "fs_main", -1.0f, 0, 1, {128, 128, 128, 255}}), {206, 206, 206, 255});
}

// Image quads use only position and uv, so normal_z is left at 0 and goes unused.
TEST_F(PreviewShaderTest, ImageQuads) {
  // With sRGB off, fs_image_main returns the texel unchanged, its alpha of 77 included.
  expect_near(draw({"vs_image_main", "fs_image_main", 0, 0, 0, {200, 10, 30, 77}}), {200, 10, 30, 77});
  // For the texel (200, 10, 30), the expected grey is 200 in each colour channel, and alpha is
  // forced to 255.
  expect_near(draw({"vs_image_main", "fs_image_grayscale", 0, 0, 0, {200, 10, 30, 77}}), {200, 200, 200, 255});
  // sRGB encoding of the sampled colour: 128/255 takes the power curve to 188; alpha is kept.
  expect_near(draw({"vs_image_main", "fs_image_main", 0, 0, 1, {1, 128, 255, 77}}), {13, 188, 255, 77});
  // Only red is non-zero, at 128, and the grey expected is 188, the sRGB value of 128 shown in the
  // case above.
  expect_near(draw({"vs_image_main", "fs_image_grayscale", 0, 0, 1, {128, 0, 0, 77}}), {188, 188, 188, 255});
}

}  // namespace
}  // namespace vantor::gpu
