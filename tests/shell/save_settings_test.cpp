// Saving settings: the reload mark, the file written whole into the configuration folder, the
// custom-scale text refreshed, and the preview told. And the job starters' bookkeeping.

#include <gtest/gtest.h>

#include "shell_harness.h"
#include "vantor/app/asset_manager_task.h"
#include "vantor/app/save_settings.h"

namespace vantor::app {
namespace {

using testing::Harness;
using Names = std::vector<std::string>;


// Each case starts from a fresh harness, applies one change to a copy of the loaded settings and
// runs the task save_settings returns. Every case expects the preview's SettingsChanged as the
// only message, the state and the settings file to equal the new settings, and its own reload mark
// and scale text.
TEST(SaveSettings, ReloadMarkFileAndScaleText) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> change;
    bool reload;
    std::optional<std::string> scale_text;
  } const cases[] = {
      {"nothing changed", [](Settings&) {}, false, std::nullopt},
      {"models off", [](Settings& s) { s.load_settings &= ~LoadSettings::LOAD_MODELS; }, true, std::nullopt},
      {"bit 4 alone", [](Settings& s) { s.load_settings ^= 0x10; }, true, std::nullopt},
      {"raw files on", [](Settings& s) { s.load_settings |= LoadSettings::LOAD_RAW_FILES; }, true, std::nullopt},
      {"bit 7 alone", [](Settings& s) { s.load_settings |= 0x80; }, false, std::nullopt},
      {"model formats only", [](Settings& s) { s.model_settings = ModelSettings::EXPORT_FBX; }, false, std::nullopt},
      {"tiny scale", [](Settings& s) { s.custom_scale = 0.00001f; }, false, "1e-5"},
      {"scale of 100", [](Settings& s) { s.custom_scale = 100.0f; }, false, "100.0"},
  };
  for (const Case& c : cases) {
    Harness h(testing::scripted_rows(0));
    // Starting the text at "7" shows that every save replaces it: it is cleared when the scale is
    // untouched, or set to the new scale's text, as "1e-5" for 0.00001 and "100.0" for 100.
    h.app.main_window.settings_page.custom_scale_text = "7";
    Settings changed = h.app.state.settings;
    c.change(changed);
    auto task = save_settings(h.app.main_window.settings_page.custom_scale_text, h.app.state, changed);
    EXPECT_EQ(h.run_task(std::move(task)), Names{"Preview.SettingsChanged"}) << c.name;
    EXPECT_EQ(h.app.state.reload_pending, c.reload) << c.name;
    EXPECT_EQ(h.app.state.settings, changed) << c.name;
    EXPECT_EQ(h.app.main_window.settings_page.custom_scale_text, c.scale_text) << c.name;
    // The file is found by the harness's per-test program name below the redirected configuration
    // folder, so reading it back compares the whole Settings and not only the changed field.
    EXPECT_EQ(read_settings_file(settings_file_path(config_dir(), h.app.state.name)), changed) << c.name;
  }
}

// The first save moves the load bits from 0x1F to 0x3F and sets the mark. The second save puts
// them back at 0x1F, and saving settings equal to what is loaded is still not expected to clear
// the mark.
TEST(SaveSettings, AReloadMarkStaysUntilTheReload) {
  Harness h(testing::scripted_rows(0));
  Settings changed = h.app.state.settings;
  changed.load_settings = 0x3F;
  h.run(main_window_message({MainWindowMessage::Settings{SettingsMessage{SettingsMessage::Save{changed}}}}));
  EXPECT_TRUE(h.app.state.reload_pending);
  changed.load_settings = 0x1F;  // back to what is loaded: the mark stays
  h.run(main_window_message({MainWindowMessage::Settings{SettingsMessage{SettingsMessage::Save{changed}}}}));
  EXPECT_TRUE(h.app.state.reload_pending);
}

// One preview job is held. The first start sends a job with id 0 for row 2. Later starts only
// overwrite the recorded request and raise its id, reaching 3 after three more, so rows 5 and 6
// are never previewed.
TEST(JobStarters, PreviewRequestsWhileAJobRuns) {
  auto manager = testing::scripted_rows(10);
  manager->hold_previews(true);
  Harness h(manager);
  start_preview(h.app.state, 2, false);
  EXPECT_EQ(h.app.state.preview_request.row, 2u);
  EXPECT_EQ(h.app.state.preview_request.id, 0u);
  EXPECT_EQ(h.app.state.preview_request.raw, false);
  start_preview(h.app.state, 5, true);
  start_preview(h.app.state, 6, false);
  start_preview(h.app.state, 7, true);
  EXPECT_EQ(h.app.state.preview_request.row, 7u);
  EXPECT_EQ(h.app.state.preview_request.id, 3u);
  EXPECT_EQ(h.app.state.preview_request.raw, true);
  EXPECT_EQ(manager->wait_preview_calls(1).size(), 1u);
  manager->hold_previews(false);
  // The result for id 0 is stale, and handling it is expected to start the pending request, so the
  // second run handles the result of row 7 raw, id 3.
  h.run_next_from_controller();  // id 0: stale, the newest follows
  h.run_next_from_controller();
  const auto calls = manager->wait_preview_calls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::tie(calls[1].row, calls[1].raw, calls[1].id), std::make_tuple(std::uint64_t{7}, true, std::uint64_t{3}));
  // The next job starts counting at 0 again.
  start_preview(h.app.state, 1, false);
  EXPECT_EQ(h.app.state.preview_request.id, 0u);
  h.run_next_from_controller();

  // With no rows, start_preview is expected to leave the recorded request exactly as set.
  Harness empty(testing::scripted_rows(0));
  empty.app.state.preview_request = {4, 9, std::nullopt};
  start_preview(empty.app.state, 1, true);
  EXPECT_EQ(empty.app.state.preview_request.row, 4u);
  EXPECT_EQ(empty.app.state.preview_request.id, 9u);
  EXPECT_FALSE(empty.app.state.preview_request.raw.has_value());
}

// A file load resets progress and selection, marks loading and records the paths as reload_files.
// A game load started while the file load is busy is refused and leaves the paths alone.
// LoadFinished carries the same paths and no error.
TEST(JobStarters, LoadsRecordWhatAReloadLoads) {
  auto manager = testing::scripted_rows(3);
  Harness h(manager);
  h.app.state.progress = 30;
  h.app.state.selection = {1};
  start_load_files(h.app.state, {"/games/a.csv", "/games/b.csv"});
  EXPECT_TRUE(h.app.state.loading);
  EXPECT_EQ(h.app.state.progress, 0u);
  EXPECT_TRUE(h.app.state.selection.empty());
  EXPECT_EQ(h.app.state.reload_files, (std::vector<std::filesystem::path>{"/games/a.csv", "/games/b.csv"}));
  start_load_game(h.app.state);  // busy: refused
  EXPECT_EQ(h.app.state.reload_files->size(), 2u);
  const auto finished = h.next_from_controller();
  ASSERT_TRUE(finished.has_value());
  const auto* load = std::get_if<Message::LoadFinished>(&finished->payload);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->files, (std::vector<std::filesystem::path>{"/games/a.csv", "/games/b.csv"}));
  EXPECT_FALSE(load->error.has_value());
  h.run(std::move(*finished));
  start_load_game(h.app.state);
  // The list is empty rather than unset: a game load is recorded as a load of no files, and its
  // LoadFinished carries no file list.
  EXPECT_EQ(h.app.state.reload_files, std::vector<std::filesystem::path>{});
  const auto game = h.next_from_controller();
  ASSERT_TRUE(game.has_value());
  EXPECT_FALSE(std::get<Message::LoadFinished>(game->payload).files.has_value());
}

}  // namespace
}  // namespace vantor::app
