// The export routines: the output tree's folders and file names, scaling, format choice,
// material textures and their relative names, raw-file copies, names that try to leave the
// output folder, files written by several jobs at once, and staged sets undone after a failed
// move (also without hard links, and with a previous file that cannot return, which outlives
// the end of writes).

#include "export_routines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <vantor/core/hash.h>
#include <vantor/core/pending_writes.h>

#include "fake_members.h"
#include "file_system_faults.h"
#include "material_asset.h"
#include "model_asset.h"
#include "vantor/testing/cast_walker.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

namespace fs = std::filesystem;
namespace model = vantor::model;
using testing::Bytes;
using testing::FakeMember;
using vantor::app::Settings;

// Default settings with only the output directory changed. Tests that pass it to export calls
// without a folder of their own write under `out`.
Settings settings_in(const fs::path& out) {
  Settings s;
  s.output_directory = out.string();
  return s;
}


// A purely lexical containment check: nothing is read from disk and links are not followed. Equal
// paths give ".", which counts as inside. "/out/materials/x" against "/out/materials" gives "x",
// so true. "/out/x" gives "../x", so false. An empty result means no relative form exists, and
// that is false too.
bool inside(const fs::path& path, const fs::path& base) {
  const fs::path rel = path.lexically_normal().lexically_relative(base.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

// An export context over assets made from installed entries (kind by type name).
ExportContext context_for(const std::vector<ResourceEntry>& entries, Settings settings) {
  // The asset kind comes from the entry's type name alone. Any name other than the three listed
  // becomes a raw file, so an entry of an unknown type still has an asset in the map.
  std::vector<Asset> assets;
  for (const ResourceEntry& e : entries) {
    // Every entry must carry a type name, because it is dereferenced here without a check.
    const std::string& type = *e.type_name;
    if (type == "Texture") assets.push_back(Asset::image(e, AssetStatus::Loaded, 1, 1));
    else if (type == "MaterialInstance") assets.push_back(Asset::material(e, AssetStatus::Loaded));
    else if (type == "Model") assets.push_back(Asset::model(e, AssetStatus::Loaded, 1, 0));
    else assets.push_back(Asset::raw_file(e));
  }
  // All assets go into the shared map under one write lock. The lock is released when the
  // temporary guard from write() ends at the semicolon.
  auto map = std::make_shared<vantor::threads::RwLock<AssetMap>>();
  map->write()->insert(std::move(assets));
  // The context gets the given settings, an empty asset list, empty search results, the filled
  // map, a default controller and a null last field.
  return ExportContext{std::move(settings), std::make_shared<vantor::threads::RwLock<AssetList>>(),
                       std::make_shared<vantor::threads::RwLock<SearchResults>>(), std::move(map),
                       vantor::app::Controller{}, nullptr};
}

// Backslashes count as separators. Parent steps never climb above the base. Roots and drive
// letters are dropped, while a UNC server name is kept as a folder. "." parts vanish. "..", like
// the empty name, yields the base itself.
TEST(AssetExporter, JoinInsideKeepsEveryNameUnderTheBase) {
  const fs::path base = "/out/models";
  struct Case {
    const char* in;
    const char* want;
  };
  for (const Case& c : {Case{"a/b", "/out/models/a/b"}, Case{"a\\b\\c", "/out/models/a/b/c"},
                        Case{"../../x", "/out/models/x"}, Case{"a/../../x", "/out/models/x"},
                        Case{"/etc/x", "/out/models/etc/x"}, Case{"C:\\x", "/out/models/x"},
                        Case{"C:x", "/out/models/x"}, Case{"\\\\server\\x", "/out/models/server/x"},
                        Case{"./a/./b/", "/out/models/a/b"}, Case{"..", "/out/models"}, Case{"", "/out/models"}}) {
    // No case here is refused: every input maps to some path under the base.
    const auto r = join_inside(base, c.in);
    ASSERT_TRUE(r.has_value()) << c.in;
    // generic_string gives forward slashes, so the expected strings hold on any platform.
    EXPECT_EQ(r->generic_string(), c.want) << c.in;
  }
}

// Spot checks of the format table, one or more per file type. The next test checks every format
// exhaustively. DDS keeps formats up to 1024 and sends 1025 and 1026 to 28. PVR keeps its input.
TEST(AssetExporter, TargetFormatsFollowTheFileTypeTable) {
  using vantor::texture::ImageFileType;
  struct Case {
    ImageFileType type;
    std::uint32_t from, to;
  };
  for (const Case& c : {Case{ImageFileType::Dds, 71, 71}, Case{ImageFileType::Dds, 1024, 1024},
                        Case{ImageFileType::Dds, 1025, 28}, Case{ImageFileType::Dds, 1026, 28},
                        Case{ImageFileType::Png, 10, 11}, Case{ImageFileType::Png, 95, 11},
                        Case{ImageFileType::Png, 72, 29}, Case{ImageFileType::Png, 54, 56},
                        Case{ImageFileType::Png, 80, 61}, Case{ImageFileType::Png, 66, 66},
                        Case{ImageFileType::Png, 71, 28}, Case{ImageFileType::Png, 83, 28},
                        Case{ImageFileType::Tiff, 16, 2}, Case{ImageFileType::Tiff, 12, 11},
                        Case{ImageFileType::Tiff, 99, 29}, Case{ImageFileType::Tiff, 54, 41},
                        Case{ImageFileType::Tiff, 57, 56}, Case{ImageFileType::Tiff, 64, 61},
                        Case{ImageFileType::Tiff, 66, 28}, Case{ImageFileType::Tga, 93, 91},
                        Case{ImageFileType::Tga, 66, 61}, Case{ImageFileType::Tga, 28, 87},
                        Case{ImageFileType::Pvr, 71, 71}}) {
    // The enum is cast to int only so that a failure message can print it.
    EXPECT_EQ(export_target_format(c.type, c.from), c.to) << static_cast<int>(c.type) << " " << c.from;
  }
}

// Every format up to 119 and the three of the image record's own, against the table of each
// file type: the listed groups, every other format to the type's default.
TEST(AssetExporter, TargetFormatsOfEveryFormatAndGroupEdge) {
  using vantor::texture::ImageFileType;
  // One output format and the inclusive input ranges that map to it. A single format is written as
  // a range whose two ends are equal.
  struct Group {
    std::uint32_t target;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // inclusive
  };
  // One file type's expected mapping: its listed groups, plus the format every unlisted input
  // falls back to.
  struct Table {
    ImageFileType type;
    std::vector<Group> groups;
    std::uint32_t otherwise;
  };
  // One list of single formats, shared by the PNG, TIFF and TGA tables, each of which maps it to
  // its own target.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> srgb = {{29, 29}, {72, 72}, {75, 75}, {78, 78},
                                                                     {91, 91}, {93, 93}, {99, 99}};
  // Only PNG, TIFF and TGA are tabled here. DDS and PVR keep most formats unchanged and are
  // checked by a formula after the loop.
  const Table tables[] = {
      {ImageFileType::Png,
       {{11, {{9, 14}, {33, 38}, {94, 96}}},
        {29, srgb},
        {56, {{53, 54}, {56, 59}}},
        {61, {{60, 62}, {64, 64}, {79, 81}}},
        {66, {{66, 66}}}},
       28},
      {ImageFileType::Tiff,
       {{2, {{2, 2}, {6, 6}, {10, 10}, {16, 16}, {34, 34}, {94, 96}}},
        {11, {{9, 9}, {11, 14}, {33, 33}, {35, 38}}},
        {29, srgb},
        {41, {{41, 41}, {54, 54}}},
        {56, {{53, 53}, {56, 59}}},
        {61, {{60, 62}, {64, 64}, {79, 81}}}},
       28},
      {ImageFileType::Tga, {{91, srgb}, {61, {{53, 54}, {56, 62}, {64, 64}, {66, 66}, {79, 81}}}}, 87},
  };
  // Inputs 0 to 119, plus the three high formats: 123 formats for each table.
  std::vector<std::uint32_t> formats;
  for (std::uint32_t f = 0; f < 120; ++f) formats.push_back(f);
  for (std::uint32_t f : {1024u, 1025u, 1026u}) formats.push_back(f);
  for (const Table& t : tables) {
    for (std::uint32_t f : formats) {
      // Start from the type's default and replace it when a range matches. No table has
      // overlapping ranges, so group order does not change the result. For example, PNG 54 falls
      // in 53–54 and gives 56, while TIFF 54 falls in its 41 group.
      std::uint32_t want = t.otherwise;
      for (const Group& g : t.groups) {
        for (const auto& [lo, hi] : g.ranges) {
          if (f >= lo && f <= hi) want = g.target;
        }
      }
      EXPECT_EQ(export_target_format(t.type, f), want) << static_cast<int>(t.type) << " " << f;
    }
  }
  // DDS keeps every format up to and including 1024, and only 1025 and above become 28. PVR keeps
  // every format, the high ones included.
  for (std::uint32_t f : formats) {
    EXPECT_EQ(export_target_format(ImageFileType::Dds, f), f >= 1025 ? 28u : f) << f;
    EXPECT_EQ(export_target_format(ImageFileType::Pvr, f), f) << f;
  }
}

// The folder comes from the name's directory part, placed under "models". A bare name uses its
// stem as the folder ("body.mdl" gives "models/body"). Each ".." part becomes "__". Roots and
// drive letters are dropped. Unlike join_inside, the UNC server name is dropped here too, leaving
// plain "models".
TEST(AssetExporter, ModelFoldersAndFilesFollowTheName) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  Settings s = settings_in(out);
  struct Case {
    const char* name;
    const char* folder;
  };
  for (const Case& c : {Case{"chars/hero/body.mdl", "models/chars/hero"}, Case{"body.mdl", "models/body"},
                        Case{"../../x.mdl", "models/__/__"}, Case{"/etc/x.mdl", "models/etc"},
                        Case{"C:\\x.mdl", "models/x"}, Case{"\\\\server\\x.mdl", "models"}}) {
    const auto folder = model_export_folder(s, c.name);
    ASSERT_TRUE(folder.has_value()) << c.name;
    EXPECT_EQ(folder->lexically_relative(out).generic_string(), c.folder) << c.name;
    // Asking for the folder also creates it on disk.
    EXPECT_TRUE(fs::is_directory(*folder)) << c.name;
  }
  // One Cast file named after the asset; the writers set the extension.
  model::Model m;
  // A one-triangle mesh: three vertices at the same position and one face joining them.
  m.meshes.emplace_back();
  m.meshes[0].vertices = model::VertexBuffer::with_capacity(3, 0, 0, 0);
  for (int i = 0; i < 3; ++i) m.meshes[0].vertices.create_vertex().set_position({1, 2, 3});
  m.meshes[0].faces = {{0, 1, 2}};
  const auto folder = model_export_folder(s, "chars/hero/body.mdl");
  // The default settings write only Cast. The pair gives the folder and a scale, which is the
  // factor applied when automatic scaling has no custom value, as the next test shows.
  ASSERT_TRUE(export_model(s, "chars/hero/body.mdl", m, {*folder, 100.0f}).has_value());
  // file_listing lists files only. The folders made by the loop above are absent, and the single
  // file is body.cast.
  EXPECT_EQ(testing::file_listing(out / "models"), std::vector<std::string>{"chars/hero/body.cast"});
  const auto walked = vantor::testing::walk_cast_file(*folder / "body.cast");
  EXPECT_TRUE(walked.problems.empty());
  // A name without a file name.
  EXPECT_EQ(export_model(s, "", m, {*folder, 100.0f}).error().kind, ReaderErrorKind::NoFileName);
}

// export_model scales the model it is given in place, before or without writing, so the bone
// position shows the factor that was used.
TEST(AssetExporter, ModelsAreScaledAsTheSettingsSay) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  struct Case {
    bool auto_scale;
    std::optional<float> custom;
    float want;
  };
  // Automatic scaling with a custom value uses that value (2.5). Without a custom value it uses
  // the passed 100. With automatic scaling off, the factor is 1 even when a custom value is set.
  for (const Case& c : {Case{true, 2.5f, 2.5f}, Case{true, std::nullopt, 100.0f}, Case{false, 2.5f, 1.0f}}) {
    Settings s = settings_in(out);
    s.auto_scale = c.auto_scale;
    s.custom_scale = c.custom;
    // With no writer bits set, only the scaling step has a visible effect.
    s.model_settings = 0;  // nothing written
    model::Model m;
    // A single bone at x = 1, so the resulting x equals the factor applied.
    m.skeleton.bones.push_back(model::Bone{});
    m.skeleton.bones[0].local_position = {1, 0, 0};
    ASSERT_TRUE(export_model(s, "a.mdl", m, {out, 100.0f}).has_value());
    EXPECT_EQ(m.skeleton.bones[0].local_position.x, c.want);
  }
}

// A model with hair and no meshes gets only its Cast file, even though the OBJ bit is set. No OBJ
// or MTL file appears.
TEST(AssetExporter, AHairOnlyModelIsWrittenOnlyAsCast) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  Settings s = settings_in(out);
  s.model_settings = vantor::app::ModelSettings::EXPORT_OBJ | vantor::app::ModelSettings::EXPORT_CAST;
  model::Model m;
  m.hairs.push_back(model::Hair{"strand", {1}, {{0, 0, 0}, {0, 1, 0}}, std::nullopt});
  const auto hair = export_model(s, "h.mdl", m, {out, 100.0f});
  ASSERT_TRUE(hair.has_value()) << hair.error().message();
  EXPECT_EQ(testing::file_listing(out), std::vector<std::string>{"h.cast"});
}

// 8 threads each export the same model three times into the same names: 24 overlapping writes of
// same.cast, same.obj and same.mtl.
TEST(AssetExporter, AFileWrittenByManyJobsAtOnceEndsWhole) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  Settings s = settings_in(out);
  s.model_settings = vantor::app::ModelSettings::EXPORT_CAST | vantor::app::ModelSettings::EXPORT_OBJ;
  s.auto_scale = false;
  model::Model m;
  m.meshes.emplace_back();
  // 30000 vertices spread along x. Faces take them three at a time (i = 0, 3, …, 29997), giving
  // 10000 faces, so each file is large enough for the writes to overlap.
  m.meshes[0].vertices = model::VertexBuffer::with_capacity(30000, 1, 0, 0);
  for (int i = 0; i < 30000; ++i) m.meshes[0].vertices.create_vertex().set_position({float(i), 0, 1});
  for (std::uint32_t i = 0; i + 2 < 30000; i += 3) m.meshes[0].faces.push_back({i, i + 1, i + 2});
  std::vector<std::thread> jobs;
  std::atomic<int> failures{0};
  for (int j = 0; j < 8; ++j) {
    jobs.emplace_back([&] {
      for (int k = 0; k < 3; ++k) {
        // Each export gets its own copy, because export_model may change the model it is handed.
        model::Model copy = m;
        if (!export_model(s, "same.mdl", copy, {out, 100.0f})) ++failures;
      }
    });
  }
  for (auto& j : jobs) j.join();
  EXPECT_EQ(failures.load(), 0);
  // Exactly the three final files and nothing else. No staging folder or partial temporary
  // survives the contention.
  EXPECT_EQ(testing::file_listing(out), (std::vector<std::string>{"same.cast", "same.mtl", "same.obj"}));
  EXPECT_TRUE(vantor::testing::walk_cast_file(out / "same.cast").problems.empty());
  // Every surviving file equals one written alone.
  const fs::path alone = vantor::testing::test_output_dir() / "alone";
  fs::create_directories(alone);
  model::Model copy = m;
  ASSERT_TRUE(export_model(s, "same.mdl", copy, {alone, 100.0f}).has_value());
  for (const char* f : {"same.cast", "same.obj", "same.mtl"}) {
    EXPECT_EQ(vantor::testing::read_file(out / f), vantor::testing::read_file(alone / f)) << f;
  }
}

// Every file and folder under `root` (folders with a trailing '/'), sorted.
std::vector<std::string> every_entry(const fs::path& root) {
  // Paths are relative to the root with forward slashes, and folders carry a trailing '/'. Sorting
  // makes the list comparable no matter in what order the directory iterator visits entries.
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out.push_back(e.path().lexically_relative(root).generic_string() + (e.is_directory() ? "/" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The file is truncated if it exists. Binary mode keeps the text byte-exact on every platform.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A staged set moves into place in name order; when one move fails part way, the files already
// moved are undone: the previous ones return byte for byte, new ones without a predecessor go,
// and no staging folder stays. Unblocked, the same set replaces the previous files. Each case
// runs where hard links can be made and where they cannot (each replaced file moves aside).
TEST(AssetExporter, AStagedSetThatCannotMoveWholeLeavesThePreviousFiles) {
  // One failure layout: the files present before the write, a name occupied by a folder so its
  // move fails, and a name the stage writes as a folder instead of a file.
  struct Case {
    const char* name;
    std::vector<std::string> previous;  // files in the folder before, each holding "old <name>"
    std::string blocked;                // a folder holding a file under this target's name
    std::string staged_folder;          // a folder the write leaves in the staging folder
  };
  // Moves run in name order a, b, c. In the first case "a" replaces "old a" and then "b" fails, so
  // "a" must go back to "old a" and "c" is never touched.
  const Case cases[] = {
      {"second_of_three_blocked", {"a", "c"}, "b", ""},
      {"second_blocked_nothing_before", {}, "b", ""},
      {"last_blocked_after_a_new_and_a_replaced", {"a"}, "c", ""},
      {"first_blocked", {"b", "c"}, "a", ""},
      // A folder staged over a previous file: that file is kept aside, then put back.
      {"a_folder_staged_over_a_file", {"a", "b"}, "", "b"},
  };
  // Each case runs once with hard links and once with links refused. Each variant has its own
  // folder tree.
  for (const bool links : {true, false}) {
    for (const Case& c : cases) {
      // Without links the previous file has left its name when the folder moves there: no failure.
      if (!links && !c.staged_folder.empty()) continue;
      const std::string label = std::string(c.name) + (links ? "" : " without links");
      // Variant and case each get their own folder, so leftovers from one run cannot mask another.
      const fs::path folder = vantor::testing::test_output_dir() / (links ? "links" : "no_links") / c.name;
      fs::create_directories(folder);
      for (const std::string& f : c.previous) write_text(folder / f, "old " + f);
      // A folder holding a file, placed under a target's name, so moving the staged file onto that
      // name fails while the folder's content stays put.
      if (!c.blocked.empty()) {
        fs::create_directories(folder / c.blocked);
        write_text(folder / c.blocked / "keep", "kept");
      }
      // The fault object injects failures for this folder, with hard links refused when `links` is
      // false. It lives until the end of the iteration and covers the retry below as well.
      const testing::FileSystemFaults faults(folder, !links);
      // A snapshot of the whole tree before the write. The failed write must leave exactly this.
      const std::vector<std::string> before = every_entry(folder);
      // The stage callback fills the staging folder with "new a", "new b" and "new c". The name
      // chosen by staged_folder becomes a folder with one file inside.
      const auto stage = [&](const fs::path& staging) -> vantor::Result<void> {
        for (const char* f : {"a", "b", "c"}) {
          if (f == c.staged_folder) {
            fs::create_directories(staging / f);
            write_text(staging / f / "inside", "new");
          } else {
            write_text(staging / f, std::string("new ") + f);
          }
        }
        return {};
      };
      // The third argument builds the returned error, which is why its kind is ModelWriter.
      const auto written = write_staged(folder, stage, &ReaderError::model_writer);
      ASSERT_FALSE(written.has_value()) << label;
      EXPECT_EQ(written.error().kind, ReaderErrorKind::ModelWriter) << label;
      // Nothing new survives the failure: no staging folder, no moved file, and no file without a
      // predecessor.
      EXPECT_EQ(every_entry(folder), before) << label;
      for (const std::string& f : c.previous) {
        EXPECT_EQ(vantor::testing::read_text(folder / f), "old " + f) << label << " " << f;
      }
      // Only cases with a blocked name have a fix to apply and retry. The staged-folder case ends
      // here.
      if (c.blocked.empty()) continue;
      EXPECT_EQ(vantor::testing::read_text(folder / c.blocked / "keep"), "kept") << label;
      // The error names the blocked path, so the user can see which target refused.
      EXPECT_NE(written.error().message().find((folder / c.blocked).string()), std::string::npos)
          << written.error().message();
      // Once the blocking folder is removed, the same stage must move whole and replace every
      // previous file.
      fs::remove_all(folder / c.blocked);
      const auto rewritten = write_staged(folder, stage, &ReaderError::model_writer);
      ASSERT_TRUE(rewritten.has_value()) << label << ": " << rewritten.error().message();
      EXPECT_EQ(every_entry(folder), (std::vector<std::string>{"a", "b", "c"})) << label;
      for (const char* f : {"a", "b", "c"}) {
        EXPECT_EQ(vantor::testing::read_text(folder / f), std::string("new ") + f) << label << " " << f;
      }
      // Without links, the writes met the refusal wherever a previous file was replaced.
      if (!links) {
        // Refused links must appear in exactly the cases that had previous files to replace, so
        // the no-link path is really exercised.
        EXPECT_EQ(faults.refused_links() > 0, !c.previous.empty()) << label << ": " << faults.refused_links();
      }
    }
  }
}

// When a replaced file cannot return while a set is undone, the hidden folder it was kept in
// stays inside the target folder with the file's bytes; the other files are put back, and the
// failure is returned.
TEST(AssetExporter, APreviousFileThatCannotReturnStaysInAKeptStagingFolder) {
  // Each loop run uses its own folder. Without links the replaced file is first moved aside, so
  // both replacement paths meet the refused return.
  for (const bool links : {true, false}) {
    const fs::path folder = vantor::testing::test_output_dir() / (links ? "links" : "no_links");
    // "c" is a folder holding a file, so the move of "c", last in name order, fails after "a" and
    // "b" have been replaced.
    fs::create_directories(folder / "c");
    write_text(folder / "c" / "keep", "kept");
    write_text(folder / "a", "old a");
    write_text(folder / "b", "old b");
    // "a" and "b" are replaced, "c" fails to move; "b" returns, "a" cannot.
    const testing::FileSystemFaults faults(folder, !links, folder / "a");
    const auto written = write_staged(
        folder,
        [](const fs::path& staging) -> vantor::Result<void> {
          for (const char* f : {"a", "b", "c"}) write_text(staging / f, std::string("new ") + f);
          return {};
        },
        &ReaderError::model_writer);
    // The refusal must actually have fired, otherwise the kept folder checked below would prove
    // nothing.
    EXPECT_GE(faults.refused_returns(), 1) << links << ": no return was refused";
    if (!links) {
      EXPECT_GE(faults.refused_links(), 1) << "no link was refused";
    }
    ASSERT_FALSE(written.has_value()) << links;
    EXPECT_NE(written.error().message().find((folder / "c").string()), std::string::npos)
        << written.error().message();
    // Staging folders are hidden entries named with the ".staging-" prefix inside the target
    // folder.
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().starts_with(".staging-")) kept.push_back(e.path());
    }
    // Exactly one staging folder stays, the one holding the previous "a". Any other staging
    // folders are gone.
    ASSERT_EQ(kept.size(), 1u) << links;
    const std::string name = kept[0].filename().string();
    // "a" keeps the new file because its predecessor could not return. "b" is back to its old
    // content. "c" and its blocking folder are untouched.
    EXPECT_EQ(every_entry(folder), (std::vector<std::string>{name + "/", name + "/a", "a", "b", "c/", "c/keep"}))
        << links;
    EXPECT_EQ(vantor::testing::read_text(kept[0] / "a"), "old a") << links;
    EXPECT_EQ(vantor::testing::read_text(folder / "a"), "new a") << links;
    EXPECT_EQ(vantor::testing::read_text(folder / "b"), "old b") << links;
  }
}

// The kept folder holds the only copy of that previous file, so it is no longer a pending
// temporary: ending the program's writes afterwards (Ctrl+C, closing the window) leaves it.
TEST(AssetExporterDeathTest, AKeptStagingFolderOutlivesTheEndOfWrites) {
  // The threadsafe style runs the child in a freshly started copy of the test binary instead of a
  // plain fork, so threads in the parent cannot leave locks held in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path folder = vantor::testing::test_output_dir();
  // The child gathers its findings in `why` and reports them through its exit code, because
  // assertions made inside a death-test child are not reported to the parent.
  const auto child = [&] {
    std::string why;
    fs::create_directories(folder / "c");
    write_text(folder / "a", "old a");
    {
      // "a" is replaced and cannot return after "c" fails to move.
      const testing::FileSystemFaults faults(folder, false, folder / "a");
      const auto written = write_staged(
          folder,
          [](const fs::path& staging) -> vantor::Result<void> {
            for (const char* f : {"a", "c"}) write_text(staging / f, std::string("new ") + f);
            return {};
          },
          &ReaderError::model_writer);
      if (written) why += "the set moved whole\n";
      if (faults.refused_returns() == 0) why += "no return was refused\n";
    }
    // The same call the program makes when writes must stop. Pending temporaries are removed here,
    // and the kept folder must not count as one.
    vantor::end_pending_writes();
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      // A match needs both the staging prefix and the previous bytes of "a" inside.
      if (name.starts_with(".staging-") && vantor::testing::read_text(e.path() / "a") == "old a") {
        kept.push_back(name);
      }
    }
    if (kept.size() != 1) {
      why += "no kept folder with the previous file after the end; left:\n";
      for (const std::string& e : every_entry(folder)) why += e + "\n";
    }
    // Any reasons go to stderr and are flushed before the hard exit, so a failing run shows them.
    std::fputs(why.c_str(), stderr);
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so nothing after end_pending_writes can
    // remove or restore files before the parent checks the exit code.
    std::_Exit(why.empty() ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A model export whose OBJ or MTL file cannot take its place (a folder holds its name) fails,
// and the other file of the format, written too, is undone: the previous one stays.
TEST(AssetExporter, AModelFormatThatCannotMoveWholeKeepsItsPreviousFiles) {
  // No output directory is set, because the folder is passed directly in the pair given to
  // export_model.
  Settings s;
  // OBJ only. Its writer produces a pair of files, .obj and .mtl, which must move as one set.
  s.model_settings = vantor::app::ModelSettings::EXPORT_OBJ;
  s.auto_scale = false;
  model::Model m;
  m.meshes.emplace_back();
  m.meshes[0].vertices = model::VertexBuffer::with_capacity(3, 0, 0, 0);
  for (int i = 0; i < 3; ++i) m.meshes[0].vertices.create_vertex().set_position({1, 2, 3});
  m.meshes[0].faces = {{0, 1, 2}};
  // One material assigned to the mesh, so the MTL file has content to check after the retry.
  m.materials.push_back(model::Material{"skin", {}, {}});
  m.meshes[0].material = 0;
  // Two rounds. First the .obj name is blocked while an old .mtl exists, then the reverse. Each
  // round has its own folder, named after the blocked file.
  for (const auto& [blocked, previous] : {std::pair{"a.obj", "a.mtl"}, std::pair{"a.mtl", "a.obj"}}) {
    const fs::path out = vantor::testing::test_output_dir() / blocked;
    fs::create_directories(out / blocked);
    write_text(out / blocked / "keep", "kept");
    write_text(out / previous, "old");
    const std::vector<std::string> before = every_entry(out);
    const auto written = export_model(s, "a.mdl", m, {out, 100.0f});
    ASSERT_FALSE(written.has_value()) << blocked;
    EXPECT_EQ(written.error().kind, ReaderErrorKind::ModelWriter);
    // The whole tree is unchanged. Whichever of the pair moved first has been undone.
    EXPECT_EQ(every_entry(out), before) << blocked;
    EXPECT_EQ(vantor::testing::read_text(out / previous), "old") << blocked;
    // Unblocked, the same export replaces both.
    fs::remove_all(out / blocked);
    // With the block removed, both files are replaced. The MTL text is what a material without
    // textures writes.
    ASSERT_TRUE(export_model(s, "a.mdl", m, {out, 100.0f}).has_value());
    EXPECT_EQ(every_entry(out), (std::vector<std::string>{"a.mtl", "a.obj"}));
    EXPECT_EQ(vantor::testing::read_text(out / "a.mtl"),
              "newmtl skin\nillium 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nKs 0.50 0.50 0.50\n");
  }
}

// A nullopt folder in the pair sends animations to "animations/" under the output directory, with
// the name's folders kept.
TEST(AssetExporter, AnimationsGoToTheirFolderAndCastIsOptional) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  Settings s = settings_in(out);
  // A custom scale of 2 with the other settings at their defaults doubles translation keys and
  // leaves scale keys alone, as the checks below show.
  s.custom_scale = 2.0f;
  vantor::animation::Animation a;
  a.curves.push_back({"hip", vantor::animation::TranslationKeys{{{0, {1, 2, 3}}}}, {}});
  a.curves.push_back({"hip", vantor::animation::ScaleKeys{{{0, {1, 2, 3}}}}, {}});
  // The backslash in the name is a separator, giving "animations/anims/walk.cast".
  ASSERT_TRUE(export_animation(s, "anims\\walk.mot", a, {std::nullopt, 100.0f}).has_value());
  EXPECT_EQ(testing::file_listing(out), std::vector<std::string>{"animations/anims/walk.cast"});
  EXPECT_EQ(std::get<vantor::animation::TranslationKeys>(a.curves[0].property).keys[0].value,
            (model::Vector3{2, 4, 6}));
  EXPECT_EQ(std::get<vantor::animation::ScaleKeys>(a.curves[1].property).keys[0].value, (model::Vector3{1, 2, 3}));
  // Without the Cast bit: the folder is made, nothing is written, and the export succeeds.
  s.anim_settings = 0;
  ASSERT_TRUE(export_animation(s, "other/run.mot", a, {std::nullopt, 100.0f}).has_value());
  EXPECT_TRUE(fs::is_directory(out / "animations" / "other"));
  EXPECT_EQ(testing::file_listing(out / "animations" / "other"), std::vector<std::string>{});
  // Names that try to leave the output folder stay inside it.
  s.anim_settings = vantor::app::AnimSettings::EXPORT_CAST;
  // The output is cleared so that the listing below shows only files made by the escaping names.
  fs::remove_all(out);
  for (const char* name : {"../../x.mot", "/etc/x.mot", "C:\\x.mot", "\\\\server\\share\\x.mot"}) {
    ASSERT_TRUE(export_animation(s, name, a, {std::nullopt, 100.0f}).has_value()) << name;
  }
  // "../../x" lands in "__/__", "/etc/x" in "etc", and both "C:\x" and "\\server\share\x" reduce
  // to the same "animations/x.cast". Four exports leave three files, and nothing lands outside
  // "out".
  EXPECT_EQ(testing::file_listing(vantor::testing::test_output_dir()),
            (std::vector<std::string>{"out/animations/__/__/x.cast", "out/animations/etc/x.cast",
                                      "out/animations/x.cast"}));
}

// Each character of a member name that cannot stand in a file name becomes '_': "a:b" gives "a_b",
// "..\x" gives "___x", and "C:\x" gives "C__x". Asset names are cleaned the same way as model
// names. The UNC asset name reduces to nothing, so its member "y" sits directly in "raw_files".
TEST(AssetExporter, RawFilesCopyEveryMemberUnderACleanName) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  const auto entries = testing::install_assets(
      vantor::testing::test_output_dir() / "game",
      {testing::fake_asset(1, "data/config.bin", "Raw", {FakeMember{"a:b", {1, 2, 3}}, FakeMember{"c", {4}, false}}),
       testing::fake_asset(2, "../../escape", "Raw", {FakeMember{"..\\x", {5}}}),
       testing::fake_asset(3, "/etc/passwd", "Raw", {FakeMember{"C:\\x", {6}}}),
       testing::fake_asset(4, "\\\\server\\share", "Raw", {FakeMember{"y", {7}}})});
  const Settings s = settings_in(out);
  for (const ResourceEntry& e : entries) ASSERT_TRUE(export_raw_file(s, e).has_value()) << e.name;
  EXPECT_EQ(testing::file_listing(out), (std::vector<std::string>{"raw_files/__/__/escape/___x", "raw_files/data/config.bin/a_b",
                                                    "raw_files/data/config.bin/c", "raw_files/etc/passwd/C__x",
                                                    "raw_files/y"}));
  // Bytes are copied unchanged.
  EXPECT_EQ(vantor::testing::read_file(out / "raw_files/data/config.bin/a_b"), (std::vector<unsigned char>{1, 2, 3}));
  // With its last argument true, the folder call creates "raw_files/x" on disk for the name "x/y".
  const auto folder = raw_export_folder(s, "x/y", "raw_files", true);
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(fs::is_directory(out / "raw_files" / "x"));
}

// ---- Materials ----------------------------------------------------------------------------

struct MaterialFixture {
  // The installed entries and a context built over them. The tests look entries up by name in the
  // first and load through the second.
  std::vector<ResourceEntry> entries;
  ExportContext context;
};

// Images, a model and materials: a child instance with a parent, a self-parented one, a loop
// of two, a Material.dat with keys, and a parameter naming a model.
MaterialFixture material_fixture(const fs::path& out) {
  // Every image in the fixture shares this one header and mip. The material tests depend only on
  // the images' names and keys.
  const Bytes header = testing::image_header({28, 4, 4, 1});
  const Bytes mip = testing::image_mip(4, 16, 1);
  // An image asset with the given seed, whose key is make_key(seed). The materials below refer to
  // each asset through the key of its seed.
  const auto image = [&](std::uint32_t seed, std::string name) {
    return testing::fake_asset(seed, std::move(name), "Texture",
                               {FakeMember{"Image.img", header}, FakeMember{"mip0.img", mip}});
  };
  using testing::FakeTextureParameter;
  // make_key(n) gives the key of the asset installed with seed n. For example, k(11) names
  // "mat/parent.mat", and k(99) names no asset at all.
  const auto k = testing::make_key;
  // The child refers to an image by two names, to the model (k(4)) and to a missing id (k(99)). It
  // takes k(11) as parent. "self" is its own parent, and loop_a and loop_b are each other's
  // parents. "plain" maps parameters to its key list by index. "bad_index" asks for index 1 of a
  // one-key list. "no_keys" has no key list.
  std::vector<testing::FakeAsset> assets = {
      image(1, "tex/body_nrm.img"), image(2, "tex/body_col.img"), image(3, "tex/parent_nrm.img"),
      testing::fake_asset(4, "chars/body.mdl", "Model", {FakeMember{"modeldata.mdl", Bytes(128, 0)}}),
      testing::fake_asset(10, "mat/child.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat",
                                      testing::material_instance(
                                          std::vector<FakeTextureParameter>{{"NormalMap", k(1)},
                                                                            {"BaseColorMap", k(2)},
                                                                            {"normalmap", k(2)},
                                                                            {"ColorTexture", k(4)},
                                                                            {"AlbedoTexture", k(99)}},
                                          k(11))}}),
      testing::fake_asset(11, "mat/parent.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat", testing::material_instance(
                                                          std::vector<FakeTextureParameter>{{"NNxx", k(3)}},
                                                          std::nullopt)}}),
      testing::fake_asset(12, "mat/self.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat", testing::material_instance(
                                                          std::vector<FakeTextureParameter>{{"NNxx", k(3)}}, k(12))}}),
      testing::fake_asset(13, "mat/loop_a.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat", testing::material_instance(
                                                          std::vector<FakeTextureParameter>{{"NNxx", k(1)}}, k(14))}}),
      testing::fake_asset(14, "mat/loop_b.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat", testing::material_instance(
                                                          std::vector<FakeTextureParameter>{{"IrisMap", k(2)}}, k(13))}}),
      testing::fake_asset(15, "mat/no_textures.mat", "MaterialInstance",
                          {FakeMember{"Instance.dat", testing::material_instance(std::nullopt, k(11))}}),
      testing::fake_asset(16, "mat/plain.mat", "MaterialInstance",
                          {FakeMember{"Material.dat",
                                      testing::material_dat(std::vector<ResourceKey>{k(2), k(1)},
                                                            std::vector<FakeTextureParameter>{
                                                                {"NormalMapTexture", {}, 1}, {"Map01_BaseColorMap", {}, 0}})}}),
      testing::fake_asset(17, "mat/bad_index.mat", "MaterialInstance",
                          {FakeMember{"Material.dat", testing::material_dat(std::vector<ResourceKey>{k(2)},
                                                                            std::vector<FakeTextureParameter>{{"NNxx", {}, 1}})}}),
      testing::fake_asset(18, "mat/no_keys.mat", "MaterialInstance",
                          {FakeMember{"Material.dat", testing::material_dat(std::nullopt,
                                                                            std::vector<FakeTextureParameter>{{"NNxx", {}, 0}})}}),
  };
  // Installed under a "game" folder next to `out`, so the install never appears inside the output
  // being checked.
  auto entries = testing::install_assets(out.parent_path() / "game", assets);
  // The context's output directory is `out`, which the export tests below write into.
  auto context = context_for(entries, settings_in(out));
  return {std::move(entries), std::move(context)};
}

// A linear search by exact name. A missing name throws, so the test stops with that name instead
// of reading a wrong entry.
const ResourceEntry& named(const std::vector<ResourceEntry>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.name == name) return e;
  throw std::runtime_error("no entry " + std::string(name));
}

// "usage:file" per texture reference.
std::vector<std::string> describe(const model::Material& m) {
  std::vector<std::string> out;
  for (const auto& t : m.textures) out.push_back(fmt::format("{}:{}", t.usage, t.file_name));
  return out;
}

// Matching is exact and case-sensitive: "normalmap", the empty name and a trailing space all give
// Unknown.
TEST(MaterialAsset, UsagesFollowTheParameterNamesExactly) {
  using model::TextureUsage;
  for (const auto& [name, usage] : std::vector<std::pair<std::string, TextureUsage>>{
           {"AAAx", TextureUsage::Albedo}, {"BaseColorMap", TextureUsage::Albedo},
           {"AlbedoTexture", TextureUsage::Albedo}, {"Map01_BaseColorMap", TextureUsage::Albedo},
           {"IrisMap", TextureUsage::Diffuse}, {"ColorTexture", TextureUsage::Diffuse},
           {"NNxx", TextureUsage::Normal}, {"NormalMap", TextureUsage::Normal},
           {"NormalTexture", TextureUsage::Normal}, {"Map01_NormalMap", TextureUsage::Normal},
           {"NormalMapTexture", TextureUsage::Normal}, {"normalmap", TextureUsage::Unknown},
           {"", TextureUsage::Unknown}, {"NormalMap ", TextureUsage::Unknown}}) {
    EXPECT_EQ(texture_usage_for_parameter(name), usage) << name;
  }
  // Only the folder and the last extension are removed, so "a.b.img" keeps "a.b". A backslash
  // counts as a folder separator, and a name without an extension is returned whole.
  EXPECT_EQ(texture_file_stem("tex/body_nrm.img"), "body_nrm");
  EXPECT_EQ(texture_file_stem("tex\\a.b.img"), "a.b");
  EXPECT_EQ(texture_file_stem("noext"), "noext");
}

TEST(MaterialAsset, InstancesParentsAndLoops) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  const MaterialFixture f = material_fixture(out);
  struct Case {
    const char* name;
    std::vector<std::string> textures;
  };
  // The lists are grouped by usage, and a parent's reference follows the child's own references of
  // the same usage. loop_a gets its parent's Diffuse reference once, and the loop stops there.
  // no_textures gets nothing even though its parent has a reference.
  for (const Case& c : {
           // Own references first, the parent's after those of equal usage; a model is skipped,
           // a missing id too; "normalmap" is Unknown.
           Case{"mat/child.mat", {"Albedo:body_col", "Normal:body_nrm", "Normal:parent_nrm", "Unknown:body_col"}},
           Case{"mat/self.mat", {"Normal:parent_nrm"}},
           Case{"mat/loop_a.mat", {"Diffuse:body_col", "Normal:body_nrm"}},
           Case{"mat/no_textures.mat", {}},
           Case{"mat/plain.mat", {"Albedo:body_col", "Normal:body_nrm"}},
           Case{"mat/no_keys.mat", {}},
       }) {
    // With the last argument false and no folder, loading only reads. The check after the loop
    // confirms that nothing is written.
    const auto m = load_material_asset(named(f.entries, c.name), f.context, std::nullopt, false);
    ASSERT_TRUE(m.has_value()) << c.name << ": " << m.error().message();
    EXPECT_EQ(m->name, c.name);
    EXPECT_EQ(describe(*m), c.textures) << c.name;
    EXPECT_TRUE(m->values.empty());
  }
  const auto child = load_material_asset(named(f.entries, "mat/child.mat"), f.context, std::nullopt, false);
  // textures[1] is the child's own Normal reference to body_nrm, installed with seed 1. Its id is
  // the 64-bit hash of that asset's 16-byte key.
  EXPECT_EQ(child->textures[1].asset_id, vantor::xxh3_64(testing::make_key(1).data(), 16));
  // An index past the end of the key list (1 in a one-key list) fails the whole load with
  // InvalidData, instead of skipping the reference.
  const auto bad = load_material_asset(named(f.entries, "mat/bad_index.mat"), f.context, std::nullopt, false);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ReaderErrorKind::InvalidData);
  // A texture entry has neither Instance.dat nor Material.dat, so loading it as a material reports
  // a missing member.
  EXPECT_EQ(load_material_asset(named(f.entries, "tex/body_nrm.img"), f.context, std::nullopt, false).error().kind,
            ReaderErrorKind::MissingMember);
  // Nothing was written without the export flag.
  EXPECT_FALSE(fs::exists(out));
}

TEST(MaterialAsset, AParentChainDeeperThanTheLimitStops) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  // Every material in the chain refers to this one texture.
  std::vector<testing::FakeAsset> assets = {testing::fake_asset(
      1, "t.img", "Texture", {FakeMember{"Image.img", testing::image_header({28, 4, 4, 1})}})};
  // Material i's parent is material i + 1, 100 deep; each adds one Unknown texture.
  for (std::uint32_t i = 0; i < 100; ++i) {
    assets.push_back(testing::fake_asset(
        100 + i, fmt::format("m{}", i), "MaterialInstance",
        {FakeMember{"Instance.dat",
                    testing::material_instance(std::vector<testing::FakeTextureParameter>{{"x", testing::make_key(1)}},
                                               testing::make_key(101 + i))}}));
  }
  const auto entries = testing::install_assets(out.parent_path() / "game", assets);
  const ExportContext context = context_for(entries, settings_in(out));
  // entries[1] is m0, since the texture was installed first.
  const auto m = load_material_asset(entries[1], context, std::nullopt, false);
  ASSERT_TRUE(m.has_value());
  // One reference of its own plus one per parent followed, so following stops after
  // MATERIAL_PARENT_DEPTH parents well before the chain's end.
  EXPECT_EQ(m->textures.size(), 1 + MATERIAL_PARENT_DEPTH);
}

TEST(MaterialAsset, ExportedTexturesAndTheirNamesRelativeToTheModel) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  MaterialFixture f = material_fixture(out);
  // DDS keeps the stored formats, so the export writes images without the GPU conversion.
  f.context.settings.image_file_type = vantor::texture::ImageFileType::Dds;  // no GPU needed
  const ResourceEntry& child = named(f.entries, "mat/child.mat");
  // In the model's folder: textures in "_images", names relative to the model folder.
  const fs::path model_folder = out / "models" / "chars";
  // With the default material processing, textures go to "_images" inside the given model folder,
  // and the references name them relative to that folder.
  const model::Material in_model =
      export_material(f.context.settings, child, {model_folder, true}, f.context);
  // body_col is referenced twice but written once: the listing below has three files.
  EXPECT_EQ(describe(in_model), (std::vector<std::string>{"Albedo:_images/body_col.dds", "Normal:_images/body_nrm.dds",
                                                          "Normal:_images/parent_nrm.dds", "Unknown:_images/body_col.dds"}));
  EXPECT_EQ(testing::file_listing(out), (std::vector<std::string>{"models/chars/_images/body_col.dds", "models/chars/_images/body_nrm.dds",
                                                    "models/chars/_images/parent_nrm.dds"}));
  // In the materials folder.
  fs::remove_all(out);
  // In the material folder, images go under "materials/<material name>/". The references climb two
  // levels from "models/chars" to reach them.
  f.context.settings.model_material_processing = vantor::app::ModelMaterialProcessing::InMaterialFolder;
  const model::Material in_materials = export_material(f.context.settings, child, {model_folder, true}, f.context);
  EXPECT_EQ(in_materials.textures[0].file_name, "../../materials/mat/child.mat/body_col.dds");
  EXPECT_EQ(testing::file_listing(out), (std::vector<std::string>{"materials/mat/child.mat/body_col.dds",
                                                    "materials/mat/child.mat/body_nrm.dds",
                                                    "materials/mat/child.mat/parent_nrm.dds"}));
  // Skip: nothing written, names as read.
  fs::remove_all(out);
  // Skip writes nothing and leaves each reference as the bare image stem read from the material.
  f.context.settings.model_material_processing = vantor::app::ModelMaterialProcessing::Skip;
  const model::Material skipped = export_material(f.context.settings, child, {model_folder, true}, f.context);
  EXPECT_EQ(skipped.textures[0].file_name, "body_col");
  EXPECT_FALSE(fs::exists(out));
  // A material that cannot be read is an empty one of its name.
  const model::Material broken =
      export_material(f.context.settings, named(f.entries, "mat/bad_index.mat"), {model_folder, true}, f.context);
  EXPECT_EQ(broken.name, "mat/bad_index.mat");
  EXPECT_TRUE(broken.textures.empty());
  // Material folders of escaping names stay inside the output folder.
  for (const char* name : {"../../x", "/etc/x", "C:\\x", "\\\\server\\x"}) {
    const auto folder = material_export_folder(f.context.settings, name, std::nullopt, true);
    ASSERT_TRUE(folder.has_value()) << name;
    EXPECT_TRUE(inside(*folder, out / "materials")) << name << " -> " << *folder;
  }
}

TEST(ModelAsset, LoadBuildsMaterialsFromTheMapAndExportsTheirTextures) {
  const fs::path out = vantor::testing::test_output_dir() / "out";
  MaterialFixture f = material_fixture(out);
  f.context.settings.image_file_type = vantor::texture::ImageFileType::Dds;
  // A model whose map names the child material (renamed "skin") and one unknown id.
  testing::FakeModel fm;
  fm.material_names = {"skin", "cloth"};
  const auto entries = testing::install_assets(
      vantor::testing::test_output_dir() / "game2",
      {testing::fake_asset(50, "chars/hero/body.mdl", "Model",
                           {FakeMember{"modeldata.mdl", testing::model_data(fm)},
                            FakeMember{"materialmap.bin", testing::material_map({{"skin", testing::make_key(10)},
                                                                                 {"cloth", testing::make_key(77)}})}})});
  const auto folder = model_export_folder(f.context.settings, "chars/hero/body.mdl");
  ASSERT_TRUE(folder.has_value());
  // Passing the model folder makes the load export each material's textures next to the model.
  const auto m = load_model_asset(entries[0], f.context, *folder);
  ASSERT_TRUE(m.has_value()) << m.error().message();
  ASSERT_EQ(m->materials.size(), 2u);
  EXPECT_EQ(m->materials[0].name, "skin");
  // "skin" takes the child material's four references. "cloth", whose id is unknown, stays as an
  // empty material of that name.
  EXPECT_EQ(m->materials[0].textures.size(), 4u);
  EXPECT_EQ(m->materials[1].name, "cloth");
  EXPECT_TRUE(m->materials[1].textures.empty());
  EXPECT_TRUE(fs::exists(*folder / "_images" / "body_nrm.dds"));
  // The preview's call (no folder) writes nothing.
  fs::remove_all(out);
  // Without a folder the load still resolves the references but keeps their plain stems, and
  // writes no file.
  const auto preview = load_model_asset(entries[0], f.context, std::nullopt);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->materials[0].textures[0].file_name, "body_col");
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace duskreaver

namespace duskreaver {
namespace {

// Three well-formed members, each with its Instance.dat flag: an instance with a parent, an
// instance without one that carries extra bytes, and a Material.dat whose parameters index a
// two-key list.
std::vector<std::pair<Bytes, bool>> material_members() {
  using testing::FakeTextureParameter;
  const auto k = testing::make_key;
  return {{testing::material_instance(std::vector<FakeTextureParameter>{{"NormalMap", k(1)}, {"AAAx", k(2)}}, k(3)), true},
          {testing::material_instance(std::vector<FakeTextureParameter>{{"NNxx", k(1)}}, std::nullopt, {7, 0}), true},
          {testing::material_dat(std::vector<ResourceKey>{k(1), k(2)},
                                 std::vector<FakeTextureParameter>{{"IrisMap", {}, 1}, {"NormalTexture", {}, 0}}),
           false}};
}

TEST(MaterialAsset, MembersParseAndEveryTruncatedPrefixFails) {
  // Each whole member must parse with parameters. Every strict prefix, from 0 bytes up to one byte
  // short, must be refused, so no truncation passes as valid.
  for (const auto& [bytes, instance] : material_members()) {
    const auto whole = parse_material_member(vantor::BulkBytes(bytes.begin(), bytes.end()), instance);
    ASSERT_TRUE(whole.has_value()) << whole.error().message();
    EXPECT_FALSE(whole->parameters.empty());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(parse_material_member(vantor::BulkBytes(bytes.begin(), bytes.begin() + n), instance).has_value())
          << n << (instance ? " instance" : " material");
    }
  }
  // The first section of a type counts; an instance's parent is kept.
  const auto first = parse_material_member(
      [] {
        const Bytes b = material_members()[0].first;
        return vantor::BulkBytes(b.begin(), b.end());
      }(),
      true);
  ASSERT_TRUE(first->parent.has_value());
  // The parent is stored as the hash of key 3's 16 bytes, the same id form that textures use.
  EXPECT_EQ(*first->parent, vantor::xxh3_64(testing::make_key(3).data(), 16));
  // The first parameter is "NormalMap", an exact name, so it is read as Normal.
  EXPECT_EQ(first->parameters[0].usage, model::TextureUsage::Normal);
}

// Seeds of the material fuzz target: [1: Instance.dat, 0: Material.dat][member].
TEST(MaterialAsset, DISABLED_WriteFuzzSeeds) {
  int i = 0;
  for (const auto& [bytes, instance] : material_members()) {
    testing::ByteBuilder seed;
    // Seed layout: one flag byte (1 for Instance.dat, 0 for Material.dat), then the member's bytes
    // unchanged.
    seed.u8(instance ? 1 : 0).raw(bytes);
    // The seeds are numbered member_0 to member_2 in the order of material_members.
    testing::write_fuzz_seed("fuzz_material_asset", fmt::format("member_{}", i++), seed.bytes);
  }
}

}  // namespace
}  // namespace duskreaver
