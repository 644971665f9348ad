/*
 * Checks the viewport renderer on a real GPU by loading content, rendering a frame and reading its
 * pixels back. Content reaches it directly through set_model, set_image and set_material, while
 * camera and display toggles go through the preview controller via `send`, so those paths are
 * exercised the way a user drives them. The fixture's `project` uses the view and projection
 * matrices the renderer uploads, so the expected pixel positions follow the live camera. Line
 * checks accept any of the partial colours four-sample coverage can produce. Refusals are checked
 * to leave the earlier content, label and frame untouched.
 */
#include "vantor/viewport/viewport_renderer.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/texture/image_format.h"
#include "vantor/viewport/preview_controller.h"
#include "viewport_test_support.h"

namespace vantor::viewport {
namespace {

using testing::close;
using testing::FAR;
using testing::MAYA;
using testing::pixel;
using testing::Pixel;
using testing::save_frame;
using texture::ImageFormat;

constexpr Pixel BACKGROUND = {17, 17, 17, 255};  // 0.066
// Grid line colour at full coverage; thinner coverage blends it toward BACKGROUND, which
// `line_coverage` accounts for.
constexpr Pixel GRID_GREY = {178, 178, 178, 255};
// Colour of the centre line along X, searched for with `line_near` like the grey grid lines.
constexpr Pixel BONE_BLUE = {39, 155, 212, 255};

// Whether `p` is `line` covering k of the 4 samples of a pixel over `under` (k = 1 to 4).
bool line_coverage(Pixel p, Pixel line, Pixel under = BACKGROUND) {
  // Starts at k = 1, so a pixel of pure `under` colour (k = 0) never counts as a line.
  for (int k = 1; k <= 4; ++k) {
    Pixel blend;
    // Rounded per-channel blend: grey 178 over 17 at k = 2 gives (356 + 34) / 4 = 97.5, rounded to
    // 98; alpha stays 255 since both inputs are 255.
    for (int i = 0; i < 4; ++i) blend[i] = static_cast<std::uint8_t>(std::lround((k * line[i] + (4 - k) * under[i]) / 4.0));
    if (close(p, blend)) return true;
  }
  return false;
}

// Searches a (2 * radius + 1) square around the projected point, whose coordinates are truncated
// to whole pixels; radius 0 checks a single pixel.
bool line_near(const ViewportFrame& frame, std::array<float, 2> at, Pixel line, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = static_cast<int>(at[0]) + dx;
      const int y = static_cast<int>(at[1]) + dy;
      // Pixels outside the frame are skipped, so near an edge fewer pixels are tried and an empty
      // search returns false.
      if (x < 0 || y < 0 || x >= static_cast<int>(frame.width) || y >= static_cast<int>(frame.height)) continue;
      if (line_coverage(pixel(frame, x, y), line)) return true;
    }
  }
  return false;
}

class ViewportRendererTest : public testing::ControllerTest {
 protected:
  // Every message uses the same FAR and MAYA arguments, so camera changes in these tests take the
  // same controller path each time.
  void send(ViewportMessage message) { controller().update(message, FAR, MAYA); }

  // The pixel a world point lands on with the current perspective camera.
  std::array<float, 2> project(Vector3 p) {
    // Reads the matrices back from the uniform the renderer uploads rather than recomputing them,
    // so projected points match what was actually drawn.
    const auto& u = renderer().camera_uniform();
    Mat4 view, proj;
    // 64 bytes are the 16 floats of a column-major matrix, the layout `apply` indexes with c * 4 +
    // row.
    std::memcpy(view.data(), u.view_matrix, 64);
    std::memcpy(proj.data(), u.projection_matrix, 64);
    auto apply = [](const Mat4& m, std::array<float, 4> v) {
      std::array<float, 4> r{};
      for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) r[row] += m[c * 4 + row] * v[c];
      }
      return r;
    };
    // The world point, with w = 1, goes through the view and then the projection into clip space.
    const auto clip = apply(proj, apply(view, {p.x, p.y, p.z, 1}));
    const float w = renderer().size()[0], h = renderer().size()[1];
    // Perspective divide, then NDC to pixels with y flipped so NDC +1 is row 0; NDC (0, 0) on 256
    // x 256 lands on (128, 128).
    return {(clip[0] / clip[3] + 1) * 0.5f * w, (1 - clip[1] / clip[3]) * 0.5f * h};
  }

  // Turns the orbit camera to the horizon (polar pi / 2): the eye sits on +X looking at the origin.
  void look_head_on() {
    // A vertical drag of (pi / 2 - 1.4137167) x 200, about 31.4, turns the polar angle from its
    // starting value to pi / 2, which the assertion below confirms.
    send({ViewportMessage::Drag{MouseButton::Left, 0.0f, (1.5707964f - 1.4137167f) * 200.0f, {false, false, true}}});
    // An ASSERT in a void helper only returns from the helper; the calling test keeps running
    // after a failure here.
    ASSERT_NEAR(renderer().camera().polar, 1.5707964f, 1e-5f);
  }
};

TEST_F(ViewportRendererTest, FreshFrameShowsBackgroundAndGrid) {
  // A fresh renderer is 256 x 256 with no content and the grid shown.
  const ViewportFrame frame = renderer().render();
  save_frame(frame, "fresh");
  ASSERT_EQ(frame.width, 256u);
  ASSERT_EQ(frame.height, 256u);
  ASSERT_EQ(frame.pixels.size(), 256u * 256u * 4u);
  // Corners and points away from the grid lines must be exactly the clear colour.
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {10, 10}, {128, 60}}) {
    EXPECT_EQ(pixel(frame, x, y), BACKGROUND) << x << ", " << y;
  }
  // The blue centre line along X runs from the target towards the eye, down the middle.
  EXPECT_TRUE(line_near(frame, project({40, 0, 0}), BONE_BLUE));
  EXPECT_TRUE(line_near(frame, project({60, 0, 0}), BONE_BLUE));
  // Grey lines of the grid near the eye.
  EXPECT_TRUE(line_near(frame, project({20, 0, 42}), GRID_GREY));
  EXPECT_TRUE(line_near(frame, project({62, 0, -4}), GRID_GREY));
  // With radius 0 only one pixel is checked: two units off the X axis there must be no blue.
  EXPECT_FALSE(line_near(frame, project({62, 0, -2}), BONE_BLUE, 0));

  // Without the grid only the clear colour is left.
  send({ViewportMessage::ToggleGrid{}});
  // Every pixel, alpha included, is checked after hiding the grid.
  const ViewportFrame empty = renderer().render();
  for (std::size_t i = 0; i < empty.pixels.size(); i += 4) {
    ASSERT_EQ((Pixel{empty.pixels[i], empty.pixels[i + 1], empty.pixels[i + 2], empty.pixels[i + 3]}), BACKGROUND);
  }
}

TEST_F(ViewportRendererTest, GreyCubeSeenHeadOnHasTheShadedValue) {
  // The empty image list leaves the cube on the grey fallback texture.
  ASSERT_TRUE(renderer().set_model("cube", testing::cube_model(20), {}));
  look_head_on();
  // The grid is hidden so the centre pixel shows only the cube.
  send({ViewportMessage::ToggleGrid{}});
  const ViewportFrame textured = renderer().render();
  save_frame(textured, "cube_grey_texture");
  // The grey fallback texture (161) lit head-on: 161 x 1.1 = 177.
  EXPECT_TRUE(close(pixel(textured, 128, 128), {177, 177, 177, 255})) << int{pixel(textured, 128, 128)[0]};

  send({ViewportMessage::ToggleShaded{}});
  // The toggle reaches the GPU as the uniform's `default_shaded` flag.
  EXPECT_EQ(renderer().camera_uniform().default_shaded, 1u);
  const ViewportFrame shaded = renderer().render();
  save_frame(shaded, "cube_default_shaded");
  // Default shading lit head-on: 1.1 x 0.603 = 0.6633, 169 in bytes.
  EXPECT_TRUE(close(pixel(shaded, 128, 128), {169, 169, 169, 255})) << int{pixel(shaded, 128, 128)[0]};
  // A corner outside the cube keeps the clear colour.
  EXPECT_EQ(pixel(shaded, 5, 5), BACKGROUND);
}

TEST_F(ViewportRendererTest, WireframeDiffersFromSolid) {
  ASSERT_TRUE(renderer().set_model("cube", testing::cube_model(20), {}));
  look_head_on();
  send({ViewportMessage::ToggleGrid{}});
  const ViewportFrame solid = renderer().render();
  send({ViewportMessage::ToggleWireframe{}});
  EXPECT_TRUE(renderer().wireframe());
  const ViewportFrame wire = renderer().render();
  save_frame(solid, "solid");
  save_frame(wire, "wireframe");
  ASSERT_EQ(solid.pixels.size(), wire.pixels.size());
  EXPECT_NE(solid.pixels, wire.pixels);
  auto lit = [](const ViewportFrame& f) {
    std::size_t n = 0;
    // Counts pixels whose red byte is over 100: lit cube pixels (about 177) count, the background
    // (17) does not.
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) n += f.pixels[i] > 100;
    return n;
  };
  EXPECT_GT(lit(solid), 4000u);
  EXPECT_GT(lit(wire), 0u);
  // Wireframe must light fewer than a quarter as many pixels as the solid cube.
  EXPECT_LT(lit(wire) * 4, lit(solid));
  // Inside a face, off its edges, only the clear colour shows.
  EXPECT_EQ(pixel(wire, 128 + 12, 128 - 30), BACKGROUND);
}

TEST_F(ViewportRendererTest, BonesShowThroughTheMesh) {
  model::Model model = testing::cube_model(20);
  model::Bone root;
  root.parent = -1;
  model::Bone child;
  child.parent = 0;
  child.world_position = {0, 15, 0};  // inside the cube
  model.skeleton.bones = {root, child};
  ASSERT_TRUE(renderer().set_model("cube with bones", std::move(model), {}));
  look_head_on();
  send({ViewportMessage::ToggleGrid{}});
  // Checks five pixels in a row for blue exceeding red by more than 40; grey cube and background
  // pixels have equal channels and never pass.
  auto bluish_near = [](const ViewportFrame& f, int x, int y) {
    for (int dx = -2; dx <= 2; ++dx) {
      const Pixel p = pixel(f, x + dx, y);
      // The bytes are promoted to int, so p[0] + 40 cannot wrap.
      if (p[2] > p[0] + 40) return true;
    }
    return false;
  };
  const ViewportFrame with_bones = renderer().render();
  save_frame(with_bones, "bones_through_mesh");
  // Rows 110 and 100 lie above the centre on screen, along the bone toward the child inside the
  // cube, so blue there means bones are drawn through the mesh.
  EXPECT_TRUE(bluish_near(with_bones, 128, 110));
  EXPECT_TRUE(bluish_near(with_bones, 128, 100));
  EXPECT_FALSE(bluish_near(with_bones, 128, 80));  // above the child bone
  send({ViewportMessage::ToggleBones{}});
  const ViewportFrame without = renderer().render();
  EXPECT_FALSE(bluish_near(without, 128, 110));
}

TEST_F(ViewportRendererTest, ImageAtZoom100ShowsItsTexels) {
  // 16 x 16 image, one colour per quadrant: red, green on top, blue, white below.
  auto quadrants = [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    if (y < 8) return x < 8 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 255};
    return x < 8 ? std::array<std::uint8_t, 4>{0, 0, 255, 255} : std::array<std::uint8_t, 4>{255, 255, 255, 255};
  };
  // Four bytes per texel; `quadrants` supplies each texel's colour.
  ASSERT_TRUE(renderer().set_image("quadrants", testing::make_image(ImageFormat::R8G8B8A8_UNORM, 16, 16, 4, quadrants)));
  // A 16 x 16 image fits a 256 x 256 viewport, so it is shown at zoom 100 with the orthographic
  // camera.
  EXPECT_EQ(renderer().image_zoom(), 100u);
  EXPECT_EQ(renderer().camera_mode(), CameraMode::Orthographic);
  EXPECT_EQ(renderer().label(), "quadrants");
  const ViewportFrame frame = renderer().render();
  save_frame(frame, "image_zoom_100");
  // The quad spans pixels 119 to 136 (-1 to 16 shifted by (256 - 16) / 2).
  EXPECT_EQ(pixel(frame, 122, 122), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(frame, 132, 122), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(frame, 122, 132), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(frame, 132, 132), (Pixel{255, 255, 255, 255}));
  // Columns 117 and 138 lie just outside the 119 to 136 span of the quad.
  EXPECT_EQ(pixel(frame, 117, 128), BACKGROUND);
  EXPECT_EQ(pixel(frame, 138, 128), BACKGROUND);
  // No grid behind images.
  EXPECT_EQ(pixel(frame, 128, 200), BACKGROUND);
}

TEST_F(ViewportRendererTest, SingleChannelAndSrgbImages) {
  // With one byte per texel only the first returned byte is stored; the grey path shows it in all
  // three channels with alpha 255.
  ASSERT_TRUE(renderer().set_image("r8", testing::make_image(ImageFormat::R8_UNORM, 8, 8, 1, [](auto, auto) {
    return std::array<std::uint8_t, 4>{200, 0, 0, 0};
  })));
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{200, 200, 200, 255}));

  EXPECT_TRUE(std::get<ImageContent>(renderer().content()).image->grayscale());
  // 16-bit and block-compressed single-channel formats go through the grey entry point too.
  ASSERT_TRUE(renderer().set_image("r16", testing::make_image(ImageFormat::R16_UNORM, 8, 8, 2, [](auto, auto) {
    // Stored little-endian as 0x7FFF, about half of 65535, hence roughly 128 below.
    return std::array<std::uint8_t, 4>{0xFF, 0x7F, 0, 0};
  })));
  EXPECT_TRUE(std::get<ImageContent>(renderer().content()).image->grayscale());
  EXPECT_TRUE(close(pixel(renderer().render(), 128, 128), {128, 128, 128, 255}));
  texture::Image bc4 = *texture::Image::create(ImageFormat::BC4_UNORM, 4, 4, 1);
  bc4.frames.emplace_back(std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0, 0, 0, 0, 0});  // all endpoint 0: 255
  ASSERT_TRUE(renderer().set_image("bc4", std::move(bc4)));
  EXPECT_TRUE(std::get<ImageContent>(renderer().content()).image->grayscale());
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{255, 255, 255, 255}));

  ASSERT_TRUE(renderer().set_image("rg8", testing::make_image(ImageFormat::R8G8_UNORM, 8, 8, 2, [](auto, auto) {
    return std::array<std::uint8_t, 4>{200, 100, 0, 0};
  })));
  // Two-channel images show red and green with blue 0 and alpha 255, are not treated as grey, and
  // leave the sRGB flag at 0.
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{200, 100, 0, 255}));
  EXPECT_FALSE(std::get<ImageContent>(renderer().content()).image->grayscale());
  EXPECT_EQ(renderer().camera_uniform().srgb, 0u);

  // An sRGB texture is decoded when sampled and encoded back by the shader.
  ASSERT_TRUE(renderer().set_image("srgb", testing::solid_rgba(8, 8, {128, 64, 32, 255}, ImageFormat::R8G8B8A8_UNORM_SRGB)));
  EXPECT_EQ(renderer().camera_uniform().srgb, 1u);
  const ViewportFrame frame = renderer().render();
  save_frame(frame, "srgb_image");
  // After decoding and re-encoding, the bytes must still come out within `close` of the source.
  EXPECT_TRUE(close(pixel(frame, 128, 128), {128, 64, 32, 255}));
}

struct RefusedCase {
  const char* what;
  texture::Image image;
  RenderErrorKind kind;
};

TEST_F(ViewportRendererTest, RefusedImagesLeaveTheRendererAsItWas) {
  ASSERT_TRUE(renderer().set_image("kept", testing::solid_rgba(4, 4, {1, 2, 3, 255})));
  // Created without any frame appended, so the renderer reports MissingFrames.
  texture::Image no_frames = *texture::Image::create(ImageFormat::R8G8B8A8_UNORM, 4, 4, 1);
  texture::Image short_frame = testing::solid_rgba(4, 4, {0, 0, 0, 0});
  // A 4 x 4 RGBA8 frame needs 64 bytes; one short is refused as FrameTooShort.
  short_frame.frames[0].resize(63);
  // One texel wider than the device allows, with a full-length frame, so only the size can trigger
  // the refusal.
  texture::Image huge = *texture::Image::create(ImageFormat::R8_UNORM, gpu().limits().max_texture_dimension_2d + 1, 1, 1);
  huge.frames.emplace_back(std::size_t{huge.width}, 0);
  texture::Image bc1_short = *texture::Image::create(ImageFormat::BC1_UNORM, 8, 8, 1);
  bc1_short.frames.emplace_back(16, 0);  // needs 4 blocks of 8 bytes

  // Checked before anything is allocated on the GPU.
  texture::Image claims_huge = testing::solid_rgba(4, 4, {0, 0, 0, 0}, ImageFormat::R32G32B32A32_FLOAT);
  // The claimed 16384 x 16384 RGBA32F size needs 2^32 bytes while the frame holds only the 4 x 4
  // data.
  claims_huge.width = claims_huge.height = 16384;

  RefusedCase cases[] = {
      {"R32_UINT", testing::make_image(ImageFormat::R32_UINT, 4, 4, 4, [](auto, auto) { return std::array<std::uint8_t, 4>{}; }),
       RenderErrorKind::UnsupportedFormat},
      {"B8G8R8X8_UNORM", testing::solid_rgba(4, 4, {0, 0, 0, 0}, ImageFormat::B8G8R8X8_UNORM), RenderErrorKind::UnsupportedFormat},
      {"D32_FLOAT", testing::solid_rgba(4, 4, {0, 0, 0, 0}, ImageFormat::D32_FLOAT), RenderErrorKind::UnsupportedFormat},
      {"D16_UNORM", testing::make_image(ImageFormat::D16_UNORM, 4, 4, 2, [](auto, auto) { return std::array<std::uint8_t, 4>{}; }),
       RenderErrorKind::UnsupportedFormat},
      {"no frames", std::move(no_frames), RenderErrorKind::MissingFrames},
      {"short frame", std::move(short_frame), RenderErrorKind::FrameTooShort},
      {"short compressed frame", std::move(bc1_short), RenderErrorKind::FrameTooShort},
      {"huge claimed size", std::move(claims_huge), RenderErrorKind::FrameTooShort},
      {"wider than the device", std::move(huge), RenderErrorKind::UnsupportedFormat},
  };
  // Each image is moved out, so the cases cannot be reused after the loop.
  for (RefusedCase& c : cases) {
    const auto format = c.image.format;
    auto result = renderer().set_image("refused", std::move(c.image));
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind, c.kind) << c.what << ": " << result.error().describe();
    // UnsupportedFormat errors carry the image's format enum in `value`, including the too-wide
    // case.
    if (c.kind == RenderErrorKind::UnsupportedFormat) {
      EXPECT_EQ(result.error().value, static_cast<std::int64_t>(format));
    }
    // After every refusal the label, content kind and width still belong to the 4 x 4 "kept"
    // image.
    EXPECT_EQ(renderer().label(), "kept") << c.what;
    ASSERT_TRUE(std::holds_alternative<ImageContent>(renderer().content()));
    EXPECT_EQ(std::get<ImageContent>(renderer().content()).image->width(), 4u);
  }
  // The kept image is still what gets drawn.
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{1, 2, 3, 255}));
}

TEST_F(ViewportRendererTest, CompressedImagesAreShown) {
  // One BC1 block per 4 x 4: colour 0 = colour 1 = pure red (565: F800), indices 0.
  texture::Image bc1 = *texture::Image::create(ImageFormat::BC1_UNORM, 8, 8, 1);
  // `create_frame` allocates the 32 bytes an 8 x 8 BC1 image needs, four 8-byte blocks, which the
  // loop fills.
  auto frame = bc1.create_frame();
  ASSERT_TRUE(frame);
  for (std::size_t b = 0; b < 4; ++b) {
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::memcpy((*frame)->data() + b * 8, block, 8);
  }
  ASSERT_TRUE(renderer().set_image("bc1", std::move(bc1)));
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{255, 0, 0, 255}));
}

TEST_F(ViewportRendererTest, FramesOfAnyWidthAreUnpadded) {
  for (auto [w, h] : {std::pair{100.0f, 50.0f}, {64.0f, 64.0f}, {1.0f, 1.0f}, {333.0f, 7.0f}}) {
    ASSERT_TRUE(renderer().resize({w, h}, FAR));
    const ViewportFrame frame = renderer().render();
    ASSERT_EQ(frame.width, static_cast<std::uint32_t>(w));
    ASSERT_EQ(frame.height, static_cast<std::uint32_t>(h));
    // Rows are tightly packed: 333 pixels wide means 1332 bytes per row and no padding.
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(w * h * 4));
    if (frame.width > 1) {
      EXPECT_EQ(pixel(frame, 0, 0), BACKGROUND);
    }
    // The last pixel of every row is real image data (alpha 255), not padding.
    for (std::uint32_t y = 0; y < frame.height; ++y) EXPECT_EQ(pixel(frame, frame.width - 1, y)[3], 255);
  }
  // Sides beyond the device are clamped, never refused with a crash.
  const float too_big = static_cast<float>(gpu().limits().max_texture_dimension_2d) * 2.0f;
  ASSERT_TRUE(renderer().resize({too_big, 2.0f}, FAR));
  EXPECT_EQ(renderer().target_width(), gpu().limits().max_texture_dimension_2d);
  // A NaN width and a negative height both clamp to 1.
  ASSERT_TRUE(renderer().resize({std::nanf(""), -5.0f}, FAR));
  EXPECT_EQ(renderer().target_width(), 1u);
  EXPECT_EQ(renderer().target_height(), 1u);
}

TEST_F(ViewportRendererTest, OutOfRangeIndicesAreRefused) {
  ASSERT_TRUE(renderer().set_model("good", testing::cube_model(10), {}));
  model::Model bad_face = testing::cube_model(10);
  // The cube has 24 vertices, so index 24 is one past the end and is reported in the error's
  // `value`.
  bad_face.meshes[0].faces.back()[2] = 24;  // 24 vertices
  auto result = renderer().set_model("bad face", std::move(bad_face), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, RenderErrorKind::InvalidIndex);
  EXPECT_EQ(result.error().value, 24);

  model::Model bad_bone = testing::cube_model(10);
  bad_bone.skeleton.bones.resize(2);
  // Parent 5 is out of range for a two-bone skeleton and is reported the same way.
  bad_bone.skeleton.bones[1].parent = 5;
  result = renderer().set_model("bad bone", std::move(bad_bone), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, RenderErrorKind::InvalidIndex);
  EXPECT_EQ(result.error().value, 5);
  // Neither refusal replaced the "good" model.
  EXPECT_EQ(renderer().label(), "good");
}

TEST_F(ViewportRendererTest, MeshesFallBackToTheGreyMaterial) {
  model::Model model = testing::cube_model(10);
  model.meshes.push_back(testing::cube_mesh(5));
  model.meshes.push_back(testing::cube_mesh(3));
  model.meshes.push_back(model::Mesh{});  // empty: kept, never drawn
  model.meshes[0].material = 0;
  model.meshes[1].material = std::nullopt;
  model.meshes[2].material = 1;  // one past the images: the grey default
  model.materials.resize(1);
  // Images are indexed by material: material 0 gets the red sRGB texture.
  std::vector<std::optional<texture::Image>> images;
  images.push_back(testing::solid_rgba(4, 4, {255, 0, 0, 255}, ImageFormat::R8G8B8A8_UNORM_SRGB));
  ASSERT_TRUE(renderer().set_model("materials", std::move(model), std::move(images)));
  const auto& content = std::get<ModelContent>(renderer().content());
  ASSERT_EQ(content.meshes.size(), 4u);
  // One sRGB material texture marks the content as sRGB, and the uniform flag follows it.
  EXPECT_TRUE(content.srgb);
  EXPECT_EQ(renderer().camera_uniform().srgb, 1u);
  // Mesh 0 has its own texture, while the mesh with no material and the one past the images share
  // the grey default.
  EXPECT_NE(content.meshes[0].material_handle(), content.meshes[1].material_handle());
  EXPECT_EQ(content.meshes[1].material_handle(), content.meshes[2].material_handle());
  // The empty mesh stays in the list with zero faces.
  EXPECT_EQ(content.meshes[3].face_count(), 0u);
  const ViewportFrame frame = renderer().render();
  save_frame(frame, "red_srgb_material");
  // The red texture, through linear-to-sRGB, on the lit side of the large cube.
  const Pixel centre = pixel(frame, 128, 118);
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 10);

  // A texture that cannot be uploaded becomes grey; the model is still shown.
  model::Model again = testing::cube_model(10);
  again.meshes[0].material = 0;
  again.materials.resize(1);
  std::vector<std::optional<texture::Image>> broken;
  // An integer format that cannot be sampled falls back to grey, so the model still loads and is
  // no longer marked sRGB.
  broken.push_back(testing::solid_rgba(4, 4, {0, 0, 0, 0}, ImageFormat::R8G8B8A8_UINT));
  ASSERT_TRUE(renderer().set_model("broken texture", std::move(again), std::move(broken)));
  EXPECT_FALSE(std::get<ModelContent>(renderer().content()).srgb);
}

TEST_F(ViewportRendererTest, MaterialImagesAreOrderedAndCycled) {
  std::vector<std::pair<model::TextureUsage, texture::Image>> images;
  images.emplace_back(model::TextureUsage::Albedo, testing::solid_rgba(8, 8, {1, 1, 1, 255}));
  images.emplace_back(model::TextureUsage::Normal, testing::solid_rgba(16, 16, {2, 2, 2, 255}));
  images.emplace_back(model::TextureUsage::Albedo, testing::solid_rgba(16, 8, {3, 3, 3, 255}));
  images.emplace_back(model::TextureUsage::Albedo,
                      testing::make_image(ImageFormat::R32_UINT, 4, 4, 4, [](auto, auto) { return std::array<std::uint8_t, 4>{}; }));
  // The resulting order is: the 16 x 8 albedo, the 8 x 8 albedo, the non-previewable albedo, then
  // the normal map.
  renderer().set_material("material", std::move(images));
  const auto& content = std::get<ImagesContent>(renderer().content());
  ASSERT_EQ(content.entries.size(), 4u);
  EXPECT_EQ(content.entries[0].width(), 16u);
  EXPECT_EQ(content.entries[0].height(), 8u);
  EXPECT_EQ(content.entries[1].width(), 8u);
  EXPECT_FALSE(content.entries[2].previewable());
  EXPECT_EQ(content.entries[2].format, ImageFormat::R32_UINT);
  EXPECT_EQ(content.entries[3].usage, model::TextureUsage::Normal);
  // The reported size is that of the current entry, index 0.
  EXPECT_EQ(renderer().image_size(), (std::array<float, 2>{16, 8}));
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{3, 3, 3, 255}));

  // Cycling: 1, 2 (non-previewable: nothing drawn, zoom 100, size 0 x 0), 3, 0.
  send({ViewportMessage::CycleImage{}});
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{1, 1, 1, 255}));
  send({ViewportMessage::CycleImage{}});
  EXPECT_EQ(std::get<ImagesContent>(renderer().content()).current, 2u);
  // A non-previewable entry has size 0 x 0, which fits at zoom 100 and draws nothing.
  EXPECT_EQ(renderer().image_size(), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(renderer().image_zoom(), 100u);
  EXPECT_EQ(pixel(renderer().render(), 128, 128), BACKGROUND);
  send({ViewportMessage::CycleImage{}});
  EXPECT_EQ(pixel(renderer().render(), 128, 128), (Pixel{2, 2, 2, 255}));
  send({ViewportMessage::CycleImage{}});
  EXPECT_EQ(std::get<ImagesContent>(renderer().content()).current, 0u);

  // An empty material shows neither an image nor the grid, at zoom 100.
  renderer().set_material("empty", {});
  EXPECT_EQ(renderer().image_zoom(), 100u);
  const ViewportFrame empty = renderer().render();
  EXPECT_EQ(pixel(empty, 128, 128), BACKGROUND);
  EXPECT_EQ(pixel(empty, 128, 200), BACKGROUND);  // no grid
}

TEST_F(ViewportRendererTest, ClearKeepsTheModelMatrixAndCamera) {
  model::Model model = testing::cube_model(10);
  model.up_axis = model::Axis::Z;
  ASSERT_TRUE(renderer().set_model("z up", std::move(model), {}));
  send({ViewportMessage::Zoom{10.0f}});
  // The snapshot is taken after the zoom so it includes the changed camera state.
  const Camera camera = renderer().camera();
  ASSERT_TRUE(renderer().set_image("image", testing::solid_rgba(4, 4, {9, 9, 9, 255})));
  // Showing an image switched to the orthographic camera; clearing returns to perspective with the
  // earlier perspective camera.
  renderer().clear();
  EXPECT_TRUE(std::holds_alternative<NoContent>(renderer().content()));
  EXPECT_FALSE(renderer().label());
  EXPECT_EQ(renderer().camera_mode(), CameraMode::Perspective);
  EXPECT_EQ(renderer().camera(), camera);
  Mat4 model_matrix;
  std::memcpy(model_matrix.data(), renderer().camera_uniform().model_matrix, 64);
  // The model matrix is still the Z-up one from the cleared model.
  EXPECT_EQ(model_matrix, up_axis_matrix(model::Axis::Z));
  EXPECT_EQ(renderer().image_zoom(), 100u);
}

}  // namespace
}  // namespace vantor::viewport

namespace vantor::viewport {
namespace {

TEST_F(ViewportRendererTest, HairRibbonsFollowTheMeshes) {
  model::Model model = testing::cube_model(5);
  model::Hair hair;
  // Strands of 2 and 1 segments use 3 and 2 particles, matching the 5 particles below.
  hair.segments = {2, 1};
  hair.particles = {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {0, 0, 30}, {0, 10, 30}};
  model.hairs.push_back(hair);
  ASSERT_TRUE(renderer().set_model("hair", std::move(model), {}));
  const auto& content = std::get<ModelContent>(renderer().content());
  ASSERT_EQ(content.meshes.size(), 2u);
  // The ribbons form a second mesh: 3 segments at 6 vertices and 2 faces each give 18 vertices and
  // 6 faces.
  EXPECT_EQ(content.meshes[1].vertex_count(), 18u);
  EXPECT_EQ(content.meshes[1].face_count(), 6u);
  // No skeleton is built, since the model has no bones.
  EXPECT_FALSE(content.skeleton);
  const ViewportFrame frame = renderer().render();
  save_frame(frame, "hair");
  EXPECT_EQ(frame.width, 256u);
}

}  // namespace
}  // namespace vantor::viewport
