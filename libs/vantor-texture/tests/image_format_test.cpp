/*
 * Checks the rules of the format table through the functions that use it. These are byte sizes per
 * format and dimensions, Image::create's argument checks, frame allocation across all mip levels,
 * relabelling with set_format, the sRGB, integer and block-compressed sets, the mapping to GPU
 * texture formats, and the file-type names. Each test walks a table of cases through one function.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "vantor/texture/image.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;

struct SizeCase {
  ImageFormat format;
  std::uint32_t width, height, bytes;
};

TEST(ImageByteSize, MatchesTheSizeRule) {
  // Block formats round up to whole 4x4 blocks: BC1 1x1 is one 8-byte block, and BC7 5x3 is 2x1
  // blocks of 16 bytes, giving 32. R1 packs each row into whole bytes: 3 wide is 1 byte per row,
  // 10 wide is 2. UNKNOWN, UNSIZED_119 and the out-of-range value 500 all give 0.
  const SizeCase cases[] = {
      {F::BC1_UNORM, 1, 1, 8},        {F::BC7_UNORM, 5, 3, 32},     {F::BC5_UNORM, 0, 8, 0},
      {F::R8G8B8A8_UNORM, 3, 3, 36},  {F::R1_UNORM, 3, 3, 3},       {F::R1_UNORM, 10, 2, 4},
      {F::NV12, 3, 2, 10},            {F::R8G8B8, 2, 2, 12},        {F::UNKNOWN, 100, 100, 0},
      {F::UNSIZED_119, 7, 7, 0},      {F::A8R8G8B8, 2, 1, 8},       {F::BC4_UNORM, 8, 8, 32},
      {F::R32G32B32_FLOAT, 2, 2, 48}, {F::R16_UNORM, 3, 1, 6},      {F::BC6H_UF16, 4, 4, 16},
      {F::P010, 1, 1, 3},             {static_cast<F>(500), 4, 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_byte_size(c.format, c.width, c.height), c.bytes)
        << image_format_name(c.format) << " " << c.width << "x" << c.height;
  }
}

TEST(ImageByteSize, KeepsTheLow32BitsAndTheExactSizeIn64) {
  // 65536 x 65536 RGBA8 is exactly 2^34 bytes: the record's 32-bit size wraps to 0.
  EXPECT_EQ(image_byte_size(F::R8G8B8A8_UNORM, 65536, 65536), 0u);
  EXPECT_EQ(image_byte_size_u64(F::R8G8B8A8_UNORM, 65536, 65536), std::uint64_t{1} << 34);
  EXPECT_EQ(image_byte_size_u64(F::R32G32B32A32_FLOAT, 0xFFFFFFFF, 0xFFFFFFFF),
            std::uint64_t{0xFFFFFFFF} * 16 * 0xFFFFFFFF);
}

// The format is checked first (UNKNOWN with zero sizes reports the format), then the dimensions
// (width 0 is reported before mipmaps 0), then the mip count. A successful create makes no frames.
TEST(ImageCreate, ChecksItsArgumentsInOrder) {
  auto unknown = Image::create(F::UNKNOWN, 0, 0, 0);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), TextureError::invalid_format_change(F::UNKNOWN));
  auto zero = Image::create(F::R8G8B8A8_UNORM, 0, 4, 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), TextureError::invalid_dimensions(0, 4));
  auto no_mips = Image::create(F::R8G8B8A8_UNORM, 4, 4, 0);
  ASSERT_FALSE(no_mips);
  EXPECT_EQ(no_mips.error(), TextureError::invalid_mipmaps());
  auto ok = Image::create(F::BC1_UNORM, 8, 4, 2);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->frames.empty());
  EXPECT_EQ(ok->width, 8u);
  EXPECT_EQ(ok->height, 4u);
  EXPECT_EQ(ok->mipmaps, 2u);
}

struct FrameCase {
  ImageFormat format;
  std::uint32_t width, height, mipmaps;
  std::size_t bytes;
};

TEST(ImageCreateFrame, SumsEveryLevelAndZeroFills) {
  // A level never shrinks below 1x1, so the million-level R8 case counts one byte per level. BC1
  // levels of 4x4, 2x2 and 1x1 each round up to one 8-byte block.
  const FrameCase cases[] = {
      {F::R8G8B8A8_UNORM, 3, 3, 2, 40},   // 36 + 4
      {F::BC1_UNORM, 4, 4, 3, 24},        // one block per level
      {F::R8G8B8A8_UNORM, 5, 1, 4, 36},   // 20 + 8 + 4 + 4
      {F::R8_UNORM, 1, 1, 1000000, 1000000},
  };
  for (const auto& c : cases) {
    auto image = Image::create(c.format, c.width, c.height, c.mipmaps);
    ASSERT_TRUE(image);
    auto frame = image->create_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)->size(), c.bytes) << image_format_name(c.format);
    // create_frame appends the zero-filled frame to image->frames.
    EXPECT_EQ(image->frames.size(), 1u);
    EXPECT_TRUE(std::all_of((*frame)->begin(), (*frame)->end(), [](auto b) { return b == 0; }));
  }
}

// The 2^34-byte frame is refused with its exact 64-bit size, and no frame is appended.
TEST(ImageCreateFrame, RefusesAFrameBeyond32BitsInsteadOfWrapping) {
  auto image = Image::create(F::R8G8B8A8_UNORM, 65536, 65536, 1);
  ASSERT_TRUE(image);
  auto frame = image->create_frame();
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(), TextureError::allocation_failed(std::uint64_t{1} << 34));
  EXPECT_TRUE(image->frames.empty());
}

TEST(ImageSetFormat, RelabelsOnlyWhenTheTotalSizeStays) {
  auto image = Image::create(F::R8G8B8A8_UNORM, 4, 4, 3);
  ASSERT_TRUE(image);
  auto frame = image->create_frame();
  ASSERT_TRUE(frame);
  (**frame)[0] = 10;
  (**frame)[2] = 30;
  // A relabel is allowed when the frame size stays the same. RGBA8 4x4 with 3 levels is 64 + 16 +
  // 4 = 84 bytes, and R32_FLOAT gives the same. BC1 gives 3 × 8 = 24, so it is refused and the
  // format stays.
  EXPECT_TRUE(image->set_format(F::B8G8R8A8_UNORM));
  EXPECT_EQ(image->format, F::B8G8R8A8_UNORM);
  EXPECT_EQ(image->frames[0][0], 10);  // bytes stay in red-first order
  EXPECT_EQ(image->frames[0][2], 30);
  EXPECT_TRUE(image->set_format(F::R8G8B8A8_UNORM_SRGB));
  EXPECT_TRUE(image->set_format(F::R32_FLOAT));
  auto to_bc1 = image->set_format(F::BC1_UNORM);
  ASSERT_FALSE(to_bc1);
  EXPECT_EQ(to_bc1.error(), TextureError::invalid_format_change(F::BC1_UNORM));
  EXPECT_EQ(image->format, F::R32_FLOAT);

  // An Image with no frames, filled in by hand, can be relabelled to a block format.
  Image no_levels;
  no_levels.format = F::R8_UNORM;
  no_levels.width = 4;
  no_levels.height = 4;
  EXPECT_TRUE(no_levels.set_format(F::BC7_UNORM));
  EXPECT_EQ(no_levels.format, F::BC7_UNORM);
}

TEST(ImageFormatSets, HaveTheirMembers) {
  int srgb = 0, integer = 0, block = 0;
  // The loop runs past the last format, so out-of-range values must belong to no set.
  for (std::uint32_t n = 0; n < 1100; ++n) {
    srgb += is_srgb(static_cast<F>(n));
    integer += is_integer(static_cast<F>(n));
    block += is_block_compressed(static_cast<F>(n));
  }
  EXPECT_EQ(srgb, 7);
  EXPECT_EQ(integer, 25);
  EXPECT_EQ(block, 21);
  EXPECT_TRUE(is_integer(F::D24_UNORM_S8_UINT));
  EXPECT_FALSE(is_integer(F::R8G8B8A8_TYPELESS));
  EXPECT_TRUE(is_srgb(F::B8G8R8X8_UNORM_SRGB));
  EXPECT_TRUE(is_block_compressed(F::BC6H_SF16));
  EXPECT_FALSE(is_block_compressed(F::B5G6R5_UNORM));
}

TEST(ImageFormatToTextureFormat, FollowsTheTable) {
  struct Case {
    ImageFormat format;
    std::string_view gpu;  // "" when there is none
  };
  // Typeless formats map to one concrete GPU format, for example R32G32B32A32_TYPELESS to
  // rgba32uint. Formats with no counterpart return unsupported_format.
  const Case cases[] = {
      {F::R32G32B32A32_TYPELESS, "rgba32uint"}, {F::R16G16B16A16_TYPELESS, "rgba16unorm"},
      {F::R32G32_TYPELESS, "rg32uint"},         {F::R32_TYPELESS, "r32uint"},
      {F::D32_FLOAT, "depth32float"},           {F::D24_UNORM_S8_UINT, "depth24plus-stencil8"},
      {F::R10G10B10A2_UINT, ""},                {F::R8G8B8A8_UNORM_SRGB, "rgba8unorm-srgb"},
      {F::B8G8R8A8_UNORM, "bgra8unorm"},        {F::B8G8R8X8_UNORM, ""},
      {F::B8G8R8A8_TYPELESS, "bgra8unorm"},     {F::BC6H_TYPELESS, "bc6h-rgb-ufloat"},
      {F::BC6H_SF16, "bc6h-rgb-float"},         {F::BC5_TYPELESS, "bc5-rg-unorm"},
      {F::BC1_UNORM_SRGB, "bc1-rgba-unorm-srgb"}, {F::A8R8G8B8, ""},
      {F::R8G8B8, ""},                          {F::R9G9B9E5_SHAREDEXP, "rgb9e5ufloat"},
      {F::R11G11B10_FLOAT, "rg11b10ufloat"},    {F::D16_UNORM, "depth16unorm"},
      {F::UNKNOWN, ""},                         {F::A8_UNORM, ""},
  };
  for (const auto& c : cases) {
    auto gpu = image_format_to_texture_format(c.format);
    if (c.gpu.empty()) {
      ASSERT_FALSE(gpu) << image_format_name(c.format);
      EXPECT_EQ(gpu.error(), TextureError::unsupported_format(c.format));
    } else {
      ASSERT_TRUE(gpu) << image_format_name(c.format);
      EXPECT_EQ(gpu_texture_format_name(*gpu), c.gpu);
    }
  }
}

TEST(ImageFileType, HasItsTextsAndExtensions) {
  EXPECT_EQ(image_file_type_text(ImageFileType::Dds), "Dds");
  EXPECT_EQ(image_file_type_extension(ImageFileType::Tiff), "tiff");
  EXPECT_EQ(image_file_type_extension(ImageFileType::Pvr), "pvr");
  // The enum values are fixed: Tga is 3.
  EXPECT_EQ(static_cast<int>(ImageFileType::Tga), 3);
}

}  // namespace
}  // namespace vantor::texture
