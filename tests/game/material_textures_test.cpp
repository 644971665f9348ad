// Material textures on disk, through the game's asset manager: a material whose texture could
// not be written is not exported (a model using it keeps its rule: its materials' textures never
// fail it), and the texture references an exported model carries name exactly the files written,
// whatever the image's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <vantor/app/message.h>

#include "duskreaver.h"
#include "export_fixture.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
using testing::FakeAsset;
using testing::FakeMember;
using testing::FakeTextureParameter;
using testing::make_key;
using vantor::app::Settings;

// Exports every row of `manager` with `settings` (image files as DDS into `out`); returns each
// row's name and status.
std::map<std::string, std::string> export_all(GameAssetManager& manager, const fs::path& out,
                                              std::uint8_t model_settings) {
  Settings s;
  s.output_directory = out.string();
  s.image_file_type = vantor::texture::ImageFileType::Dds;
  s.model_settings = model_settings;
  std::vector<std::uint64_t> rows(manager.shown_count());
  for (std::uint64_t r = 0; r < rows.size(); ++r) rows[r] = r;
  auto [controller, receiver] = vantor::app::controller_channel();
  manager.export_assets(s, std::move(rows), controller);
  std::map<std::string, std::string> statuses;
  for (std::uint64_t r = 0; r < manager.shown_count(); ++r) {
    const auto cells = manager.row_cells(r);
    statuses[cells[0].text] = cells[2].text;
  }
  return statuses;
}

FakeAsset instance(std::uint32_t seed, std::string name, std::vector<FakeTextureParameter> textures,
                   std::optional<ResourceKey> parent = std::nullopt) {
  return testing::fake_asset(seed, std::move(name), "MaterialInstance",
                             {FakeMember{"Instance.dat", testing::material_instance(textures, parent)}});
}

TEST(MaterialTextures, AMaterialWithATextureThatCouldNotBeWrittenIsAnError) {
  const fs::path root = vantor::testing::test_output_dir();
  testing::FakeIndex index;
  index.assets = {
      testing::rgba_image_asset(1, "tex/a", 4, 1),
      testing::rgba_image_asset(2, "tex/b", 4, 2),
      instance(10, "mat/both.mat", {{"BaseColorMap", make_key(1)}, {"NormalMap", make_key(2)}}),
      instance(11, "mat/parent.mat", {{"NormalMap", make_key(2)}}),
      instance(12, "mat/child.mat", {{"BaseColorMap", make_key(1)}}, make_key(11)),
      instance(13, "mat/fine.mat", {{"BaseColorMap", make_key(1)}}),
      testing::grid_model_asset(20, "props/crate", 2, {{"both", make_key(10)}}),
  };
  testing::FakeGame game;
  game.indices = {index};
  auto manager = testing::load_export_game(root / "game", game);
  // The name b.dds is taken by a folder wherever a material or the model puts that texture.
  const fs::path out = root / "out";
  for (const char* taken : {"materials/mat/both.mat/b.dds", "materials/mat/parent.mat/b.dds", "models/props/_images/b.dds"})
    fs::create_directories(out / taken);

  const auto statuses = export_all(*manager, out, 0x20);
  const std::map<std::string, std::string> expected = {
      {"tex/a", "Exported"},
      {"tex/b", "Exported"},
      {"mat/both.mat", "Error"},     // its own second texture
      {"mat/parent.mat", "Error"},
      {"mat/child.mat", "Error"},    // the texture it inherits (written into its parent's folder)
      {"mat/fine.mat", "Exported"},
      {"props/crate", "Exported"},   // a model's textures do not fail it
  };
  EXPECT_EQ(statuses, expected);
  // The textures that could be written were written.
  EXPECT_TRUE(fs::is_regular_file(out / "materials/mat/both.mat/a.dds"));
  EXPECT_TRUE(fs::is_regular_file(out / "materials/mat/child.mat/a.dds"));
  EXPECT_TRUE(fs::is_regular_file(out / "models/props/_images/a.dds"));
  EXPECT_TRUE(fs::is_regular_file(out / "models/props/crate.cast"));
}

TEST(MaterialTextures, ModelReferencesNameTheTextureFilesWritten) {
  // Image names whose file name and stem clean differently: trailing full stops and spaces, a
  // name of dots, a hidden name, a device name, several extensions.
  const std::vector<std::string> names = {"tex/a.", "tex/a.b.", "tex/..a", "tex/b. ", "tex/.hidden",
                                          "tex/con.img", "tex/c.d.img", "tex/plain"};
  const fs::path root = vantor::testing::test_output_dir();
  testing::FakeIndex index;
  std::vector<testing::FakeMaterialRef> materials;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    index.assets.push_back(testing::rgba_image_asset(1 + i, names[i], 4, static_cast<std::uint8_t>(10 + i)));
    index.assets.push_back(instance(100 + i, "mat/m" + std::to_string(i), {{"BaseColorMap", make_key(1 + i)}}));
    materials.push_back({"m" + std::to_string(i), make_key(100 + i)});
  }
  index.assets.push_back(testing::grid_model_asset(200, "props/crate", 2 * names.size(), materials));
  testing::FakeGame game;
  game.indices = {index};
  auto manager = testing::load_export_game(root / "game", game);
  const fs::path out = root / "out";
  const auto statuses = export_all(*manager, out, 0x01);  // OBJ with its MTL
  ASSERT_EQ(statuses.at("props/crate"), "Exported");

  // Material i (in file order) names a file that holds image i's pixels, after the DDS headers.
  std::ifstream mtl(out / "models/props/crate.mtl");
  ASSERT_TRUE(mtl) << "no material file";
  std::vector<std::string> references;
  for (std::string line; std::getline(mtl, line);)
    if (line.starts_with("map_Kd ")) references.push_back(line.substr(7));
  ASSERT_EQ(references.size(), names.size());
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    std::ifstream file(out / "models/props" / references[i], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    testing::Bytes pixels;
    for (std::uint64_t row = 0; row < 4; ++row)
      for (std::uint64_t x = 0; x < 16; ++x) pixels.push_back(testing::image_mip_byte(row, x, static_cast<std::uint8_t>(10 + i)));
    EXPECT_TRUE(bytes.size() > pixels.size() &&
                std::equal(pixels.begin(), pixels.end(), bytes.end() - static_cast<std::ptrdiff_t>(pixels.size()),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        << names[i] << " is referenced as " << references[i];
  }
}

}  // namespace
}  // namespace duskreaver
