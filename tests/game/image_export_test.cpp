// Image export through the GPU converter: file names and folders, the target format of the
// chosen file type, the normal-map treatment of BC5 images, and the written files opened by
// Pillow.

#include <gtest/gtest.h>

#include <filesystem>

#include "export_routines.h"
#include "fake_members.h"
#include "image_asset.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
namespace texture = vantor::texture;
using vantor::app::Settings;

// Adds nothing to the GPU test fixture, whose setup each export test here needs for the converter.
class ImageExport : public vantor::gpu::testing::GpuTest {};

// Only the output folder is set; everything else keeps the defaults of Settings, under which the
// first test's export comes out as a PNG file.
Settings settings_in(const fs::path& out) {
  Settings s;
  s.output_directory = out.string();
  return s;
}

// An image of one BC block per 4 x 4 pixels, every block the same 8 or 16 bytes.
texture::Image block_image(std::uint32_t format, std::uint32_t side, const std::vector<std::uint8_t>& block) {
  auto image = texture::Image::create(static_cast<texture::ImageFormat>(format), side, side, 1);
  auto frame = image->create_frame();
  // Steps by the block size over the whole frame, so the frame's byte count must be a multiple of
  // it: an 8 x 8 BC1 image has four 8-byte blocks, copied at 0, 8, 16 and 24.
  for (std::size_t at = 0; at < (*frame)->size(); at += block.size())
    std::copy(block.begin(), block.end(), (*frame)->begin() + static_cast<std::ptrdiff_t>(at));
  return std::move(*image);
}

// "mode width height" and the RGBA of pixel (0, 0), as Pillow reads the file.
std::string pillow_describe(const fs::path& file) {
  // Runs Pillow in a child Python and prints the format name Pillow detected, the size, and pixel
  // (0, 0) after conversion to RGBA, so a file without alpha reports 255 there.
  const auto r = vantor::testing::run_command(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
       "px = im.convert('RGBA').getpixel((0, 0))\nprint(im.format, im.width, im.height, *px)",
       file.string()});
  // A nonfatal check, so the caller still compares the returned text, and its failure shows what
  // Python printed.
  EXPECT_EQ(r.status, 0) << r.output;
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST_F(ImageExport, Bc1ToPngInItsFolderConvertedToRgba8) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  // BC1: colour 0 = pure red (0xF800), colour 1 = black, every index 0.
  const texture::Image image = block_image(71, 8, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
  // The .img ending is replaced by the chosen file type's, and the name's folders are kept under
  // images/ in the output folder.
  ASSERT_TRUE(export_image(settings_in(out), "ui/icon.img", image, {}).has_value());
  EXPECT_TRUE(fs::exists(out / "images" / "ui" / "icon.png"));
  EXPECT_EQ(pillow_describe(out / "images" / "ui" / "icon.png"), "PNG 8 8 255 0 0 255");
}

TEST_F(ImageExport, EveryFileTypeOpensInPillow) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  const texture::Image image = block_image(71, 8, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
  // Each row gives the file type to set, the file name it must produce from "t/a.img", and the
  // format name Pillow must report.
  for (const auto& [type, file, format] :
       std::vector<std::tuple<texture::ImageFileType, const char*, const char*>>{
           {texture::ImageFileType::Png, "a.png", "PNG"}, {texture::ImageFileType::Tiff, "a.tiff", "TIFF"},
           {texture::ImageFileType::Tga, "a.tga", "TGA"}, {texture::ImageFileType::Dds, "a.dds", "DDS"}}) {
    Settings s = settings_in(out);
    s.image_file_type = type;
    ASSERT_TRUE(export_image(s, "t/a.img", image, {}).has_value()) << file;
    EXPECT_EQ(pillow_describe(out / "images" / "t" / file), std::string(format) + " 8 8 255 0 0 255") << file;
  }
  // PVR export is refused with an ImageExport error, and no file is left behind.
  Settings pvr = settings_in(out);
  pvr.image_file_type = texture::ImageFileType::Pvr;
  const auto failed = export_image(pvr, "t/a.img", image, {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, ReaderErrorKind::ImageExport);
  EXPECT_FALSE(fs::exists(out / "images" / "t" / "a.pvr"));
}

TEST_F(ImageExport, Bc5NormalMapsFollowTheNormalMapSetting) {
  // BC5: red 128 and green 200 everywhere (both BC4 halves with every index 0).
  const std::vector<std::uint8_t> block = {128, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    vantor::ImageNormalMapProcessing processing;
    int green, blue;  // blue rebuilt as the normal's Z, or none (0)
  };
  // DirectX expects green 255 − 200 = 55; blue 232 is the Z of x = 128/255·2 − 1 ≈ 0.004 and y =
  // 200/255·2 − 1 ≈ 0.569: sqrt(1 − x² − y²) ≈ 0.823, mapped back as (0.823 + 1)/2·255 ≈ 232.
  for (const Case& c : {Case{vantor::ImageNormalMapProcessing::OpenGl, 200, 232},
                        Case{vantor::ImageNormalMapProcessing::DirectX, 55, 232},
                        Case{vantor::ImageNormalMapProcessing::None, 200, 0}}) {
    // Each case writes n.png, so each gets its own folder, named by the enum's number, and cannot
    // read the previous case's file.
    const fs::path out = vantor::testing::test_output_dir() / fmt::format("out{}", static_cast<int>(c.processing));
    Settings s = settings_in(out);
    s.image_normal_map_processing = c.processing;
    ASSERT_TRUE(export_image(s, "n.img", block_image(83, 4, block), {}).has_value());
    int r = 0, g = 0, b = 0, a = 0, w = 0, h = 0;
    char kind[8] = {};
    // %7s keeps the format name within the eight-byte buffer; all seven fields must parse.
    ASSERT_EQ(std::sscanf(pillow_describe(out / "images" / "n.png").c_str(), "%7s %d %d %d %d %d %d", kind, &w, &h, &r,
                          &g, &b, &a),
              7);
    EXPECT_NEAR(r, 128, 1);
    EXPECT_NEAR(g, c.green, 2) << static_cast<int>(c.processing);
    EXPECT_NEAR(b, c.blue, 3) << static_cast<int>(c.processing);
  }
}

TEST_F(ImageExport, NamesThatTryToLeaveStayInside) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  const texture::Image image = block_image(71, 4, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
  // A parent-walking name, a rooted name, a drive name and a share name; each export must still
  // succeed.
  for (const char* name : {"../../x.img", "/etc/x.img", "C:\\x.img", "\\\\server\\share\\x.img"}) {
    ASSERT_TRUE(export_image(settings_in(out), name, image, {}).has_value()) << name;
  }
  std::vector<std::string> files;
  // Walks the whole test output folder, not just out, so a file written outside out would show up
  // with a ../ prefix and fail the comparison.
  for (const auto& e : fs::recursive_directory_iterator(vantor::testing::test_output_dir())) {
    if (e.is_regular_file()) files.push_back(e.path().lexically_relative(out).generic_string());
  }
  std::sort(files.begin(), files.end());
  // Four exports leave three files: .. becomes __, the leading / is dropped, and the drive and
  // share names both end up as images/x.png.
  EXPECT_EQ(files, (std::vector<std::string>{"images/__/__/x.png", "images/etc/x.png", "images/x.png"}));
  // An empty name fails with NoFileName.
  EXPECT_EQ(export_image(settings_in(out), "", image, {}).error().kind, ReaderErrorKind::NoFileName);
}

TEST_F(ImageExport, AnInstalledImageAssetGoesToTheGivenFolder) {
  const fs::path root = vantor::testing::test_output_dir();
  const auto entries = testing::install_assets(
      root / "game", {testing::fake_asset(1, "tex/body_col.img", "Texture",
                                          {testing::FakeMember{"Image.img", testing::image_header({28, 4, 4, 1})},
                                           testing::FakeMember{"mip0.img", testing::image_mip(4, 16, 1)}})});
  ExportContext context;
  context.settings = settings_in(root / "out");
  // With a folder given, only the asset's last name part is used, with no images/ or tex/ below
  // it.
  ASSERT_TRUE(export_image_asset(entries[0], context, root / "elsewhere").has_value());
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "body_col.png"));
  // Without one, the file goes to the settings' output folder, under images/ and the asset's own
  // folders.
  ASSERT_TRUE(export_image_asset(entries[0], context, std::nullopt).has_value());
  EXPECT_TRUE(fs::exists(root / "out" / "images" / "tex" / "body_col.png"));
}

}  // namespace
}  // namespace duskreaver
