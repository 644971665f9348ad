// The application state the program starts with: its texts and links, the table's columns, the
// file filter, the default settings, an empty game asset manager and a placeholder controller.

#include <gtest/gtest.h>

#include <vantor/app/controller.h>

#include "app_description.h"
#include "duskreaver.h"

namespace duskreaver {
namespace {

using vantor::app::AppState;
using vantor::app::Column;

TEST(AppDescription, TextsAndLinks) {
  // Each call builds a fresh state, so every test here reads its own copy.
  const AppState s = describe_application();
  EXPECT_EQ(s.name, "talvex");
  EXPECT_EQ(s.maker, "Marrowgate");
  EXPECT_EQ(s.version, "1.1.0");
  EXPECT_EQ(s.description, "Duskreaver 4 Asset Extractor");
  EXPECT_NE(s.copyright.find("Marrowgate"), std::string::npos);
  EXPECT_TRUE(s.website.starts_with("https://"));
  EXPECT_TRUE(s.donate_link.starts_with("https://"));
  // The settings file is named after the program.
  EXPECT_EQ(vantor::app::settings_file_path("cfg", s.name), std::filesystem::path("cfg/talvex.dat"));
}

// The expected table lists each column in display order. Only Info has a colour, a light grey, and
// the others leave it unset.
TEST(AppDescription, ColumnsAndTheFileFilter) {
  const AppState s = describe_application();
  struct Expected {
    const char* name;
    float width;
    std::optional<vantor::ui::Color> color;
  };
  const Expected columns[] = {{"Name", 350, std::nullopt},
                              {"Type", 115, std::nullopt},
                              {"Status", 150, std::nullopt},
                              {"Info", 250, vantor::ui::Color{0.75f, 0.75f, 0.75f, 1.0f}}};
  ASSERT_EQ(s.columns.size(), std::size(columns));
  for (std::size_t i = 0; i < s.columns.size(); ++i) {
    EXPECT_EQ(s.columns[i].name, columns[i].name);
    EXPECT_EQ(s.columns[i].width, columns[i].width) << columns[i].name;
    EXPECT_EQ(s.columns[i].color, columns[i].color) << columns[i].name;
    // Every column starts with sort state 3.
    EXPECT_EQ(s.columns[i].sort_state, 3) << columns[i].name;
  }
  ASSERT_EQ(s.file_filters.size(), 1u);
  EXPECT_EQ(s.file_filters[0].name, "Duskreaver 4 Csv Files (*.csv)");
  EXPECT_EQ(s.file_filters[0].extensions, std::vector<std::string>{"csv"});
}

TEST(AppDescription, StartsEmptyWithDefaultsAndAnEmptyManager) {
  const AppState s = describe_application();
  // The settings must equal a default-constructed Settings, so any changed default shows up here.
  EXPECT_EQ(s.settings, vantor::app::Settings{});
  EXPECT_TRUE(s.dropped_files.empty());
  EXPECT_FALSE(s.reload_files.has_value());
  EXPECT_FALSE(s.preview_request.raw.has_value());
  EXPECT_EQ(s.first_row, 0u);
  EXPECT_EQ(s.end_row, 0u);
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(s.progress, 0u);
  EXPECT_FALSE(s.loading || s.exporting || s.canceling || s.reload_pending);
  // Anything sent before the real controller arrives is dropped.
  EXPECT_TRUE(s.controller.is_present());
  EXPECT_TRUE(s.controller.is_closed());
  // ASSERT stops the test on a null manager before the dereferences below.
  ASSERT_NE(s.asset_manager, nullptr);
  // The dynamic_cast checks the concrete type behind the base pointer, not just that one exists.
  EXPECT_NE(dynamic_cast<GameAssetManager*>(s.asset_manager.get()), nullptr);
  // The manager accepts dropped files but offers no whole-game load.
  EXPECT_TRUE(s.asset_manager->supports_load_files());
  EXPECT_FALSE(s.asset_manager->supports_load_game());
  EXPECT_TRUE(s.asset_manager->is_empty());
  EXPECT_EQ(s.asset_manager->total_count(), 0u);
  // Two descriptions share nothing.
  EXPECT_NE(describe_application().asset_manager, s.asset_manager);
}

}  // namespace
}  // namespace duskreaver
