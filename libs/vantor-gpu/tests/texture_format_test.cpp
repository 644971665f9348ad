/*
 * Tests the texture format table. Every format below TEXTURE_FORMAT_COUNT must have a unique name
 * and a defined Vulkan format, and selected names use the WebGPU spelling. Block size, bytes per
 * block and sample kind are pinned for a spread of uncompressed, depth, stencil and compressed
 * formats. A last test spot-checks the compressed, sRGB, depth and stencil predicates.
 */
#include "vantor/gpu/texture_format.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace vantor::gpu {
namespace {

using enum TextureFormat;

TEST(TextureFormat, NamesAreTheWebGpuNamesAndUnique) {
  std::set<std::string_view> names;
  // The cast walks the values 0 to TEXTURE_FORMAT_COUNT - 1, so a format numbered at or above the
  // count would go unchecked.
  for (std::size_t i = 0; i < TEXTURE_FORMAT_COUNT; ++i) {
    auto f = static_cast<TextureFormat>(i);
    // insert reports false in second when the name is already in the set, which marks a duplicate.
    EXPECT_TRUE(names.insert(texture_format_name(f)).second) << texture_format_name(f);
    EXPECT_NE(texture_format_vk(f), VK_FORMAT_UNDEFINED) << texture_format_name(f);
  }
  EXPECT_EQ(texture_format_name(Rgba8UnormSrgb), "rgba8unorm-srgb");
  EXPECT_EQ(texture_format_name(Bc7RgbaUnormSrgb), "bc7-rgba-unorm-srgb");
  EXPECT_EQ(texture_format_name(Depth24PlusStencil8), "depth24plus-stencil8");
  EXPECT_EQ(texture_format_name(Astc10x8UnormSrgb), "astc-10x8-unorm-srgb");
}

// Depth24Plus and both combined depth-stencil formats have a copy size of 0, while Depth16Unorm
// has 2 and Depth32Float has 4. Stencil8 samples as None. Compressed blocks are 8 or 16 bytes, and
// ASTC blocks may be non-square, as with 10 x 8.
TEST(TextureFormat, BlockGeometryAndCopySize) {
  struct Case {
    TextureFormat format;
    BlockSize block;
    std::uint32_t copy_size;
    SampleKind sample;
  };
  const Case cases[] = {
      {R8Unorm, {1, 1}, 1, SampleKind::Float},
      {Rg16Snorm, {1, 1}, 4, SampleKind::Float},
      {Rgba16Float, {1, 1}, 8, SampleKind::Float},
      {Rgba32Float, {1, 1}, 16, SampleKind::Float},
      {Rgba32Uint, {1, 1}, 16, SampleKind::Uint},
      {R8Sint, {1, 1}, 1, SampleKind::Sint},
      {Stencil8, {1, 1}, 1, SampleKind::None},
      {Depth16Unorm, {1, 1}, 2, SampleKind::Depth},
      {Depth32Float, {1, 1}, 4, SampleKind::Depth},
      {Depth24Plus, {1, 1}, 0, SampleKind::Depth},
      {Depth24PlusStencil8, {1, 1}, 0, SampleKind::Depth},
      {Depth32FloatStencil8, {1, 1}, 0, SampleKind::Depth},
      {Bc1RgbaUnorm, {4, 4}, 8, SampleKind::Float},
      {Bc4RSnorm, {4, 4}, 8, SampleKind::Float},
      {Bc5RgUnorm, {4, 4}, 16, SampleKind::Float},
      {Bc7RgbaUnormSrgb, {4, 4}, 16, SampleKind::Float},
      {Etc2Rgb8a1Unorm, {4, 4}, 8, SampleKind::Float},
      {Etc2Rgba8Unorm, {4, 4}, 16, SampleKind::Float},
      {EacR11Snorm, {4, 4}, 8, SampleKind::Float},
      {EacRg11Unorm, {4, 4}, 16, SampleKind::Float},
      {Astc10x8Unorm, {10, 8}, 16, SampleKind::Float},
      {Astc12x12UnormSrgb, {12, 12}, 16, SampleKind::Float},
  };
  for (const Case& c : cases) {
    // Each failure below is labelled with the format's name.
    SCOPED_TRACE(texture_format_name(c.format));
    EXPECT_EQ(texture_format_block_size(c.format), c.block);
    EXPECT_EQ(texture_format_block_copy_size(c.format), c.copy_size);
    EXPECT_EQ(texture_format_sample_kind(c.format), c.sample);
  }
}

TEST(TextureFormat, Classes) {
  EXPECT_TRUE(texture_format_is_compressed(Bc1RgbaUnorm));
  EXPECT_TRUE(texture_format_is_compressed(Astc4x4Unorm));
  EXPECT_FALSE(texture_format_is_compressed(Depth32FloatStencil8));
  EXPECT_TRUE(texture_format_is_srgb(Bgra8UnormSrgb));
  EXPECT_FALSE(texture_format_is_srgb(Bgra8Unorm));
  // aspect_of combines has_depth and has_stencil, so these predicates decide which image aspects a
  // format's views get: Stencil8 gets only the stencil aspect, Depth32Float only depth.
  EXPECT_TRUE(texture_format_has_stencil(Depth24PlusStencil8));
  EXPECT_FALSE(texture_format_has_stencil(Depth32Float));
  EXPECT_TRUE(texture_format_has_depth(Depth32Float));
  EXPECT_FALSE(texture_format_has_depth(Stencil8));
}

}  // namespace
}  // namespace vantor::gpu
