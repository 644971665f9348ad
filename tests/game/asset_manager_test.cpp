// The game's asset manager over fake installs: loading (database found upward, indices in path
// order, later entries winning, the load settings), the table's cells, counts and order, the
// four error texts, classification edge cases and search.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vantor/app/search.h>
#include <vantor/core/hash.h>
#include <vantor/threads/thread_pool.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "asset_database.h"
#include "duskreaver.h"
#include "fake_game.h"
#include "fake_members.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::FakeAsset;
using testing::FakeMember;
using testing::fake_asset;
using testing::Packing;
using vantor::app::AssetCell;
using vantor::app::Settings;
using vantor::ui::Color;

// Builds a Texture asset whose Image.img member holds an image header of the given size, followed
// by a 64-byte mip1.img member. The seed sets the entry's key: seed 1 gives tex/rock the key that
// TheMapKeepsKindsTheListLeavesOut later looks up through make_key(1).
FakeAsset image(std::uint32_t seed, std::string name, std::uint32_t width, std::uint32_t height) {
  // Two mips: the descriptor follows a table of two entries.
  const Bytes header = testing::image_header({.width = width, .height = height, .mip_count = 2});
  return fake_asset(seed, std::move(name), "Texture",
                    {FakeMember{"Image.img", header}, FakeMember{"mip1.img", Bytes(64, 7), false}});
}

// A model whose header gives `meshes` (its material name count) and `bones`; a `header_size`
// below 128 cuts the member inside its header.
FakeAsset model(std::uint32_t seed, std::string name, std::string type, std::uint32_t meshes,
                std::uint32_t bones, std::size_t header_size = 128) {
  testing::FakeModel m;
  m.bones.resize(bones);
  m.material_names.assign(meshes, "material");
  Bytes data = testing::model_data(m);
  // Only a header_size under 128 changes the bytes. The short_model_header case passes 100, so the
  // member ends inside its header and the load fails with RESOURCE_FILE_ERROR.
  if (header_size < 128) data.resize(header_size);
  return fake_asset(seed, std::move(name), std::move(type),
                    {FakeMember{"modeldata.mdl", data},
                     FakeMember{"materialmap.bin", testing::material_map({})}});
}

// The table's frame count follows from rate × duration. anim/walk's 30 × 3.0 gives "Frames: 90",
// and anim/idle's 29.97 × 2.0 = 59.94 shows as 60. The rows expect idle, which has no curves, as
// Placeholder and walk, which has five, as Loaded.
FakeAsset animation(std::uint32_t seed, std::string name, float rate, float duration,
                    std::uint32_t curves) {
  const Bytes data = testing::animation_data(
      {.framerate = rate, .duration = duration, .curves = std::vector<testing::FakeCurve>(curves)});
  // Stored packed by itself, so classification also decodes a tile stream.
  return fake_asset(seed, std::move(name), "Motion",
                    {FakeMember{"animdata.mot", data, false, Packing::Tiles}});
}

// The member holds only three bytes, but the entry size is set separately. The Raw File info cell
// shows that entry size: sound/bang's 1536 reads "Size: 1.50 KB".
FakeAsset raw(std::uint32_t seed, std::string name, std::string type, std::uint32_t size,
              std::string path = "raw") {
  FakeAsset a =
      fake_asset(seed, std::move(name), std::move(type), {FakeMember{"data.bin", Bytes(3, 9)}});
  a.size = size;
  a.path_piece = std::move(path);
  return a;
}

// One asset of every kind and status; a second index replaces two of them.
testing::FakeGame sample_game() {
  testing::FakeIndex a;
  a.file_name = "@a.csv";
  // Two entries are Placeholders because a member is missing: tex/missing has no Image.img and
  // shows "Width: 0, Height: 0", and mtl/broken has no Instance.dat.
  a.assets = {
      image(1, "tex/rock", 256, 128),
      fake_asset(2, "tex/missing", "Texture", {FakeMember{"mip0.img", Bytes(4, 0)}}),
      model(3, "chars/hero/body", "StaticMesh", 12, 0),
      model(4, "chars/hero/head", "SkeletalMesh", 3, 40),
      fake_asset(5, "mtl/rock", "MaterialInstance",
            {FakeMember{"Instance.dat", Bytes(4, 0)}, FakeMember{"x", {}}}),
      fake_asset(6, "mtl/broken", "MaterialInstance", {FakeMember{"other.dat", Bytes(4, 0)}}),
      animation(7, "anim/walk", 30.0f, 3.0f, 5),
      animation(8, "anim/idle", 29.97f, 2.0f, 0),
      raw(9, "sound/bang", "Sound", 1536),
      raw(10, "tex/lower", "texture", 0),  // not an image type: letter case counts
      raw(11, "sound/dup", "Sound", 10),
  };
  // Of the twelve assets left after the two replacements, three are raw files (sound/bang,
  // sound/dup, tex/lower). That is why the default load lists nine rows.
  testing::FakeIndex b;
  b.file_name = "@b.csv";
  b.assets = {
      image(1, "tex/rock", 512, 512),     // same key: replaces the image of @a.csv
      raw(12, "sound/dup", "Sound", 20),  // same type, path and name: replaces too
      model(13, "chars/hero/arm", "MergeMesh", 1, 2),
  };
  testing::FakeGame game;
  game.indices = {b, a};  // written in this order; loaded by path order (@a first)
  return game;
}

// One table row held as the texts of its four cells, in column order.
struct Row {
  std::string name, type, status, info;
};

// Reads row_cells for every shown row, from 0 to shown_count() - 1, so the result follows both the
// load and any applied search.
std::vector<Row> rows(const GameAssetManager& manager) {
  std::vector<Row> out;
  for (std::uint64_t r = 0; r < manager.shown_count(); ++r) {
    const auto cells = manager.row_cells(r);
    EXPECT_EQ(cells.size(), 4u);
    out.push_back({cells[0].text, cells[1].text, cells[2].text, cells[3].text});
  }
  return out;
}

// Lets EXPECT_EQ compare whole vectors of rows.
bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.type == b.type && a.status == b.status && a.info == b.info;
}

// Lets gtest print a mismatching row as its four texts, not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.name << " | " << r.type << " | " << r.status << " | " << r.info << "}";
}

// Builds Settings with every field at its default except the load-settings bits.
Settings with_load_settings(std::uint32_t bits) {
  Settings s;
  s.load_settings = bits;
  return s;
}

// Each test gets a freshly written copy of the sample game in the test output folder. The thread
// pool is started before any load can use it.
class AssetManagerLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    vantor::threads::init_thread_pool();
    folder_ = vantor::testing::test_output_dir() / "game";
    written_ = testing::write_fake_game(folder_, sample_game());
  }

  std::optional<std::string> load(std::uint32_t load_settings) {
    // Only one written index path is passed. The rows show that the load still finds the database
    // and reads every index in the folder.
    return manager_.load_files(with_load_settings(load_settings), {written_.indices.front()});
  }

  fs::path folder_;
  testing::WrittenGame written_;
  GameAssetManager manager_;
};

// The expected lists are sorted by type text and then by name. For example, Animation rows come
// before Image rows, and anim/idle comes before anim/walk.
const Row ANIM_IDLE{"anim/idle", "Animation", "Placeholder", "Frames: 60, Frame Rate: 29.97"};
const Row ANIM_WALK{"anim/walk", "Animation", "Loaded", "Frames: 90, Frame Rate: 30"};
const Row TEX_MISSING{"tex/missing", "Image", "Placeholder", "Width: 0, Height: 0"};
const Row TEX_ROCK{"tex/rock", "Image", "Loaded", "Width: 512, Height: 512"};
const Row MTL_BROKEN{"mtl/broken", "Material", "Placeholder", "N/A"};
const Row MTL_ROCK{"mtl/rock", "Material", "Loaded", "N/A"};
const Row ARM{"chars/hero/arm", "Model", "Loaded", "Meshes: 1, Bones: 2"};
// A model with no bones gets no Bones part, and the mesh count keeps a trailing space.
const Row BODY{"chars/hero/body", "Model", "Loaded", "Meshes: 12 "};
const Row HEAD{"chars/hero/head", "Model", "Loaded", "Meshes: 3, Bones: 40"};
const Row BANG{"sound/bang", "Raw File", "Loaded", "Size: 1.50 KB, Type: Sound"};
// Shows 20 bytes, not 10, because the @b.csv entry with the same type, path and name replaced the
// one in @a.csv.
const Row DUP{"sound/dup", "Raw File", "Loaded", "Size: 20.00 B, Type: Sound"};
const Row LOWER{"tex/lower", "Raw File", "Loaded", "Size: 0.00 B, Type: texture"};

// The default size fits the sample's entries that were not built by raw(). The all_raw case
// expects 0.00 B for all of them.
Row as_raw(const char* name, const char* type, const char* size = "Size: 0.00 B") {
  return {name, "Raw File", "Loaded", std::string(size) + ", Type: " + type};
}

// Each bit lists one kind: 0x01 models, 0x02 images, 0x04 materials, 0x08 animations, 0x20 raw
// files. Bit 0x10 alone lists nothing. 0x40 turns every entry into a raw file that keeps its own
// type name.
TEST_F(AssetManagerLoad, LoadSettingsChooseTheListedKinds) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"default",
       0x1F,
       {ANIM_IDLE, ANIM_WALK, TEX_MISSING, TEX_ROCK, MTL_BROKEN, MTL_ROCK, ARM, BODY, HEAD}},
      {"models", 0x01, {ARM, BODY, HEAD}},
      {"images", 0x02, {TEX_MISSING, TEX_ROCK}},
      {"materials", 0x04, {MTL_BROKEN, MTL_ROCK}},
      {"animations", 0x08, {ANIM_IDLE, ANIM_WALK}},
      {"bit_4_alone", 0x10, {}},
      {"raw_files", 0x20, {BANG, DUP, LOWER}},
      {"everything",
       0x3F,
       {ANIM_IDLE, ANIM_WALK, TEX_MISSING, TEX_ROCK, MTL_BROKEN, MTL_ROCK, ARM, BODY, HEAD, BANG,
        DUP, LOWER}},
      // Every entry a raw file with its own type name; no member is read.
      {"all_raw",
       0x40,
       {as_raw("anim/idle", "Motion"), as_raw("anim/walk", "Motion"),
        as_raw("chars/hero/arm", "MergeMesh"), as_raw("chars/hero/body", "StaticMesh"),
        as_raw("chars/hero/head", "SkeletalMesh"), as_raw("mtl/broken", "MaterialInstance"),
        as_raw("mtl/rock", "MaterialInstance"), BANG, DUP, LOWER, as_raw("tex/missing", "Texture"),
        as_raw("tex/rock", "Texture")}},
      {"nothing", 0x00, {}},
  };
  // All cases share one manager, so each load must drop the previous rows. If it didn't, the
  // counts would grow from case to case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load(c.bits), std::nullopt);
    EXPECT_EQ(rows(manager_), c.rows);
    EXPECT_EQ(manager_.total_count(), c.rows.size());
    EXPECT_EQ(manager_.shown_count(), c.rows.size());
    EXPECT_EQ(manager_.is_empty(), c.rows.empty());
  }
}

TEST_F(AssetManagerLoad, TheMapKeepsKindsTheListLeavesOut) {
  // Only raw files are listed, yet the asset map below still holds every classified kind.
  ASSERT_EQ(load(0x20), std::nullopt);
  EXPECT_EQ(manager_.total_count(), 3u);
  const auto assets = manager_.tables().assets->read();
  // 11 + 3 entries, two replaced, "tex/lower" kept as a raw file: 12 assets.
  EXPECT_EQ(assets->size(), 12u);
  // The lookup key is the 64-bit XXH3 of the 16-byte key that seed 1 gives tex/rock in both
  // indices.
  const Asset* rock = assets->find(vantor::xxh3_64(testing::make_key(1).data(), 16));
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->kind(), AssetKind::Image);
  EXPECT_EQ(rock->width(), 512u);  // the later index won
}

TEST_F(AssetManagerLoad, CellColoursFollowKindAndStatus) {
  ASSERT_EQ(load(0x3F), std::nullopt);
  // Under 0x3F, rows 0 to 9 are idle, walk, tex/missing, tex/rock, mtl/broken, mtl/rock, arm,
  // body, head and bang. That order is where the row numbers used below come from.
  const auto cells = manager_.row_cells(0);  // anim/idle, a placeholder
  EXPECT_EQ(cells[0], (AssetCell{"anim/idle", std::nullopt}));
  EXPECT_EQ(cells[1], (AssetCell{"Animation", Color::rgb8(219, 80, 74)}));
  EXPECT_EQ(cells[2], (AssetCell{"Placeholder", Color::rgb8(236, 52, 202)}));
  EXPECT_EQ(cells[3].color, std::nullopt);
  EXPECT_EQ(manager_.row_cells(2)[1].color, Color::rgb8(202, 97, 195));  // Image
  EXPECT_EQ(manager_.row_cells(3)[2].color, Color::rgb8(35, 206, 107));  // Loaded
  EXPECT_EQ(manager_.row_cells(4)[1].color, Color::rgb8(27, 153, 139));  // Material
  EXPECT_EQ(manager_.row_cells(6)[1].color, Color::rgb8(0, 157, 220));   // Model
  EXPECT_EQ(manager_.row_cells(9)[1].color, Color::rgb8(255, 255, 0));   // Raw File

  // Status words as export jobs store them, read atomically by the table.
  struct StatusCase {
    std::uint32_t word;
    const char* text;
    Color color;
  };
  const StatusCase statuses[] = {
      {0, "Loaded", Color::rgb8(35, 206, 107)},
      {1, "Exported", Color::rgb8(33, 184, 235)},
      {2, "Error", Color::rgb8(212, 175, 55)},
      {3, "Placeholder", Color::rgb8(236, 52, 202)},
      {4, "Exporting...", Color::rgb8(144, 122, 214)},
      {5, "Not Supported", Color::rgb8(241, 163, 139)},
      {6, "<unset>", Color::rgb8(255, 255, 255)},
      {0xFFFFFFFF, "<unset>", Color::white()},
  };
  // The ids list follows shown order, so index 1 is anim/walk. Its status word is changed through
  // a read handle of the asset table, and row_cells must then reflect the new word.
  const AssetId walk = manager_.tables().ids->read()->ids()[1];
  for (const auto& s : statuses) {
    manager_.tables().assets->read()->find(walk)->set_status_word(s.word);
    EXPECT_EQ(manager_.row_cells(1)[2], (AssetCell{s.text, s.color})) << s.word;
  }
}

TEST_F(AssetManagerLoad, RowsPastTheShownRowsGiveEmptyCells) {
  const std::vector<AssetCell> empty(4);
  // Before any load there are no rows, so row 0 already counts as past the end and gives four
  // default cells.
  EXPECT_EQ(manager_.row_cells(0), empty);  // nothing loaded yet
  ASSERT_EQ(load(0x1F), std::nullopt);
  EXPECT_EQ(manager_.row_cells(9), empty);
  // The largest row number gives empty cells too, with no wraparound.
  EXPECT_EQ(manager_.row_cells(std::numeric_limits<std::uint64_t>::max()), empty);
  manager_.apply_search(vantor::app::parse_search_query("hero"));
  // After "hero" only three rows are shown, so row 3 is past them even though the table holds more
  // assets.
  EXPECT_EQ(manager_.row_cells(3), empty);
}

// Under 0x3F, twelve assets are listed, nine plus the three raw files, which is why total_count
// stays 12 while searching.
TEST_F(AssetManagerLoad, SearchFiltersTheListedAssets) {
  ASSERT_EQ(load(0x3F), std::nullopt);
  struct Case {
    std::string query;
    std::vector<std::string> names;
  };
  // Terms are split by commas, matching ignores letter case, and "!" excludes a term. Field terms
  // compare kind values: "framerate:29" picks idle at 29.97 but not walk at 30. A field no asset
  // has, such as channels, matches nothing.
  const Case cases[] = {
      {"hero", {"chars/hero/arm", "chars/hero/body", "chars/hero/head"}},
      {"HERO,!body", {"chars/hero/arm", "chars/hero/head"}},
      {"bonecount:0,meshcount:>=12", {"chars/hero/body"}},
      {"width:>=512,height:512", {"tex/rock"}},
      {"framerate:29", {"anim/idle"}},
      {"framecount:90", {"anim/walk"}},
      {"rock", {"tex/rock", "mtl/rock"}},
      {"sound", {"sound/bang", "sound/dup"}},
      {"channels:1", {}},
      {"nothing like this", {}},
      {"idleanim", {}},  // never across two names
      {std::string("idle\0anim", 9), {}},
  };
  for (const auto& c : cases) {
    manager_.apply_search(vantor::app::parse_search_query(c.query));
    std::vector<std::string> names;
    for (const Row& r : rows(manager_)) names.push_back(r.name);
    // Matches keep the table's order, so "rock" lists tex/rock (Image) before mtl/rock (Material).
    EXPECT_EQ(names, c.names) << c.query;
    EXPECT_EQ(manager_.shown_count(), c.names.size()) << c.query;
    EXPECT_EQ(manager_.total_count(), 12u) << c.query;
    EXPECT_EQ(manager_.is_empty(), c.names.empty()) << c.query;
  }
  // A null query removes the filter: all twelve rows return and the stored results are cleared.
  manager_.apply_search(std::nullopt);
  EXPECT_EQ(manager_.shown_count(), 12u);
  EXPECT_EQ(*manager_.tables().search_results->read(), std::nullopt);
}

TEST_F(AssetManagerLoad, TheDatabaseIsFoundByWalkingUp) {
  // chosen.csv is never created; only its folders exist. The database is still found by walking up
  // from the first path, and the second path, which does not exist, does not matter.
  const fs::path deep = folder_ / "sub" / "deeper" / "chosen.csv";
  fs::create_directories(deep.parent_path());
  ASSERT_EQ(manager_.load_files(Settings{}, {deep, fs::path("/nonexistent/second")}), std::nullopt);
  // Default Settings list nine rows, the same as the 0x1F case.
  EXPECT_EQ(manager_.total_count(), 9u);
}

TEST_F(AssetManagerLoad, ALoadStartsFromEmptyTables) {
  ASSERT_EQ(load(0x3F), std::nullopt);
  manager_.apply_search(vantor::app::parse_search_query("hero"));
  // The second load narrows to models and must drop both the old search and the old assets.
  ASSERT_EQ(load(0x01), std::nullopt);
  EXPECT_EQ(*manager_.tables().search_results->read(), std::nullopt);  // the search is gone
  EXPECT_EQ(rows(manager_), (std::vector<Row>{ARM, BODY, HEAD}));
  // With bit 0x20 unset, the three raw files are not classified, leaving 12 - 3 = 9 assets. The
  // other kinds are still classified even though only models are listed.
  EXPECT_EQ(manager_.tables().assets->read()->size(), 9u);  // no raw files classified now
}

// None of these calls loads anything. Only cancel_export changes state, and it sets the shared
// cancel flag.
TEST_F(AssetManagerLoad, UnsupportedOperationsAnswerAsNoOps) {
  EXPECT_TRUE(manager_.supports_load_files());
  EXPECT_FALSE(manager_.supports_load_game());
  EXPECT_EQ(manager_.load_game(Settings{}), std::nullopt);
  EXPECT_EQ(manager_.header_image(), std::nullopt);
  EXPECT_TRUE(
      manager_.sort_columns(vantor::app::SortRequest::column_clicked(1), {{0, 1}, {1, 2}}).empty());
  EXPECT_TRUE(manager_.sort_columns(vantor::app::SortRequest::after_load(), {}).empty());
  EXPECT_FALSE(manager_.tables().cancel->load());
  manager_.cancel_export();
  EXPECT_TRUE(manager_.tables().cancel->load());
  EXPECT_EQ(manager_.total_count(), 0u);
}

// --- failures ---

using Damage = std::function<void(const testing::WrittenGame&)>;

// One way of breaking the written game, together with the error text the following load must
// return.
struct FailureCase {
  const char* name;
  Damage damage;  // applied to the written game between a good load and the failing one
  std::string_view error;
  // When set, the load gets an empty path list instead of an index path.
  bool no_files = false;
};

// Rewrites the whole file with the text appended, so the index gains lines at its end.
void append_text(const fs::path& path, const std::string& text) {
  Bytes bytes = vantor::testing::read_file(path);
  bytes.insert(bytes.end(), text.begin(), text.end());
  testing::write_bytes(path, bytes);
}

// Rewrites the game with one more index holding `extra`.
Damage with_index(FakeAsset extra, Packing packing = Packing::Plain) {
  // The lambda keeps its own copy of the asset, so the returned Damage stays valid after
  // with_index returns. It writes the sample game again plus @c.csv, and the packing is applied to
  // every member of the extra asset.
  return [extra, packing](const testing::WrittenGame& written) {
    testing::FakeGame game = sample_game();
    testing::FakeIndex index;
    index.file_name = "@c.csv";
    index.assets = {extra};
    for (auto& m : index.assets.front().members) m.packing = packing;
    game.indices.push_back(index);
    testing::write_fake_game(written.folder, game);
  };
}

// The failures split four ways: an empty path list gives the mount error, a missing or damaged
// database gives the database error, and index, data-file or member-header faults give the
// resource file error.
const FailureCase FAILURE_CASES[] = {
    {"no_files", nullptr, MOUNT_DATABASE_ERROR, true},
    {"database_missing", [](const auto& w) { fs::remove(w.database); }, LOAD_DATABASE_ERROR},
    {"database_cut_short",
     [](const auto& w) {
       Bytes b = vantor::testing::read_file(w.database);
       b.resize(b.size() / 2);
       testing::write_bytes(w.database, b);
     },
     LOAD_DATABASE_ERROR},
    {"index_without_data_file", [](const auto& w) { fs::remove(w.folder / "@b.dat"); },
     RESOURCE_FILE_ERROR},
    {"index_not_utf8", [](const auto& w) { append_text(w.folder / "@b.csv", "\xFF\n"); },
     RESOURCE_FILE_ERROR},
    {"index_is_a_folder",
     [](const auto& w) {
       // "@0.csv" sorts before the other indices, and its data file exists, so the only fault the
       // load meets is that the index is a folder.
       fs::create_directory(w.folder / "@0.csv");
       testing::write_text(w.folder / "@0.dat", "");
     },
     RESOURCE_FILE_ERROR},
    {"empty_line_after_the_header", [](const auto& w) { append_text(w.folder / "@a.csv", "\n"); },
     RESOURCE_FILE_ERROR},
    {"last_line_ends_in_carriage_return",
     [](const auto& w) {
       // The appended line ends in a carriage return instead of a line feed.
       append_text(w.folder / "@a.csv", "res/" + testing::key_text(testing::make_key(1)) +
                                            "/x,0,0,0,0,0,1/1/0,a/0/0/0/0\r");
     },
     RESOURCE_FILE_ERROR},
    {"short_model_header", with_index(model(20, "bad/model", "StaticMesh", 1, 1, 100)),
     RESOURCE_FILE_ERROR},
    {"short_image_header",
     with_index(fake_asset(21, "bad/image", "Texture", {FakeMember{"Image.img", Bytes(7, 0)}})),
     RESOURCE_FILE_ERROR},
    {"short_animation_header",
     with_index(fake_asset(22, "bad/anim", "Motion", {FakeMember{"animdata.mot", Bytes(39, 0)}})),
     RESOURCE_FILE_ERROR},
    {"header_past_the_data_file",
     [](const auto& w) {
       // Adds a model entry to @a.csv whose member lies past the end of @a.dat.
       append_text(w.folder / "@a.csv", "res/" + testing::key_text(testing::make_key(3)) +
                                            "/m,0,0,0,0,0,1/1/0,modeldata.mdl/999999/0/128/0\n");
     },
     RESOURCE_FILE_ERROR},
    {"damaged_packed_header",
     [](const auto& w) {
       // anim/walk's header is a tile stream at the start of @a.dat's own members; spoil it.
       Bytes b = vantor::testing::read_file(w.folder / "@a.dat");
       // Inverting every byte spoils the tile stream that anim/walk's header is decoded from.
       for (auto& byte : b) byte = static_cast<std::uint8_t>(~byte);
       testing::write_bytes(w.folder / "@a.dat", b);
     },
     RESOURCE_FILE_ERROR},
};

class AssetManagerFailure : public ::testing::TestWithParam<FailureCase> {};

// First does a good load and a search, so the test can check that a failed load clears counts,
// rows and the search result, not just that it returns an error.
TEST_P(AssetManagerFailure, GivesItsTextAndLeavesNoRows) {
  const FailureCase& c = GetParam();
  vantor::threads::init_thread_pool();
  const auto written =
      testing::write_fake_game(vantor::testing::test_output_dir() / "game", sample_game());
  GameAssetManager manager;
  ASSERT_EQ(manager.load_files(Settings{}, {written.indices.front()}), std::nullopt);
  manager.apply_search(vantor::app::parse_search_query("o"));
  ASSERT_GT(manager.shown_count(), 0u);
  // no_files carries no damage, hence the null check before the call.
  if (c.damage) c.damage(written);
  const auto error =
      manager.load_files(Settings{}, c.no_files ? std::vector<fs::path>{}
                                                : std::vector<fs::path>{written.indices.front()});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, c.error);
  EXPECT_EQ(manager.total_count(), 0u);
  EXPECT_EQ(manager.shown_count(), 0u);
  EXPECT_TRUE(manager.is_empty());
  EXPECT_EQ(*manager.tables().search_results->read(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssetManagerFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(AssetManagerIndices, EmptyAndHeaderOnlyIndicesGiveNothing) {
  vantor::threads::init_thread_pool();
  testing::FakeGame game;
  testing::FakeIndex only_header;
  only_header.file_name = "@h.csv";
  game.indices = {only_header};
  const auto written = testing::write_fake_game(vantor::testing::test_output_dir() / "game", game);
  // An empty index and an empty data file must load as zero assets, not as an error.
  testing::write_text(written.folder / "@e.csv", "");
  testing::write_text(written.folder / "@e.dat", "");
  // Not indices: another extension's letter case, no "@".
  testing::write_text(written.folder / "@x.CSV", "garbage");
  testing::write_text(written.folder / "x.csv", "garbage");
  GameAssetManager manager;
  EXPECT_EQ(manager.load_files(Settings{}, {written.database}), std::nullopt);
  EXPECT_EQ(manager.total_count(), 0u);
  EXPECT_TRUE(manager.tables().assets->read()->empty());
}

TEST(AssetManagerIndices, LaterLinesAndLaterIndicesWin) {
  vantor::threads::init_thread_pool();
  testing::FakeGame game;
  testing::FakeIndex upper, lower;
  // Path order compares bytes, and 'A' comes before 'a', so @A.csv is read first and @a.csv
  // overwrites both of its assets.
  upper.file_name = "@A.csv";  // sorts before "@a.csv": its assets are replaced
  upper.assets = {image(1, "tex/one", 1, 1), image(2, "tex/two", 2, 2)};
  lower.file_name = "@a.csv";
  // tex/two appears twice in one index; the later line, at 30 × 30, is the one kept.
  lower.assets = {image(1, "tex/one", 10, 10), image(2, "tex/two", 20, 20),
                  image(2, "tex/two", 30, 30)};
  game.indices = {lower, upper};
  const auto written = testing::write_fake_game(vantor::testing::test_output_dir() / "game", game);
  GameAssetManager manager;
  ASSERT_EQ(manager.load_files(Settings{}, {written.database}), std::nullopt);
  EXPECT_EQ(rows(manager),
            (std::vector<Row>{{"tex/one", "Image", "Loaded", "Width: 10, Height: 10"},
                              {"tex/two", "Image", "Loaded", "Width: 30, Height: 30"}}));
}

// The entries of one index, classified on their own, and the same index classified line by line
// as the load does it, give the same assets in the same order.
TEST(AssetClassification, EntriesAndIndexLinesAgree) {
  vantor::threads::init_thread_pool();
  testing::FakeGame game = sample_game();
  const std::vector<FakeAsset> originals = game.indices[1].assets;  // those of @a.csv
  // Each copy gets new keys from 1000 + copy × 100 + the first byte of the original key, and names
  // ending in "_copy". That gives about 480 entries, enough for the parallel classification to
  // split the work.
  for (int copy = 0; copy < 40; ++copy) {  // several runs of the parallel classification
    for (FakeAsset a : originals) {
      a.key = testing::make_key(1000 + static_cast<std::uint32_t>(copy) * 100 +
                                static_cast<std::uint32_t>(a.key[0]));
      a.name += "_" + std::to_string(copy);
      game.indices[1].assets.push_back(a);
    }
  }
  const auto written = testing::write_fake_game(vantor::testing::test_output_dir() / "game", game);
  const fs::path index = written.folder / "@a.csv";
  auto database = load_asset_database(written.folder);
  ASSERT_TRUE(database.has_value());
  // All entries share one container for the index file.
  const auto container = std::make_shared<const ResourceContainer>(ResourceContainer{index});
  const Bytes bytes = vantor::testing::read_file(index);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const std::uint32_t bits : {0x1Fu, 0x20u, 0x3Fu, 0x40u}) {
    // The entries are read again on every pass because classify_entries takes them by move.
    auto entries = read_index_entries(text, container, *database);
    ASSERT_TRUE(entries.has_value());
    const auto by_entries = classify_entries(std::move(*entries), with_load_settings(bits));
    const auto by_lines = classify_index(text, container, *database, with_load_settings(bits));
    ASSERT_TRUE(by_entries.has_value() && by_lines.has_value()) << bits;
    ASSERT_EQ(by_entries->size(), by_lines->size()) << bits;
    for (std::size_t i = 0; i < by_lines->size(); ++i) {
      const Asset& a = (*by_entries)[i];
      const Asset& b = (*by_lines)[i];
      // The comparison is index by index, so this also checks that parallel classification keeps
      // the order of the lines.
      EXPECT_EQ(a.id(), b.id());
      EXPECT_EQ(a.name(), b.name());
      EXPECT_EQ(asset_cells(a), asset_cells(b)) << a.name();
    }
  }
  // A short header among them: both fail with the same error.
  auto entries = read_index_entries(text, container, *database);
  ASSERT_TRUE(entries.has_value());
  for (ResourceEntry& e : *entries) {
    // head_17 comes from copy 17. Shrinking its first member to 100 bytes leaves it shorter than a
    // model header.
    if (e.name == "chars/hero/head_17") e.members.front().size = 100;  // modeldata.mdl cut short
  }
  const auto failed = classify_entries(std::move(*entries), Settings{});
  ASSERT_FALSE(failed.has_value());
  // One bad entry fails the whole call with an unexpected-end error, not just that asset.
  EXPECT_TRUE(failed.error().is_unexpected_eof());
}

// Runs `check` where reading a folder's listing can be refused: as root, in a child process
// that gave up root (root may list any folder).
bool run_unprivileged(const std::function<bool()>& check) {
  // A non-root user already faces the permission checks, so the check runs in-process.
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed before the user because once the user id is given up, the process may
    // no longer change its group. The check runs only if both calls succeed.
    const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && check();
    // _exit leaves the child without running the parent's exit handlers or test teardown.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Passes only if the child exited normally with status 0. A signal or failed privilege drop
  // counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AssetManagerIndices, AFolderThatCannotBeListedIsAResourceDirectoryError) {
  // Under /tmp, which every user may enter; the game's folder may be entered but not listed.
  char pattern[] = "/tmp/talvex-unlisted-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  testing::FakeGame game = sample_game();
  const auto written = testing::write_fake_game(root / "game", game);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Every written file stays readable by others, so only the listing of folders can be refused.
    fs::permissions(entry.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::others_read | fs::perms::others_exec);
  }
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
  // With execute but no read permission, others can open a known path inside the game folder but
  // cannot list it.
  fs::permissions(root / "game", fs::perms::owner_all | fs::perms::others_exec);  // no listing
  const bool ok = run_unprivileged([&] {
    GameAssetManager manager;  // no parallel work is reached before the listing fails
    const auto error = manager.load_files(Settings{}, {written.indices.front()});
    return error == std::string(RESOURCE_DIRECTORY_ERROR);
  });
  // Owner permissions are restored before remove_all, which must list the folders in order to
  // delete them.
  fs::permissions(root, fs::perms::owner_all);
  fs::permissions(root / "game", fs::perms::owner_all);
  fs::remove_all(root);
  EXPECT_TRUE(ok);
}

// --- cell texts ---

TEST(AssetCells, SizeTexts) {
  struct Case {
    std::uint32_t size;
    const char* text;
  };
  // Units step by 1024 with two decimals. 1152 / 1024 = 1.125 prints as 1.12, so halves are not
  // rounded up. 1048575 bytes is 1023.999 KB, which prints as "1024.00 KB", so the unit is picked
  // before rounding. 4294967295, the largest 32-bit size, gives "4.00 GB".
  for (const Case c : {Case{0, "0.00 B"}, Case{1023, "1023.00 B"}, Case{1024, "1.00 KB"},
                       Case{1152, "1.12 KB"}, Case{1536, "1.50 KB"}, Case{1048575, "1024.00 KB"},
                       Case{1048576, "1.00 MB"}, Case{1073741823, "1024.00 MB"},
                       Case{1073741824, "1.00 GB"}, Case{4294967295u, "4.00 GB"}}) {
    EXPECT_EQ(size_text(c.size), c.text) << c.size;
  }
}

TEST(AssetCells, FrameRatesInShortestDecimalForm) {
  struct Case {
    float rate;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The text is the shortest decimal that reads back as the same float, never in exponent form.
  // 1e20 is written out in full, 1e-7 becomes 0.0000001, negative zero keeps its sign, and NaN and
  // infinities get words.
  for (const Case c : {Case{30.0f, "30"}, Case{29.97f, "29.97"}, Case{0.0f, "0"}, Case{-0.0f, "-0"},
                       Case{0.5f, "0.5"}, Case{0.1f, "0.1"}, Case{-12.25f, "-12.25"},
                       Case{123456.79f, "123456.79"}, Case{16777216.0f, "16777216"},
                       Case{1e20f, "100000000000000000000"}, Case{1e-7f, "0.0000001"},
                       Case{std::numeric_limits<float>::quiet_NaN(), "NaN"}, Case{inf, "inf"},
                       Case{-inf, "-inf"}}) {
    EXPECT_EQ(frame_rate_text(c.rate), c.text) << c.rate;
  }
}

TEST(AssetCells, InfoTextsByKind) {
  // A bare entry is built without any index. Only the raw-file info uses its size and type name;
  // the other kinds format the values passed to their factories.
  ResourceEntry e;
  e.name = "n";
  e.type_name = std::make_shared<const std::string>("Motion");
  e.size = 1536;
  EXPECT_EQ(asset_cells(Asset::model(e, AssetStatus::Loaded, 12, 0))[3].text, "Meshes: 12 ");
  EXPECT_EQ(asset_cells(Asset::model(e, AssetStatus::Loaded, 12, 40))[3].text,
            "Meshes: 12, Bones: 40");
  EXPECT_EQ(asset_cells(Asset::animation(e, AssetStatus::Loaded, 30.0f, 91))[3].text,
            "Frames: 91, Frame Rate: 30");
  EXPECT_EQ(asset_cells(Asset::animation(e, AssetStatus::Loaded, 29.97f, 91))[3].text,
            "Frames: 91, Frame Rate: 29.97");
  EXPECT_EQ(asset_cells(Asset::raw_file(e))[3].text, "Size: 1.50 KB, Type: Motion");
  EXPECT_EQ(asset_cells(Asset::image(e, AssetStatus::Loaded, 4096, 2048))[3].text,
            "Width: 4096, Height: 2048");
  // Materials carry no values, so their info cell is a fixed text.
  EXPECT_EQ(asset_cells(Asset::material(e, AssetStatus::Loaded))[3].text, "N/A");
}

}  // namespace
}  // namespace duskreaver
