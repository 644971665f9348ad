// Exports of fake installs through the game's asset manager: the output tree for the settings
// that shape it, model scaling, progress, statuses, cancel, rows past the table, names that try
// to leave the output folder, and a thousand mixed assets sharing textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <vantor/app/message.h>
#include <vantor/threads/thread_pool.h>

#include "asset_exporter.h"
#include "duskreaver.h"
#include "export_fixture.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
using vantor::app::Message;
using vantor::app::ModelMaterialProcessing;
using vantor::app::Settings;
using vantor::texture::ImageFileType;


Settings settings_into(const fs::path& out) {
  Settings s;
  s.output_directory = out.string();
  return s;
}

std::vector<std::uint64_t> all_rows(const GameAssetManager& manager) {
  std::vector<std::uint64_t> rows(manager.shown_count());
  for (std::uint64_t r = 0; r < rows.size(); ++r) rows[r] = r;
  return rows;
}


// The name and status of every row.
std::map<std::string, std::string> statuses(const GameAssetManager& manager) {
  std::map<std::string, std::string> out;
  for (std::uint64_t r = 0; r < manager.shown_count(); ++r) {
    const auto cells = manager.row_cells(r);
    out[cells[0].text] = cells[2].text;
  }
  return out;
}

// The progress messages of one export, in the order they arrived.
struct Progress {
  std::uint32_t percent;
  bool finished;
  friend bool operator==(const Progress&, const Progress&) = default;
};

// Runs an export of `rows` with a fresh controller; `on_message` (optional) runs on the sending
// thread right after each message is sent.
std::vector<Progress> export_rows(GameAssetManager& manager, const Settings& settings,
                                  std::vector<std::uint64_t> rows,
                                  std::function<void()> on_message = nullptr) {
  auto [controller, receiver] = vantor::app::controller_channel();
  if (on_message) receiver.set_notify(std::move(on_message));
  manager.export_assets(settings, std::move(rows), controller);
  std::vector<Progress> out;
  while (auto m = receiver.try_recv()) {
    const auto* p = std::get_if<Message::Progress>(&m->payload);
    EXPECT_NE(p, nullptr) << "only progress is sent";
    if (p) out.push_back({p->percent, p->finished});
  }
  return out;
}

// The sample install's tree under the default settings: Cast models with their textures in
// "_images", PNG images, Cast animations, raw files as stored.
const std::vector<std::string> DEFAULT_TREE = {
    "animations/anim/hero/walk.cast",
    // "../../esc_img": the name's ".." components are cleaned into "__".
    "images/__/__/esc_img.png",
    "images/chr/hero/tex/body_col.png",
    "images/chr/hero/tex/body_nrm.png",
    "images/ui/icon.png",
    // Material assets: their textures in the material's own folder.
    "materials/mtl/hero_cloth.mat/icon.png",
    "materials/mtl/hero_skin.mat/body_col.png",
    "materials/mtl/hero_skin.mat/body_nrm.png",
    // Models: in the folder of their name's parent, textures in "_images" beside them.
    "models/chr/hero/_images/body_col.png",
    "models/chr/hero/_images/body_nrm.png",
    "models/chr/hero/_images/icon.png",
    "models/chr/hero/body.cast",
    "models/props/_images/icon.png",
    "models/props/crate.cast",
    // Raw files: "../../x", "\\\\server\\x" (all prefix), "/etc/x", "C:\\x" and sound/bang.
    "raw_files/__/__/x/data.bin",
    "raw_files/data.bin",
    "raw_files/etc/x/data.bin",
    "raw_files/sound/bang/a_b",
    "raw_files/sound/bang/c",
    "raw_files/x/data.bin",
};

class SampleExport : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = vantor::testing::test_output_dir();
    manager_ = testing::load_export_game(root_ / "game", testing::sample_export_game());
  }
  fs::path out(const std::string& name) const { return root_ / name; }

  fs::path root_;
  std::unique_ptr<GameAssetManager> manager_;
};

TEST_F(SampleExport, DefaultSettingsGiveTheTree) {
  const fs::path o = out("out");
  const auto progress = export_rows(*manager_, settings_into(o), all_rows(*manager_));
  EXPECT_EQ(testing::file_listing(o), DEFAULT_TREE);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (Progress{100, true}));
  EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](const Progress& p) { return p.finished; }), 1);
  // Nothing was written outside the output folder (the game folder holds only the install).
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = e.path().lexically_relative(root_);
    EXPECT_TRUE(*rel.begin() == "out" || *rel.begin() == "game") << rel;
  }
}

TEST_F(SampleExport, SettingsShapeTheTree) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> change;
    std::vector<std::string> expected_models;  // the files under models/
    std::vector<std::string> expected_other;   // files elsewhere that differ from the default
  };
  const Case cases[] = {
      {"every_model_format",
       [](Settings& s) { s.model_settings = 0xEF; },
       {"chr/hero/_images/body_col.png", "chr/hero/_images/body_nrm.png", "chr/hero/_images/icon.png",
        "chr/hero/body.cast", "chr/hero/body.fbx", "chr/hero/body.ma", "chr/hero/body.mesh.ascii", "chr/hero/body.mtl",
        "chr/hero/body.obj", "chr/hero/body.smd", "chr/hero/body.xmodel_export", "chr/hero/body_BIND.mel",
        "props/_images/icon.png", "props/crate.cast", "props/crate.fbx", "props/crate.ma", "props/crate.mesh.ascii",
        "props/crate.mtl", "props/crate.obj", "props/crate.smd", "props/crate.xmodel_export"},
       {}},
      {"no_model_format", [](Settings& s) { s.model_settings = 0; },
       {"chr/hero/_images/body_col.png", "chr/hero/_images/body_nrm.png", "chr/hero/_images/icon.png",
        "props/_images/icon.png"},
       {}},
      {"textures_in_material_folders",
       [](Settings& s) { s.model_material_processing = ModelMaterialProcessing::InMaterialFolder; },
       {"chr/hero/body.cast", "props/crate.cast"},
       {}},
      {"textures_skipped", [](Settings& s) { s.model_material_processing = ModelMaterialProcessing::Skip; },
       {"chr/hero/body.cast", "props/crate.cast"},
       {}},
  };
  for (const Case& c : cases) {
    const fs::path o = out(std::string("out_") + c.name);
    Settings s = settings_into(o);
    c.change(s);
    export_rows(*manager_, s, all_rows(*manager_));
    std::vector<std::string> models;
    for (const std::string& f : testing::file_listing(o)) {
      if (f.starts_with("models/")) models.push_back(f.substr(7));
    }
    EXPECT_EQ(models, c.expected_models) << c.name;
    // The rest of the tree is the default one.
    std::vector<std::string> rest;
    for (const std::string& f : testing::file_listing(o)) {
      if (!f.starts_with("models/")) rest.push_back(f);
    }
    std::vector<std::string> default_rest;
    for (const std::string& f : DEFAULT_TREE) {
      if (!f.starts_with("models/")) default_rest.push_back(f);
    }
    EXPECT_EQ(rest, default_rest) << c.name;
  }
}

TEST_F(SampleExport, ImageFileTypesNameTheImages) {
  struct Case {
    ImageFileType type;
    const char* extension;
  };
  for (const Case c : {Case{ImageFileType::Dds, "dds"}, Case{ImageFileType::Tiff, "tiff"},
                       Case{ImageFileType::Tga, "tga"}}) {
    const fs::path o = out(std::string("out_") + c.extension);
    Settings s = settings_into(o);
    s.image_file_type = c.type;
    export_rows(*manager_, s, all_rows(*manager_));
    std::vector<std::string> expected;
    for (std::string f : DEFAULT_TREE) {
      if (f.ends_with(".png")) f = f.substr(0, f.size() - 3) + c.extension;
      expected.push_back(f);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::file_listing(o), expected) << c.extension;
  }
}

// The vertex positions of an OBJ file, as written.
std::vector<std::array<float, 3>> obj_positions(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::array<float, 3>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("v ")) continue;
    std::istringstream s(line.substr(2));
    std::array<float, 3> v{};
    s >> v[0] >> v[1] >> v[2];
    out.push_back(v);
  }
  return out;
}

TEST_F(SampleExport, ModelsAreScaledByTheCustomScaleOrOneHundred) {
  struct Case {
    const char* name;
    bool auto_scale;
    std::optional<float> custom;
    float factor;
  };
  const Case cases[] = {{"default", true, std::nullopt, 100.0f},
                        {"custom", true, 2.5f, 2.5f},
                        {"off", false, 2.5f, 1.0f}};
  for (const Case& c : cases) {
    const fs::path o = out(std::string("scale_") + c.name);
    Settings s = settings_into(o);
    s.model_settings = vantor::app::ModelSettings::EXPORT_OBJ;
    s.auto_scale = c.auto_scale;
    s.custom_scale = c.custom;
    // Row of the crate: a 2 x 1 grid at z 0.25.
    std::vector<std::uint64_t> rows;
    for (std::uint64_t r = 0; r < manager_->shown_count(); ++r) {
      if (manager_->row_cells(r)[0].text == "props/crate") rows.push_back(r);
    }
    export_rows(*manager_, s, rows);
    const auto v = obj_positions(o / "models/props/crate.obj");
    ASSERT_FALSE(v.empty()) << c.name;
    float max_x = 0;
    for (const auto& p : v) {
      EXPECT_FLOAT_EQ(p[2], 0.25f * c.factor) << c.name;
      max_x = std::max(max_x, p[0]);
    }
    EXPECT_FLOAT_EQ(max_x, 1.0f * c.factor) << c.name;
  }
}

TEST_F(SampleExport, StatusesGoExportingThenExportedOrError) {
  // The status of every asset as the messages of its job go out (read on the job's thread,
  // right after each send).
  std::mutex mutex;
  std::vector<std::map<std::string, std::string>> seen;
  const fs::path o = out("out");
  const auto before = statuses(*manager_);
  export_rows(*manager_, settings_into(o), all_rows(*manager_), [&] {
    std::lock_guard lock(mutex);
    seen.push_back(statuses(*manager_));
  });
  const auto after = statuses(*manager_);
  for (const auto& [name, status] : before) {
    if (name == "ui/missing.img") {
      EXPECT_EQ(after.at(name), "Placeholder");  // never touched, still counted
      for (const auto& s : seen) EXPECT_EQ(s.at(name), "Placeholder");
      continue;
    }
    EXPECT_EQ(status, "Loaded") << name;
    EXPECT_EQ(after.at(name), "Exported") << name;
    // Seen "Exporting..." at some message, and never "Loaded" after that.
    const auto first = std::find_if(seen.begin(), seen.end(),
                                    [&](const auto& s) { return s.at(name) == "Exporting..."; });
    ASSERT_NE(first, seen.end()) << name;
    for (auto it = first; it != seen.end(); ++it) EXPECT_NE(it->at(name), "Loaded") << name;
  }
}

TEST_F(SampleExport, AFailedAssetEndsInErrorAndTheOthersGoOn) {
  // Remove the data file of the install: every read fails.
  const fs::path o = out("out");
  for (const auto& e : fs::directory_iterator(root_ / "game")) {
    if (e.path().extension() == ".dat" && e.path().filename() != "AssetDatabase.dat") fs::remove(e.path());
  }
  const auto progress = export_rows(*manager_, settings_into(o), all_rows(*manager_));
  EXPECT_EQ(progress.back(), (Progress{100, true}));
  for (const auto& [name, status] : statuses(*manager_)) {
    EXPECT_EQ(status, name == "ui/missing.img" ? "Placeholder" : "Error") << name;
  }
}

TEST_F(SampleExport, RowsPastTheTableAreSkippedAndCounted) {
  const fs::path o = out("out");
  const auto progress = export_rows(*manager_, settings_into(o), {999, 0, 1000});
  // Row 0 (the animation) is exported; the two skipped rows count as done from the start.
  EXPECT_EQ(testing::file_listing(o), (std::vector<std::string>{"animations/anim/hero/walk.cast"}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), (Progress{66, false}));  // "Exporting..." with 2 of 3 done
  EXPECT_EQ(progress.back(), (Progress{100, true}));
  EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](const Progress& p) { return p.finished; }), 1);
}

TEST_F(SampleExport, AnEmptyListSendsOnlyTheFinalReport) {
  EXPECT_EQ(export_rows(*manager_, settings_into(out("out")), {}), (std::vector<Progress>{{100, true}}));
  EXPECT_FALSE(fs::exists(out("out")));
}

TEST_F(SampleExport, ProgressOfThreeAssetsIsThirds) {
  // Three raw files: a job's second message carries done / 3 (33, 66, 100 in some order of
  // jobs), each first message the done count when it started.
  std::vector<std::uint64_t> rows;
  for (std::uint64_t r = 0; r < manager_->shown_count() && rows.size() < 3; ++r) {
    if (manager_->row_cells(r)[1].text == "Raw File") rows.push_back(r);
  }
  const auto progress = export_rows(*manager_, settings_into(out("out")), rows);
  ASSERT_EQ(progress.size(), 7u);
  std::vector<std::uint32_t> percents;
  for (const Progress& p : progress) percents.push_back(p.percent);
  std::sort(percents.begin(), percents.end() - 1);
  // Three "Exporting..." messages (0, 33 or 66) and the three ends 33, 66, 100, then the final.
  EXPECT_EQ(std::count(percents.begin(), percents.end() - 1, 100u), 1);
  EXPECT_EQ(std::count(percents.begin(), percents.end() - 1, 33u) >= 1, true);
  EXPECT_EQ(std::count(percents.begin(), percents.end() - 1, 66u) >= 1, true);
  EXPECT_EQ(progress.back(), (Progress{100, true}));
}

TEST_F(SampleExport, CancelLeavesUnscheduledAssetsUntouched) {
  // Cancelled from the first message on: the jobs already running finish, no more start.
  const fs::path o = out("out");
  std::atomic<bool> once{false};
  const auto progress = export_rows(*manager_, settings_into(o), all_rows(*manager_), [&] {
    if (!once.exchange(true)) manager_->cancel_export();
  });
  EXPECT_EQ(progress.back(), (Progress{100, true}));
  const auto after = statuses(*manager_);
  std::size_t loaded = 0;
  for (const auto& [name, status] : after) {
    EXPECT_NE(status, "Exporting...") << name;
    loaded += status == "Loaded";
  }
  // At most one job per permit was taken before the flag.
  EXPECT_GE(loaded, after.size() - 1 - export_permit_count());
  EXPECT_GT(loaded, 0u);
  // The next export starts afresh.
  const fs::path again = out("again");
  export_rows(*manager_, settings_into(again), all_rows(*manager_));
  EXPECT_EQ(testing::file_listing(again), DEFAULT_TREE);
}

// A texture whose name gives no file name (only separators) is left out of the model's
// material: no model format writes an empty texture reference, and the other textures keep
// their names, in every place the textures can go.
TEST(ExportTextureNames, ATextureNamingNoFileIsLeftOutOfEveryModelFormat) {
  const fs::path root = vantor::testing::test_output_dir();
  const auto k = testing::make_key;
  testing::FakeIndex index;
  index.file_name = "@names.csv";
  index.assets = {testing::rgba_image_asset(1, "//", 4, 1), testing::rgba_image_asset(2, "\\\\", 4, 2),
                  testing::rgba_image_asset(3, "tex/good", 4, 3),
                  testing::material_asset(10, "mtl/m.mat", {{"BaseColorMap", k(1)}, {"IrisMap", k(2)}, {"NormalMap", k(3)}}),
                  testing::grid_model_asset(20, "chr/flat.mdl", 2, {{"m", k(10)}})};
  testing::FakeGame game;
  game.indices.push_back(std::move(index));
  auto manager = testing::load_export_game(root / "game", game);
  std::uint64_t model_row = manager->shown_count();
  for (std::uint64_t r = 0; r < manager->shown_count(); ++r) {
    if (manager->row_cells(r)[0].text == "chr/flat.mdl") model_row = r;
  }
  ASSERT_LT(model_row, manager->shown_count());

  struct Case {
    ModelMaterialProcessing processing;
    const char* normal;  // the one texture name left
  };
  for (const Case& c : {Case{ModelMaterialProcessing::InModelFolder, "_images/good.png"},
                        Case{ModelMaterialProcessing::InMaterialFolder, "../../materials/mtl/m.mat/good.png"},
                        Case{ModelMaterialProcessing::Skip, "good"}}) {
    const fs::path o = root / ("out" + std::to_string(static_cast<int>(c.processing)));
    Settings s = settings_into(o);
    s.model_material_processing = c.processing;
    using vantor::app::ModelSettings;
    s.model_settings = ModelSettings::EXPORT_OBJ | ModelSettings::EXPORT_XNA_LARA | ModelSettings::EXPORT_XMODEL |
                       ModelSettings::EXPORT_MAYA;
    export_rows(*manager, s, {model_row});
    EXPECT_EQ(statuses(*manager).at("chr/flat.mdl"), "Exported");
    const fs::path m = o / "models" / "chr";
    EXPECT_EQ(vantor::testing::read_text(m / "flat.mtl"),
              std::string("newmtl m\nillium 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nKs 0.50 0.50 0.50\nnorm ") +
                  c.normal + "\n");
    // xmodel_export: no "color:" text; the material names no texture.
    const std::string xmodel = vantor::testing::read_text(m / "flat.xmodel_export");
    EXPECT_NE(xmodel.find("\nMATERIAL 0 \"m\" \"Phong\" \"\"\n"), std::string::npos);
    EXPECT_EQ(xmodel.find("color:"), std::string::npos);
    // Maya: no file node and no file texture name.
    const std::string maya = vantor::testing::read_text(m / "flat.ma");
    EXPECT_EQ(maya.find("createNode file"), std::string::npos);
    EXPECT_EQ(maya.find(".ftn"), std::string::npos);
    // XNALara: the mesh's one texture slot names the default material, not an empty name.
    const std::string xna = vantor::testing::read_text(m / "flat.mesh.ascii");
    EXPECT_NE(xna.find("\n1\n1\ndefault_material\n0\n"), std::string::npos) << xna.substr(0, 200);
  }
}

TEST(ExportMany, AThousandMixedAssetsSharingTextures) {
  const fs::path root = vantor::testing::test_output_dir();
  auto manager = testing::load_export_game(root / "game", testing::mixed_export_game(1000));
  const fs::path o = root / "out";
  Settings s = settings_into(o);
  const auto progress = export_rows(*manager, s, all_rows(*manager));
  EXPECT_EQ(progress.back(), (Progress{100, true}));
  for (const auto& [name, status] : statuses(*manager)) EXPECT_EQ(status, "Exported") << name;
  // The shared textures, written by many jobs at once, are whole: equal to the image export.
  for (int k = 0; k < 4; ++k) {
    const std::string file = "tex_" + std::to_string(k) + ".png";
    std::ifstream a(o / "images/shared" / file, std::ios::binary), b(o / "models/mixed/_images" / file, std::ios::binary);
    const std::string ab((std::istreambuf_iterator<char>(a)), {}), bb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(ab.empty()) << file;
    EXPECT_EQ(ab, bb) << file;
  }
  // No temporary file is left behind.
  for (const std::string& f : testing::file_listing(o)) {
    EXPECT_TRUE(f.ends_with(".png") || f.ends_with(".cast") || f.ends_with(".bin")) << f;
  }
}

}  // namespace
}  // namespace duskreaver
