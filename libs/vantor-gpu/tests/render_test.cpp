// The layer's drawing path with the preview shader: a 4x multisampled target resolved into a
// single-sample one, a depth buffer, vertex and index buffers, line polygon mode and line
// lists, read back through a padded buffer. Plus the orderly refusals of bad arguments.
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

// The multisampled, resolve and depth targets all share this 16 x 16 size.
constexpr std::uint32_t TARGET_SIZE = 16;
// render_ok keeps the first 64 bytes of each 256-byte row when it packs the frame.
constexpr std::uint32_t PADDED_ROW = 256;  // 16 pixels x 4 bytes, rounded up to 256

// Matches grid_layout: position at byte 0, colour at byte 12, 24-byte stride via sizeof.
struct GridVertex {
  float position[3];
  float color[3];
};

// A byte view of a vector, as Buffer::create_init takes it.
template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
  return std::as_bytes(std::span(v));
}

class RenderTest : public testing::GpuTest {
 protected:
  // Builds the camera binding, the targets and the read-back buffer afresh for each test; each
  // create result is dereferenced directly.
  void SetUp() override {
    GpuTest::SetUp();
    // Without a device from the base set-up, gpu() cannot be used, so set-up stops here.
    if (HasFatalFailure()) return;
    CameraUniform camera;  // identity matrices: clip space is world space
    for (float* m : {camera.view_matrix, camera.inverse_view_matrix, camera.projection_matrix, camera.model_matrix,
                     camera.inverse_model_matrix}) {
      for (int i = 0; i < 4; ++i) m[i * 5] = 1.0f;
    }
    // With identity matrices, a vertex's x and y are clip coordinates and its z is its depth.
    uniform_ = std::move(*Buffer::create_init(gpu(), std::as_bytes(std::span(&camera, 1)), BufferUsage::Uniform));
    const BindGroupLayoutEntry entry{0, ShaderStage::Vertex | ShaderStage::Fragment, BindingType::UniformBuffer};
    camera_layout_ = std::move(*BindGroupLayout::create(gpu(), std::span(&entry, 1)));
    const BindGroupEntry bind{.binding = 0, .buffer = &uniform_};
    camera_group_ = std::move(*BindGroup::create(gpu(), camera_layout_, std::span(&bind, 1)));
    // The 4-sample colour target is resolved into resolve_; only resolve_ has CopySrc, because
    // only it is read back.
    msaa_ = std::move(*Texture::create(gpu(), {TARGET_SIZE, TARGET_SIZE, TextureFormat::Rgba8Unorm, 4, TextureUsage::RenderAttachment}));
    resolve_ = std::move(*Texture::create(gpu(), {TARGET_SIZE, TARGET_SIZE, TextureFormat::Rgba8Unorm, 1,
                                                  TextureUsage::RenderAttachment | TextureUsage::CopySrc}));
    // The depth buffer has 4 samples to match msaa_ and the pipelines' sample_count.
    depth_ = std::move(*Texture::create(gpu(), {TARGET_SIZE, TARGET_SIZE, TextureFormat::Depth32Float, 4, TextureUsage::RenderAttachment}));
    // 256 bytes x 16 rows = 4096 bytes.
    read_back_ = std::move(*Buffer::create(gpu(), PADDED_ROW * TARGET_SIZE, BufferUsage::MapRead | BufferUsage::CopyDst));
  }

  // Every pipeline here has 4 samples, an Rgba8Unorm colour target and a Depth32Float test with
  // Less, so it fits the targets built in SetUp.
  RenderPipeline pipeline(std::string_view vs, std::string_view fs, std::vector<VertexBufferLayout> buffers,
                          Topology topology, PolygonMode mode) {
    RenderPipelineDesc desc;
    desc.bind_group_layouts = {&camera_layout_};
    desc.shader = &gpu().preview_shader();
    desc.vertex_entry = vs;
    desc.fragment_entry = fs;
    desc.vertex_buffers = std::move(buffers);
    desc.topology = topology;
    desc.polygon_mode = mode;
    desc.color_format = TextureFormat::Rgba8Unorm;
    desc.depth = DepthState{TextureFormat::Depth32Float, true, CompareFunction::Less};
    desc.sample_count = 4;
    auto p = RenderPipeline::create(gpu(), desc);
    EXPECT_TRUE(p) << p.error().describe();
    // On failure, an empty pipeline is returned so the test goes on to its pixel checks, which
    // then fail.
    return p ? std::move(*p) : RenderPipeline{};
  }

  // One buffer holding GridVertex: position in location 0, colour in location 1.
  static std::vector<VertexBufferLayout> grid_layout() {
    return {{sizeof(GridVertex), {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}}}};
  }

  // A bind group set before any pipeline is refused, and nothing of that encoder is submitted.
  void expect_bind_group_without_pipeline_refused() {
    auto encoder = CommandEncoder::create(gpu());
    ASSERT_TRUE(encoder);
    encoder->begin_render_pass({.target = &msaa_, .resolve_target = &resolve_}, DepthAttachment{&depth_, 1.0f});
    // No set_pipeline came before this call, and nothing here stops recording, so the fault has to
    // show up at submit.
    encoder->set_bind_group(0, camera_group_);
    encoder->end_render_pass();
    auto done = encoder->submit();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, GpuErrorKind::InvalidArgument);
  }

  // Records one pass cleared to grey, runs `draw` inside it, resolves and reads back; returns
  // the frame as packed RGBA rows.
  template <class Draw>
  std::vector<std::uint8_t> render_ok(Draw draw) {
    auto encoder = CommandEncoder::create(gpu());
    EXPECT_TRUE(encoder);
    // The clear of 0.2 reads back as 51; depth is cleared to 1.0, so any z below 1 passes the Less
    // test.
    encoder->begin_render_pass({.target = &msaa_, .resolve_target = &resolve_, .clear = {0.2, 0.2, 0.2, 1.0}},
                               DepthAttachment{&depth_, 1.0f});
    draw(*encoder);
    encoder->end_render_pass();
    // The resolved single-sample image is copied, not the multisampled one.
    encoder->copy_texture_to_buffer(resolve_, read_back_, PADDED_ROW);
    auto done = encoder->submit();
    EXPECT_TRUE(done) << done.error().describe();
    auto mapped = read_back_.read();
    EXPECT_TRUE(mapped);
    std::vector<std::uint8_t> frame(TARGET_SIZE * TARGET_SIZE * 4);
    // Row r is read from byte r x 256 and packed to r x 64.
    for (std::uint32_t r = 0; r < TARGET_SIZE; ++r) std::memcpy(&frame[r * TARGET_SIZE * 4], mapped->data() + r * PADDED_ROW, TARGET_SIZE * 4);
    return frame;
  }

  static std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& frame, std::uint32_t x, std::uint32_t y) {
    // Row-major: pixel (10, 2) starts at (2 x 16 + 10) x 4 = 168.
    const std::size_t at = (std::size_t{y} * TARGET_SIZE + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
  }

  Buffer uniform_;
  BindGroupLayout camera_layout_;
  BindGroup camera_group_;
  Texture msaa_, resolve_, depth_;
  Buffer read_back_;
};

using Rgba = std::array<std::uint8_t, 4>;
// The clear colour 0.2 x 255 = 51.
constexpr Rgba GREY{51, 51, 51, 255};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba GREEN{0, 255, 0, 255};

// Pixel centres map to clip x = (x + 0.5) / 8 - 1 and y = 1 - (y + 0.5) / 8. The red triangle
// covers centres where y > x. At (10, 2), 0.6875 > 0.3125, so it is red. At (10, 13), -0.6875 <
// 0.3125, so it is green. Red at depth 0.2 stays in front of the later green at 0.8 under Less.
TEST_F(RenderTest, DepthDecidesAndRowZeroIsTheTop) {
  // A near red triangle over the top-left half (clip y = +1 is the first row), a far green quad
  // over everything, drawn after it through an index buffer.
  const std::vector<GridVertex> vertices = {
      {{-1, 1, 0.2f}, {1, 0, 0}}, {{1, 1, 0.2f}, {1, 0, 0}},   {{-1, -1, 0.2f}, {1, 0, 0}},
      {{-1, -1, 0.8f}, {0, 1, 0}}, {{1, -1, 0.8f}, {0, 1, 0}}, {{1, 1, 0.8f}, {0, 1, 0}}, {{-1, 1, 0.8f}, {0, 1, 0}},
  };
  // 0-2 is the red triangle; 3,4,5 and 3,5,6 are the two halves of the green quad.
  const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
  auto vbuf = Buffer::create_init(gpu(), bytes_of(vertices), BufferUsage::Vertex);
  auto ibuf = Buffer::create_init(gpu(), bytes_of(indices), BufferUsage::Index);
  ASSERT_TRUE(vbuf && ibuf);
  RenderPipeline p = pipeline("vs_grid_main", "fs_grid_main", grid_layout(), Topology::TriangleList, PolygonMode::Fill);
  const auto frame = render_ok([&](CommandEncoder& e) {
    e.set_pipeline(p);
    e.set_bind_group(0, camera_group_);
    e.set_vertex_buffer(0, *vbuf);
    e.set_index_buffer(*ibuf, IndexFormat::Uint32);
    e.draw_indexed(9);
  });
  EXPECT_EQ(pixel(frame, 1, 1), RED);
  EXPECT_EQ(pixel(frame, 14, 14), GREEN);
  EXPECT_EQ(pixel(frame, 2, 10), RED);
  EXPECT_EQ(pixel(frame, 10, 2), RED);
  EXPECT_EQ(pixel(frame, 10, 13), GREEN);
}

TEST_F(RenderTest, LineModeDrawsOnlyEdgesAndBonesAreLines) {
  const std::vector<GridVertex> triangle = {
      {{-0.9f, -0.9f, 0.5f}, {1, 0, 0}}, {{0.9f, -0.9f, 0.5f}, {1, 0, 0}}, {{-0.9f, 0.9f, 0.5f}, {1, 0, 0}}};
  auto vbuf = Buffer::create_init(gpu(), bytes_of(triangle), BufferUsage::Vertex);
  // Column 12's centre is at clip x = 12.5 / 8 - 1 = 0.5625.
  const std::vector<float> bone = {0.5625f, -1.0f, 0.5f, 0.5625f, 1.0f, 0.5f};  // down column 12's centre
  auto bbuf = Buffer::create_init(gpu(), bytes_of(bone), BufferUsage::Vertex);
  ASSERT_TRUE(vbuf && bbuf);
  RenderPipeline wire = pipeline("vs_grid_main", "fs_grid_main", grid_layout(), Topology::TriangleList, PolygonMode::Line);
  // Stride 12: only a position, in location 0.
  RenderPipeline bones = pipeline("vs_bone_main", "fs_bone_main", {{12, {{VertexFormat::Float32x3, 0, 0}}}},
                                  Topology::LineList, PolygonMode::Fill);
  const auto frame = render_ok([&](CommandEncoder& e) {
    e.set_pipeline(wire);
    e.set_bind_group(0, camera_group_);
    e.set_vertex_buffer(0, *vbuf);
    e.draw(3);
    e.set_pipeline(bones);
    e.set_bind_group(0, camera_group_);
    e.set_vertex_buffer(0, *bbuf);
    e.draw(2);
  });
  // Pixel (4, 8) sits at clip (-0.4375, -0.0625), inside the triangle but away from its edges.
  EXPECT_EQ(pixel(frame, 4, 8), GREY);  // inside the triangle: not filled
  int red = 0, bone_coloured = 0;
  for (std::uint32_t y = 0; y < TARGET_SIZE; ++y) {
    // The bone's red is 0.153 x 255 = 39, so only the triangle's edges pass the test against 100.
    for (std::uint32_t x = 0; x < TARGET_SIZE; ++x) red += pixel(frame, x, y)[0] > 100 ? 1 : 0;
    const Rgba b = pixel(frame, 12, y);
    // The bone colour gives blue 212 and red 39, which passes both tests.
    bone_coloured += (b[2] > 150 && b[0] < 100) ? 1 : 0;
  }
  EXPECT_GT(red, 20);  // the three edges
  // The bound is below 16 because the triangle's bottom edge and its diagonal both cross column 12
  // at the bone's depth of 0.5.
  EXPECT_GE(bone_coloured, 12);  // (0.153, 0.608, 0.831) down the bone's column
}

TEST_F(RenderTest, RecordingFaultsAreReportedAtSubmit) {
  expect_bind_group_without_pipeline_refused();

  auto encoder = CommandEncoder::create(gpu());
  ASSERT_TRUE(encoder);
  // A draw with no render pass begun is recorded without complaint and is refused only at submit.
  encoder->draw(3);  // outside a pass
  auto done = encoder->submit();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, GpuErrorKind::InvalidArgument);

  auto texture = Texture::create(gpu(), {4, 4, TextureFormat::Rgba8Unorm, 1, TextureUsage::CopyDst | TextureUsage::TextureBinding});
  ASSERT_TRUE(texture);
  auto upload = CommandEncoder::create(gpu());
  // A 4 x 4 Rgba8Unorm texture needs 64 bytes at 16 per row; one byte is left short.
  const std::vector<std::uint8_t> short_data(4 * 4 * 4 - 1);
  upload->write_texture(*texture, short_data, 16);
  done = upload->submit();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, GpuErrorKind::InvalidArgument);
  // The error's value matches the 63 bytes supplied.
  EXPECT_EQ(done.error().value, 63);
}

TEST_F(RenderTest, RefusesBadObjects) {
  // One past the adapter's own maximum side.
  const std::uint32_t too_big = gpu().limits().max_texture_dimension_2d + 1;
  struct Case {
    TextureDesc desc;
    GpuErrorKind kind;
  };
  // The cases are a zero width, a side one too big, 2 samples, BC7 as a render target, and a
  // 4-sample BC7 texture; the format cases report UnsupportedFormat and the others
  // InvalidArgument.
  const Case cases[] = {
      {{0, 4, TextureFormat::Rgba8Unorm, 1, TextureUsage::TextureBinding}, GpuErrorKind::InvalidArgument},
      {{too_big, 1, TextureFormat::R8Unorm, 1, TextureUsage::TextureBinding}, GpuErrorKind::InvalidArgument},
      {{4, 4, TextureFormat::Rgba8Unorm, 2, TextureUsage::RenderAttachment}, GpuErrorKind::InvalidArgument},
      {{4, 4, TextureFormat::Bc7RgbaUnorm, 1, TextureUsage::RenderAttachment}, GpuErrorKind::UnsupportedFormat},
      {{4, 4, TextureFormat::Bc7RgbaUnorm, 4, TextureUsage::TextureBinding}, GpuErrorKind::UnsupportedFormat},
  };
  for (const Case& c : cases) {
    auto t = Texture::create(gpu(), c.desc);
    ASSERT_FALSE(t) << texture_format_name(c.desc.format);
    EXPECT_EQ(t.error().kind, c.kind) << t.error().describe();
  }
  // The largest side the adapter allows is accepted, also above 8192.
  const std::uint32_t max_side = gpu().limits().max_texture_dimension_2d;
  // The maximum itself is accepted, however far it lies above 8192.
  EXPECT_TRUE(Texture::create(gpu(), {max_side, 1, TextureFormat::R8Unorm, 1, TextureUsage::TextureBinding}));

  // An integer texture cannot fill a float binding; a linear sampler not a non-filtering one.
  auto uint_texture = Texture::create(gpu(), {2, 2, TextureFormat::Rgba8Uint, 1, TextureUsage::TextureBinding});
  auto linear = Sampler::create(gpu(), {.mag_filter = FilterMode::Linear});
  ASSERT_TRUE(uint_texture && linear);
  const BindGroupLayoutEntry entries[] = {{0, ShaderStage::Fragment, BindingType::UnfilterableFloatTexture},
                                          {1, ShaderStage::Fragment, BindingType::NonFilteringSampler}};
  auto layout = BindGroupLayout::create(gpu(), entries);
  ASSERT_TRUE(layout);
  auto group = BindGroup::create(gpu(), *layout, std::array{BindGroupEntry{.binding = 0, .texture = &*uint_texture},
                                                            BindGroupEntry{.binding = 1, .sampler = &*linear}});
  ASSERT_FALSE(group);
  EXPECT_EQ(group.error().kind, GpuErrorKind::UnsupportedFormat);
  // The error's value carries the offending format's enum number.
  EXPECT_EQ(group.error().value, static_cast<std::int64_t>(TextureFormat::Rgba8Uint));

  auto buffer = Buffer::create(gpu(), 8, BufferUsage::Uniform);
  ASSERT_TRUE(buffer);
  const std::array<std::byte, 4> four{};
  // 4 bytes at offset 4 end exactly at the buffer's 8 bytes; at offset 5 they would end at 9.
  EXPECT_TRUE(buffer->write(4, four));
  EXPECT_FALSE(buffer->write(5, four));
  // A zero-sized buffer is refused.
  EXPECT_FALSE(Buffer::create(gpu(), 0, BufferUsage::Uniform));
}

}  // namespace
}  // namespace vantor::gpu
