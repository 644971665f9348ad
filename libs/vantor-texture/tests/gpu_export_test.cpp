// The image export path on the GPU, end to end: a block-compressed texture is converted with the
// export's normal-map options, written as PNG, and read back by pngcheck and Pillow.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/core/buffered_writer.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/testing/test_output.h"
#include "vantor/texture/byte_writer.h"
#include "vantor/texture/image.h"
#include "vantor/texture/image_processing.h"

namespace vantor::texture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using GpuExportTest = gpu::testing::GpuTest;

Image image_with(ImageFormat format, std::uint32_t width, std::uint32_t height, const Bytes& level0) {
  auto image = Image::create(format, width, height, 1);
  EXPECT_TRUE(image);
  auto frame = image->create_frame();
  EXPECT_TRUE(frame);
  EXPECT_EQ((*frame)->size(), level0.size());
  std::memcpy((*frame)->data(), level0.data(), std::min((*frame)->size(), level0.size()));
  return std::move(*image);
}

// What the export job does for one image asset written as PNG: choose the options, convert,
// write the file. Returns the path.
std::filesystem::path export_png(Image& image, ImageNormalMapProcessing setting, const std::string& name) {
  const ImageExportOptions request{.normal_map = 1, .normal_map_on_cpu = false};
  const ConvertOptions options = export_convert_options(setting, request.normal_map);
  EXPECT_EQ(cpu_normal_map_step(options, request.normal_map_on_cpu).kind, CpuNormalMapStep::Nothing);
  auto converted = image.convert(ImageFormat::R8G8B8A8_UNORM, options);
  EXPECT_TRUE(converted) << converted.error().message();
  EXPECT_EQ(image.format, ImageFormat::R8G8B8A8_UNORM);
  EXPECT_EQ(image.mipmaps, 1u);

  const auto path = vantor::testing::test_output_dir() / (name + ".png");
  auto file = vantor::BufferedFileWriter::create(path);
  EXPECT_TRUE(file);
  BufferedFileSink sink(*file);
  auto saved = image.save(sink, ImageFileType::Png);
  EXPECT_TRUE(saved) << saved.error().message();
  EXPECT_TRUE(file->finish());
  auto check = vantor::testing::run_command({"pngcheck", path.string()});
  EXPECT_EQ(check.status, 0) << check.output;
  return path;
}

// Pillow's RGBA pixels of a PNG file, as hex.
std::string pillow_rgba_hex(const std::filesystem::path& png) {
  auto r = vantor::testing::run_command(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
       "print(im.mode, '%dx%d' % im.size, im.tobytes().hex())",
       png.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST_F(GpuExportTest, Bc7TextureBecomesThePngPillowExpects) {
  const auto data = vantor::testing::test_data_dir() / "gpu_converter";
  Bytes dds = vantor::testing::read_file(data / "bc7_64x64.dds");
  ASSERT_EQ(dds.size(), 148u + 4096);
  Image image = image_with(ImageFormat::BC7_UNORM, 64, 64, Bytes(dds.begin() + 148, dds.end()));
  const auto png = export_png(image, ImageNormalMapProcessing::OpenGl, "bc7");
  // Pillow decodes the PNG to exactly the pixels it decodes the DDS blocks to.
  EXPECT_EQ(pillow_rgba_hex(png), "RGBA 64x64 " + hex(vantor::testing::read_file(data / "bc7_64x64.rgba")) + "\n");
}

TEST_F(GpuExportTest, Bc5NormalMapGetsZRebuiltByTheSetting) {
  // One BC5 block, every texel red 0 and green 0 (x = y = -1).
  Bytes block(16, 0);
  struct Case {
    ImageNormalMapProcessing setting;
    const char* pixel;
  };
  const Case cases[] = {
      {ImageNormalMapProcessing::OpenGl, "252580ff"},    // (37, 37, 128, 255)
      {ImageNormalMapProcessing::DirectX, "25da80ff"},   // Y flipped: (37, 218, 128, 255)
      {ImageNormalMapProcessing::None, "000000ff"},      // a plain copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.setting));
    Image image = image_with(ImageFormat::BC5_UNORM, 4, 4, block);
    const auto png = export_png(image, c.setting, "bc5_" + std::to_string(static_cast<int>(c.setting)));
    std::string expected = "RGBA 4x4 ";
    for (int i = 0; i < 16; ++i) expected += c.pixel;
    EXPECT_EQ(pillow_rgba_hex(png), expected + "\n");
  }
}

}  // namespace
}  // namespace vantor::texture
