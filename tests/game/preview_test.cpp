// Preview loading through the game's asset manager: every variant as a table over a fake
// install, exactly one answer with the request id for every call (stale rows and missing ids
// too), the preview name, and the model and material edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <vantor/app/message.h>
#include <vantor/app/search.h>
#include <vantor/threads/thread_pool.h>

#include "duskreaver.h"
#include "export_fixture.h"
#include "preview_loader.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
using vantor::app::AssetPreview;
using vantor::app::Message;
using vantor::app::Settings;
using vantor::model::TextureUsage;

TEST(PreviewName, LastComponentOfAWindowsPath) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {{"chr/pl0100/body", "body"}, {"body", "body"},  {"a\\b\\c.img", "c.img"},
                        {"a/./b/", "b"},            {"a/..", ""},      {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(preview_name(c.name), c.shown) << c.name;
}

// The sample install plus two models for the material edge cases.
testing::FakeGame preview_game() {
  using testing::Sample;
  testing::FakeGame game = testing::sample_export_game();
  const auto k = testing::make_key;
  // Three materials: "skin" twice (equal) and an unused one; faces over the first two.
  game.indices[0].assets.push_back(testing::grid_model_asset(
      60, "props/twins", 6, {{"skin", k(Sample::SKIN)}, {"skin", k(Sample::SKIN)}, {"cloth", k(Sample::CLOTH)}}, 2));
  game.indices[0].assets.push_back(testing::grid_model_asset(
      61, "props/trio", 6, {{"skin", k(Sample::SKIN)}, {"cloth", k(Sample::CLOTH)}, {"spare", k(Sample::UNUSED)}}, 2));
  return game;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = testing::load_export_game(vantor::testing::test_output_dir() / "install", preview_game());
  }

  std::uint64_t row_of(const std::string& name) {
    for (std::uint64_t r = 0; r < manager_->shown_count(); ++r) {
      if (manager_->row_cells(r)[0].text == name) return r;
    }
    ADD_FAILURE() << "no row " << name;
    return 0;
  }

  // The one answer to a preview of `row`; fails the test unless exactly one came, with `id`.
  AssetPreview preview(std::uint64_t row, bool raw, std::uint64_t id = 7) {
    auto [controller, receiver] = vantor::app::controller_channel();
    manager_->preview(Settings{}, row, raw, id, controller);
    std::vector<Message> messages;
    while (auto m = receiver.try_recv()) messages.push_back(std::move(*m));
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty()) return AssetPreview::Failed{};
    auto* result = std::get_if<Message::PreviewResult>(&messages.front().payload);
    EXPECT_NE(result, nullptr);
    if (result == nullptr) return AssetPreview::Failed{};
    EXPECT_EQ(result->request_id, id);
    return std::move(result->preview);
  }

  std::unique_ptr<GameAssetManager> manager_;
};

// "kind name detail" of an answer.
std::string describe(const AssetPreview& p) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, AssetPreview::NotSupported>) return "NotSupported";
        if constexpr (std::is_same_v<V, AssetPreview::Failed>) return "Failed";
        if constexpr (std::is_same_v<V, AssetPreview::Raw>) {
          return "Raw " + v.name + " " + std::to_string(v.bytes.size());
        }
        if constexpr (std::is_same_v<V, AssetPreview::Image>) {
          return "Image " + v.name + " " + std::to_string(v.image.width) + "x" + std::to_string(v.image.height);
        }
        if constexpr (std::is_same_v<V, AssetPreview::Model>) {
          std::string s = "Model " + v.name + " materials " + std::to_string(v.model.materials.size()) + " images";
          for (const auto& i : v.images) s += i ? " " + std::to_string(i->width) : " -";
          return s;
        }
        if constexpr (std::is_same_v<V, AssetPreview::Material>) {
          std::multiset<std::string> usages;
          for (const auto& [usage, image] : v.images) {
            usages.insert(std::string(vantor::model::texture_usage_name(usage)) + ":" + std::to_string(image.width));
          }
          std::string s = "Material " + v.name;
          for (const auto& u : usages) s += " " + u;
          return s;
        }
      },
      p.payload);
}

TEST_F(Preview, EveryVariantAsATable) {
  struct Case {
    const char* name;
    bool raw;
    std::string answer;
  };
  const std::size_t header = testing::image_header(testing::FakeImage{28, 8, 8, 2}).size();
  const Case cases[] = {
      {"ui/icon.img", false, "Image icon.img 8x8"},
      // The first member, whatever the kind.
      {"ui/icon.img", true, "Raw icon.img " + std::to_string(header)},
      {"ui/missing.img", false, "NotSupported"},
      {"ui/missing.img", true, "NotSupported"},
      {"anim/hero/walk", false, "NotSupported"},
      {"anim/hero/walk", true, "Raw walk *"},
      {"sound/bang", false, "Raw bang 3"},
      {"sound/bang", true, "Raw bang 3"},
      // One image per material: its Albedo texture (BC1 body_col, 8 wide; the icon, 8 wide).
      {"chr/hero/body.mdl", false, "Model body.mdl materials 2 images 8 8"},
      {"props/crate", false, "Model crate materials 1 images 8"},
      {"mtl/hero_skin.mat", false, "Material hero_skin.mat Albedo:8 Normal:8"},
      {"mtl/hero_cloth.mat", false, "Material hero_cloth.mat Albedo:8"},
      // Its only reference names no asset of the install.
      {"mtl/textureless.mat", false, "Material textureless.mat"},
      // The skin twice and the cloth used; the spare material used by no mesh.
      {"props/twins", false, "Model twins materials 1 images 8"},
      {"props/trio", false, "Model trio materials 2 images 8 8"},
      {"../../esc_img", false, "Image esc_img 4x4"},
  };
  for (const Case& c : cases) {
    const std::string got = describe(preview(row_of(c.name), c.raw));
    if (c.answer.ends_with("*")) {  // a raw answer of any size
      EXPECT_TRUE(got.starts_with(c.answer.substr(0, c.answer.size() - 1))) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.answer) << c.name << (c.raw ? " (raw)" : "");
    }
  }
}

TEST_F(Preview, ModelsAreScaledForTheViewport) {
  const AssetPreview p = preview(row_of("props/crate"), false);
  const auto* m = std::get_if<AssetPreview::Model>(&p.payload);
  ASSERT_NE(m, nullptr);
  float max_x = 0;
  for (const auto& mesh : m->model.meshes) {
    for (std::size_t v = 0; v < mesh.vertices.len(); ++v) max_x = std::max(max_x, mesh.vertices.vertex(v).position().x);
  }
  EXPECT_FLOAT_EQ(max_x, 1.0f * PREVIEW_MODEL_SCALE);
}

TEST_F(Preview, StaleRowsAndRequestIdsAnswerOnce) {
  // A row past the table, and ids of every size, each get exactly one answer with their id.
  EXPECT_EQ(describe(preview(manager_->shown_count(), false, 1)), "Failed");
  EXPECT_EQ(describe(preview(~0ull, true, ~0ull)), "Failed");
  EXPECT_EQ(describe(preview(row_of("ui/missing.img"), false, 0)), "NotSupported");
  // A preview with a search applied maps the row through the search result.
  manager_->apply_search(vantor::app::parse_search_query("crate"));
  EXPECT_EQ(describe(preview(0, false, 2)), "Model crate materials 1 images 8");
  EXPECT_EQ(describe(preview(1, false, 3)), "Failed");
  manager_->apply_search(std::nullopt);
}

TEST_F(Preview, ARawFileWithoutMembersFails) {
  ResourceEntry entry;
  entry.name = "sound/empty";
  entry.type_name = std::make_shared<const std::string>("Sound");
  const Asset asset = Asset::raw_file(std::move(entry));
  const ExportContext context{Settings{}, manager_->tables().ids, manager_->tables().search_results,
                              manager_->tables().assets, vantor::app::Controller(), nullptr};
  EXPECT_EQ(describe(load_asset_preview(asset, false, context)), "Failed");
  EXPECT_EQ(describe(load_asset_preview(asset, true, context)), "Failed");
}

TEST_F(Preview, AbsentOrClosedControllersDropTheAnswer) {
  manager_->preview(Settings{}, row_of("ui/icon.img"), false, 5, vantor::app::Controller());
  manager_->preview(Settings{}, row_of("ui/icon.img"), false, 6, vantor::app::placeholder_controller());
  SUCCEED();  // neither blocks nor fails
}

}  // namespace
}  // namespace duskreaver
