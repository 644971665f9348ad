// An export of the sample install opened by real readers: assimp reads the FBX, OBJ and SMD
// models, Pillow the PNG, TGA, TIFF and DDS images, the Cast walker the Cast models and
// animation; the normal map's green channel follows the chosen convention.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <vantor/app/controller.h>
#include <vantor/threads/thread_pool.h>

#include "duskreaver.h"
#include "export_fixture.h"
#include "vantor/testing/cast_walker.h"
#include "vantor/testing/test_output.h"

// The exports convert images on the GPU, and assimp keeps a byte of one reader's state: leaks
// inside the Vulkan driver (which the GPU tests leave alone too) and assimp are not ours.
extern "C" [[gnu::used]] const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libassimp.so\n";
}

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
using vantor::ImageNormalMapProcessing;
using vantor::app::Settings;
using vantor::texture::ImageFileType;

class ExportReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = vantor::testing::test_output_dir();
    manager_ = testing::load_export_game(root_ / "game", testing::sample_export_game());
  }

  // Exports every row into `name` with the settings `change` makes; returns the folder.
  fs::path export_all(const std::string& name, const std::function<void(Settings&)>& change) {
    Settings s;
    s.output_directory = (root_ / name).string();
    change(s);
    std::vector<std::uint64_t> rows(manager_->shown_count());
    for (std::uint64_t r = 0; r < rows.size(); ++r) rows[r] = r;
    manager_->export_assets(s, rows, vantor::app::Controller());
    return root_ / name;
  }

  fs::path root_;
  std::unique_ptr<GameAssetManager> manager_;
};

// Faces of every mesh in the file as assimp reads it (none when it cannot).
std::optional<unsigned> assimp_faces(const fs::path& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path.string(), 0);
  if (scene == nullptr || scene->mRootNode == nullptr) {
    ADD_FAILURE() << path << ": " << importer.GetErrorString();
    return std::nullopt;
  }
  unsigned faces = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  return faces;
}

TEST_F(ExportReaders, AssimpReadsTheModelsAndTheCastWalkerTheCastFiles) {
  const fs::path out = export_all("models", [](Settings& s) { s.model_settings = 0xEF; });
  struct Case {
    const char* stem;
    unsigned faces;
  };
  for (const Case c : {Case{"models/chr/hero/body", 8}, Case{"models/props/crate", 2}}) {
    for (const char* extension : {".fbx", ".obj", ".smd"}) {
      const fs::path file = out / (std::string(c.stem) + extension);
      EXPECT_EQ(assimp_faces(file), c.faces) << file;
    }
    const auto cast = vantor::testing::walk_cast_file(out / (std::string(c.stem) + ".cast"));
    EXPECT_TRUE(cast.problems.empty()) << c.stem << ": " << (cast.problems.empty() ? "" : cast.problems[0]);
    EXPECT_GT(cast.node_count, 1u) << c.stem;
  }
  const auto walk = vantor::testing::walk_cast_file(out / "animations/anim/hero/walk.cast");
  EXPECT_TRUE(walk.problems.empty()) << (walk.problems.empty() ? "" : walk.problems[0]);
  EXPECT_GT(walk.node_count, 1u);
}

// What Pillow reads from each image file: "format mode width x height" per line.
std::string pillow_describe(const std::vector<fs::path>& files) {
  std::vector<std::string> argv{"/usr/bin/python3", "-c",
                                "import sys\nfrom PIL import Image\n"
                                "for p in sys.argv[1:]:\n"
                                "  im = Image.open(p); im.load()\n"
                                "  print(im.format, im.mode, '%dx%d' % im.size)\n"};
  for (const fs::path& f : files) argv.push_back(f.string());
  const auto r = vantor::testing::run_command(argv);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

TEST_F(ExportReaders, PillowReadsEveryImageFileType) {
  struct Case {
    ImageFileType type;
    const char* extension;
    // icon (RGBA8), body_col (BC1), body_nrm (BC5), as Pillow sees them.
    const char* seen;
  };
  const Case cases[] = {
      {ImageFileType::Png, "png", "PNG RGBA 8x8\nPNG RGBA 8x8\nPNG RGBA 8x8\n"},
      {ImageFileType::Tga, "tga", "TGA RGBA 8x8\nTGA RGBA 8x8\nTGA RGBA 8x8\n"},
      {ImageFileType::Tiff, "tiff", "TIFF RGBA 8x8\nTIFF RGBA 8x8\nTIFF RGBA 8x8\n"},
      // DDS keeps the stored formats: RGBA8, BC1 and BC5 (two channels, read as RGB).
      {ImageFileType::Dds, "dds", "DDS RGBA 8x8\nDDS RGBA 8x8\nDDS RGB 8x8\n"},
  };
  for (const Case& c : cases) {
    const fs::path out = export_all(c.extension, [&](Settings& s) { s.image_file_type = c.type; });
    const fs::path images = out / "images";
    EXPECT_EQ(pillow_describe({images / (std::string("ui/icon.") + c.extension),
                               images / (std::string("chr/hero/tex/body_col.") + c.extension),
                               images / (std::string("chr/hero/tex/body_nrm.") + c.extension)}),
              c.seen)
        << c.extension;
  }
}

// Red, green and blue of every pixel of a PNG, as Pillow reads them.
std::vector<int> pillow_rgb(const fs::path& file) {
  const auto r = vantor::testing::run_command(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
       "print(' '.join('%d %d %d' % p for p in im.getdata()))\n",
       file.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  std::istringstream in(r.output);
  std::vector<int> v;
  for (int x; in >> x;) v.push_back(x);
  return v;
}

TEST_F(ExportReaders, TheNormalMapConventionFlipsGreenOnly) {
  const auto gl = pillow_rgb(export_all("gl", [](Settings& s) {
                    s.image_normal_map_processing = ImageNormalMapProcessing::OpenGl;
                  }) / "images/chr/hero/tex/body_nrm.png");
  const auto dx = pillow_rgb(export_all("dx", [](Settings& s) {
                    s.image_normal_map_processing = ImageNormalMapProcessing::DirectX;
                  }) / "images/chr/hero/tex/body_nrm.png");
  ASSERT_EQ(gl.size(), 8u * 8u * 3u);
  ASSERT_EQ(dx.size(), gl.size());
  bool green_varies = false;
  for (std::size_t p = 0; p < gl.size(); p += 3) {
    EXPECT_EQ(dx[p], gl[p]) << "red, pixel " << p / 3;
    EXPECT_NEAR(dx[p + 1], 255 - gl[p + 1], 1) << "green, pixel " << p / 3;
    green_varies |= gl[p + 1] != gl[1];
  }
  EXPECT_TRUE(green_varies);
}

}  // namespace
}  // namespace duskreaver
