// Exports and previews started by the shell and answered by the game's asset manager over the
// sample install: progress until the finished report, files in the output folder, statuses,
// a reload after the export; raw and image previews, and the newest of a burst of requests shown.

#include <gtest/gtest.h>

#include <filesystem>

#include "duskreaver.h"
#include "export_fixture.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/components/preview.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using Names = std::vector<std::string>;

// Every load flag is set, so the sample install brings in images and raw files alike and a full
// export can make both an images and a raw_files folder.
constexpr std::uint32_t EVERY_KIND = LoadSettings::LOAD_MODELS | LoadSettings::LOAD_IMAGES |
                                     LoadSettings::LOAD_MATERIALS | LoadSettings::LOAD_ANIMATIONS |
                                     LoadSettings::LOAD_RAW_FILES;

// Each test starts from a loaded sample install: the fake game is written, every kind is loaded,
// and the table shows more than ten rows before the test body runs.
class GameJobs : public ::testing::Test {
 protected:
  fs::path dir = vantor::testing::test_output_dir();
  // The same manager is handed to the harness, so the tests read the rows the shell shows straight
  // from it.
  std::shared_ptr<duskreaver::GameAssetManager> manager = std::make_shared<duskreaver::GameAssetManager>();
  // Members are built in declaration order, so manager exists before h takes it; moving h above
  // manager would hand the harness a manager not yet built.
  Harness h{manager};

  void SetUp() override {
    // Writes the install under dir/game; the first index it wrote is the one file the selection
    // message loads.
    const auto written = duskreaver::testing::write_fake_game(dir / "game", duskreaver::testing::sample_export_game());
    h.app.state.settings.load_settings = EVERY_KIND;
    h.app.state.settings.output_directory = (dir / "out").string();
    h.run(Message{Message::FilesSelected{{written.indices.front()}}});
    // The load must answer with LoadFinished as its first controller message; a failed ASSERT here
    // skips the test body.
    ASSERT_EQ(h.run_next_from_controller().front(), "LoadFinished");
    ASSERT_GT(manager->shown_count(), 10u);
    h.take_actions();
  }

  // Finds a row by the text of its first column, scanning every shown row; on a miss it records a
  // failure but returns 0 so the test goes on.
  std::uint64_t row_of(const std::string& name) {
    for (std::uint64_t r = 0; r < manager->shown_count(); ++r)
      if (manager->row_cells(r)[0].text == name) return r;
    ADD_FAILURE() << "no row " << name;
    return 0;
  }

  // Runs controller messages until an export's finished report; returns the percentages seen.
  std::vector<std::uint32_t> run_export() {
    std::vector<std::uint32_t> seen;
    // Stops once the finished report clears exporting, when the controller has nothing more, or
    // after 10000 messages, so a stuck export cannot hang the test.
    for (int i = 0; i < 10000 && h.app.state.exporting; ++i) {
      auto m = h.next_from_controller();
      if (!m) break;
      // The percent is read before run takes the message by move.
      if (const auto* p = std::get_if<Message::Progress>(&m->payload)) seen.push_back(p->percent);
      h.run(std::move(*m));
    }
    return seen;
  }

  void run_until_previewed() {
    // A raw request still held means an answer is due; at most 100 controller messages are run.
    for (int i = 0; i < 100 && h.app.state.preview_request.raw.has_value(); ++i) h.run_next_from_controller();
  }
};

TEST_F(GameJobs, ExportAllReportsProgressUntilFinishedAndWritesTheOutputTree) {
  h.run(Message{Message::ExportAll{}});
  ASSERT_TRUE(h.app.state.exporting);
  const auto seen = run_export();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100u);
  EXPECT_FALSE(h.app.state.exporting);
  // The finished report also puts the progress back to 0.
  EXPECT_EQ(h.app.state.progress, 0u);
  // Column 2 holds each row's status; no row may be left showing the in-progress text.
  for (std::uint64_t r = 0; r < manager->shown_count(); ++r)
    EXPECT_NE(manager->row_cells(r)[2].text, "Exporting...") << manager->row_cells(r)[0].text;
  EXPECT_EQ(manager->row_cells(row_of("ui/icon.img"))[2].text, "Exported");
  EXPECT_TRUE(fs::is_directory(dir / "out" / "images"));
  EXPECT_TRUE(fs::is_directory(dir / "out" / "raw_files"));
  // Nothing was written beside the output folder.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_TRUE(e.path().filename() == "out" || e.path().filename() == "game") << e.path();
}

TEST_F(GameJobs, ExportOfTheSelectionAndAReloadAtItsEnd) {
  // Only the raw file is selected, so the export writes raw_files and no images folder.
  h.app.state.selection = {row_of("sound/bang")};
  h.run(Message{Message::ExportSelected{}});
  // A change of what is loaded while the export runs waits for its end.
  Settings changed = h.app.state.settings;
  changed.load_settings = LoadSettings::LOAD_IMAGES;
  // Saving settings that load only images while the export runs marks a reload as pending instead
  // of starting it.
  h.run(main_window_message({MainWindowMessage::Settings{SettingsMessage{SettingsMessage::Save{changed}}}}));
  EXPECT_TRUE(h.app.state.reload_pending);
  EXPECT_FALSE(h.app.state.loading);
  run_export();
  EXPECT_TRUE(h.app.state.loading) << "the export's end started the reload";
  EXPECT_FALSE(h.app.state.reload_pending);
  // The reload's first answer is LoadFinished; column 1 then reads Image for every row since only
  // images load now.
  EXPECT_EQ(h.run_next_from_controller().front(), "LoadFinished");
  for (std::uint64_t r = 0; r < manager->shown_count(); ++r) EXPECT_EQ(manager->row_cells(r)[1].text, "Image");
  EXPECT_TRUE(fs::is_directory(dir / "out" / "raw_files"));
  EXPECT_FALSE(fs::exists(dir / "out" / "images")) << "only the selected raw file was exported";
}

TEST_F(GameJobs, PreviewsOfARawFileAndAnImage) {
  h.run(Message{Message::PreviewAsset{row_of("sound/bang"), true}});
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  run_until_previewed();
  const PreviewState& p = *h.app.main_window.component.preview;
  EXPECT_TRUE(p.raw_bytes.has_value());
  // Raw bytes are shown as text or hex, not in the viewport.
  EXPECT_NE(p.display_mode, DisplayMode::Viewport);
  EXPECT_FALSE(p.error || p.unsupported);

  // The image answer replaces the raw bytes and is drawn in the viewport, so the renderer gets a
  // label.
  h.run(Message{Message::PreviewAsset{row_of("ui/icon.img"), false}});
  run_until_previewed();
  EXPECT_EQ(p.display_mode, DisplayMode::Viewport);
  EXPECT_FALSE(p.raw_bytes.has_value());
  EXPECT_FALSE(p.error || p.unsupported);
  EXPECT_TRUE(p.controller.renderer().label().has_value());
}

TEST_F(GameJobs, OfABurstOfRequestsTheNewestIsShown) {
  h.app.main_window.component.preview = new_preview_state();
  ASSERT_TRUE(h.app.main_window.component.preview.has_value());
  const std::uint64_t last = row_of("sound/bang");
  // All four requests go out before any answer runs; the raw file is the last of them.
  for (std::uint64_t r : {row_of("ui/icon.img"), row_of("chr/hero/body.mdl"), row_of("anim/hero/walk"), last})
    h.run(Message{Message::PreviewAsset{r, true}});
  run_until_previewed();
  // The loop ended because no raw request is left pending, not because it ran out of tries.
  EXPECT_FALSE(h.app.state.preview_request.raw.has_value());
  const PreviewState& p = *h.app.main_window.component.preview;
  ASSERT_TRUE(p.raw_bytes.has_value());
  EXPECT_EQ(p.name, "bang");  // the raw file's own name; the others are "icon.img", "body.mdl", "walk"
  EXPECT_TRUE(h.controller_idle());
}

}  // namespace
}  // namespace vantor::app
