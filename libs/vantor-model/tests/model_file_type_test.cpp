/*
 * Checks save_model, which picks a writer by ModelFileType, and model_file_extension, which names
 * each type's extension. Each format is saved into its own subdirectory, so the set of files it
 * creates can be compared exactly, and the base path's own extension is replaced. A type outside
 * the known values leaves no files, and a path in a missing folder fails as Io in every format.
 */
#include "vantor/model/model_file_type.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "text_export_fixture.h"
#include "vantor/testing/test_output.h"

namespace vantor::model {
namespace {

using namespace text_fixture;

// Direct entries of dir by file name; a subdirectory appears as a name, but its contents are not
// listed.
std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(SaveModel, EachTextFormatWritesItsFilesWithTheExtensionRule) {
  struct Case {
    ModelFileType type;
    std::set<std::string> files;
    const char* golden;  // the golden file of the first name, or null
  };
  // Obj adds a .mtl and Maya a _BIND.mel beside the main file; Cast and Fbx have no golden text to
  // compare.
  const std::vector<Case> cases = {
      {ModelFileType::Obj, {"Knight.obj", "Knight.mtl"}, "Knight.obj"},
      {ModelFileType::Smd, {"Knight.smd"}, "Knight.smd"},
      {ModelFileType::XnaLara, {"Knight.mesh.ascii"}, "Knight.mesh.ascii"},
      {ModelFileType::XModelExport, {"Knight.xmodel_export"}, "Knight.xmodel_export"},
      {ModelFileType::Maya, {"Knight.ma", "Knight_BIND.mel"}, "Knight.ma"},
      {ModelFileType::Cast, {"Knight.cast"}, nullptr},
      {ModelFileType::Fbx, {"Knight.fbx"}, nullptr},
  };
  for (const Case& c : cases) {
    // A subdirectory named after the extension keeps each format's files apart from the others.
    const auto dir = vantor::testing::test_output_dir() / std::string(model_file_extension(c.type));
    std::filesystem::create_directories(dir);
    // The base path's own extension is replaced.
    ASSERT_TRUE(save_model(make_fixture(), dir / "Knight.b", c.type)) << model_file_extension(c.type);
    EXPECT_EQ(files_in(dir), c.files) << model_file_extension(c.type);
    if (c.golden) expect_golden(dir / c.golden, c.golden);
  }
}

TEST(SaveModel, Extensions) {
  EXPECT_EQ(model_file_extension(ModelFileType::Obj), "obj");
  EXPECT_EQ(model_file_extension(ModelFileType::Smd), "smd");
  EXPECT_EQ(model_file_extension(ModelFileType::XnaLara), "mesh.ascii");
  EXPECT_EQ(model_file_extension(ModelFileType::XModelExport), "xmodel_export");
  EXPECT_EQ(model_file_extension(ModelFileType::Cast), "cast");
  EXPECT_EQ(model_file_extension(ModelFileType::Maya), "ma");
  EXPECT_EQ(model_file_extension(ModelFileType::Fbx), "fbx");
  // 9 names no type, so the extension is empty rather than an error.
  EXPECT_EQ(model_file_extension(static_cast<ModelFileType>(9)), "");
}

TEST(SaveModel, OutOfRangeTypeIsAnError) {
  const auto dir = vantor::testing::test_output_dir();
  // 7 is rejected with InvalidArgument, and the error carries the bad value.
  const auto result = save_model(make_fixture(), dir / "Knight", static_cast<ModelFileType>(7));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::InvalidArgument);
  EXPECT_EQ(result.error().value, 7u);
  // The type is checked before anything is created.
  EXPECT_TRUE(files_in(dir).empty());
}

TEST(SaveModel, MissingLibraryFileFailsTheObjExport) {
  const auto dir = vantor::testing::test_output_dir();
  std::filesystem::create_directory(dir / "a.mtl");
  const auto result = save_model(make_fixture(), dir / "a.b", ModelFileType::Obj);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Io);
  // file_size would throw if a.obj were missing, so this also proves the .obj was created before
  // the library failed and was left with zero bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "a.obj"), 0u);
}

TEST(SaveModel, UncreatableFileIsAnErrorForEveryFormat) {
  for (ModelFileType type : {ModelFileType::Obj, ModelFileType::Smd, ModelFileType::XnaLara,
                             ModelFileType::XModelExport, ModelFileType::Maya, ModelFileType::Cast,
                             ModelFileType::Fbx}) {
    const auto dir = vantor::testing::test_output_dir();
    // The folder is never created, so every writer fails to open its output.
    const auto result = save_model(make_fixture(), dir / "no such folder" / "Knight", type);
    ASSERT_FALSE(result) << model_file_extension(type);
    EXPECT_EQ(result.error().kind, ErrorKind::Io) << model_file_extension(type);
  }
}

}  // namespace
}  // namespace vantor::model
