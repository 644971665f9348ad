/*
 * Checks the settings record on its own: the values of a fresh Settings, the bit values of the
 * load, model and animation flags, how a flag word becomes a list of indices, how set_last_files
 * stores paths as text, and that settings_clone gives an equal copy with no shared parts. Each
 * test builds its own record, so no test depends on the order in which they run.
 */
#include "vantor/app/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::app {
namespace {

TEST(Settings, DefaultsAreTheProgramsDefaults) {
  const Settings s;
  EXPECT_EQ(s.version, 1u);
  EXPECT_EQ(s.load_settings, 0x1Fu);
  EXPECT_EQ(s.model_settings, 0x20u);
  EXPECT_EQ(s.model_material_processing, ModelMaterialProcessing::InModelFolder);
  EXPECT_EQ(s.anim_settings, 2u);
  EXPECT_EQ(s.audio_settings, 1u);
  EXPECT_EQ(s.image_file_type, texture::ImageFileType::Png);
  EXPECT_EQ(s.image_normal_map_processing, ImageNormalMapProcessing::OpenGl);
  EXPECT_FALSE(s.output_directory.has_value());
  EXPECT_EQ(s.preview_controls, PreviewControls::Maya);
  EXPECT_TRUE(s.preview_overlay);
  EXPECT_TRUE(s.auto_scale);
  EXPECT_EQ(s.far_clip, 10000u);
  EXPECT_FALSE(s.preview_window);
  EXPECT_FALSE(s.custom_scale.has_value());
  EXPECT_FALSE(s.last_files.has_value());
  EXPECT_EQ(s.volume, 30u);
  EXPECT_FALSE(s.anim_bake);
}

// The four load kinds fill bits 0 to 3, and the seven model flags add up to 0xEF, so bit 4 (0x10)
// belongs to none of them; FlagsToIndices below relies on that gap.
TEST(Settings, FlagValues) {
  EXPECT_EQ(LoadSettings::LOAD_MODELS | LoadSettings::LOAD_IMAGES | LoadSettings::LOAD_MATERIALS |
                LoadSettings::LOAD_ANIMATIONS,
            0x0Fu);
  EXPECT_EQ(LoadSettings::LOAD_RAW_FILES, 0x20u);
  EXPECT_EQ(LoadSettings::RAW_FILES_ONLY, 0x40u);
  EXPECT_EQ(ModelSettings::EXPORT_OBJ | ModelSettings::EXPORT_SMD | ModelSettings::EXPORT_XNA_LARA |
                ModelSettings::EXPORT_XMODEL | ModelSettings::EXPORT_CAST |
                ModelSettings::EXPORT_MAYA | ModelSettings::EXPORT_FBX,
            0xEFu);
  EXPECT_EQ(AnimSettings::EXPORT_CAST, 0x02u);
}

TEST(Settings, FlagsToIndices) {
  struct Case {
    std::uint32_t flags;
    std::vector<std::uint8_t> indices;
  };
  // Bits 0 to 3 give indices 0 to 3, and bits 5, 6 and 7 give 4, 5 and 6. For example, 0x41 has
  // bits 0 and 6 and gives {0, 5}, while 0x10 and any bit above 7 give nothing.
  const Case cases[] = {
      {0x00, {}},
      {0xFF, {0, 1, 2, 3, 4, 5, 6}},  // bit 4 adds nothing
      {0x10, {}},
      {0x20, {4}},
      {0x80, {6}},
      {0x41, {0, 5}},
      {0xFFFFFF00, {}},  // bits above 7 add nothing
      {0xFFFFFFFF, {0, 1, 2, 3, 4, 5, 6}},
      {0x0C, {2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(flags_to_indices(c.flags), c.indices) << std::hex << c.flags;
}

TEST(Settings, SetLastFiles) {
  Settings s;
  // The last two paths are not valid UTF-8: each stray byte of "x\xff\xfey" and the cut-off
  // sequence at the end of "trunc" are each expected to become one U+FFFD (EF BF BD).
  const std::vector<std::filesystem::path> paths = {"/games/d4/a.idx", "b c/ü.idx", "x\xff\xfey",
                                                    "trunc\xe2\x82"};
  set_last_files(s, paths);
  ASSERT_TRUE(s.last_files.has_value());
  const std::vector<std::string> expected = {"/games/d4/a.idx", "b c/ü.idx",
                                             "x\xEF\xBF\xBD\xEF\xBF\xBDy", "trunc\xEF\xBF\xBD"};
  EXPECT_EQ(*s.last_files, expected);

  // An empty list is stored as a present but empty vector, which differs from nullopt; only
  // nullopt clears the field.
  set_last_files(s, std::vector<std::filesystem::path>{});
  ASSERT_TRUE(s.last_files.has_value());
  EXPECT_TRUE(s.last_files->empty());

  set_last_files(s, std::nullopt);
  EXPECT_FALSE(s.last_files.has_value());
}

TEST(Settings, CloneIsDeepAndEqual) {
  Settings a;
  a.output_directory = "/out";
  a.last_files = std::vector<std::string>{"one", "two"};
  a.custom_scale = 2.5f;
  Settings b = settings_clone(a);
  EXPECT_EQ(a, b);
  // Growing b's list and path after the clone must leave a's at two entries and "/out", which
  // shows that the optional vector and string were copied and not shared.
  b.last_files->push_back("three");
  b.output_directory->append("/x");
  EXPECT_EQ(a.last_files->size(), 2u);
  EXPECT_EQ(*a.output_directory, "/out");
}

}  // namespace
}  // namespace vantor::app
