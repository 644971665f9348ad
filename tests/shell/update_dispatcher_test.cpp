// The update dispatcher: loads end to end against the game's asset manager on fake installs
// (follow-ups in order, error texts, the last files), and the shell's own rules against a
// scripted manager (busy refusals, the newest preview request winning, the reload rule at its
// three places, dropped files, sorting, copying, cancelling).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "duskreaver.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/settings.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::ScriptedManager;
using Names = std::vector<std::string>;

using testing::event_msg;
using testing::header_msg;
using testing::main_msg;
using testing::settings_msg;

// Wraps a path in a window FileDropped event. The drop tests then send it to a chosen window id
// through event_msg.
ui::Event dropped(fs::path path) { return ui::window::Event(ui::window::FileDropped{std::move(path)}); }


// Reads the settings file back from the config folder under the app's name. Tests can then check
// what Save actually wrote to disk, not only the in-memory state. The result is empty when the
// file cannot be read.
std::optional<Settings> saved_settings(const Harness& h) {
  return read_settings_file(settings_file_path(config_dir(), h.app.state.name));
}

// Every Save in these tests writes a real settings file. This test pins config_dir under the test
// output directory (the environment variable, else the system temp folder) so that no run writes
// settings outside it.
TEST(UpdateDispatcher, SettingsOfTheseTestsStayInTheTestOutput) {
  const fs::path out = std::getenv("VANTOR_TEST_OUTPUT_DIR") ? fs::path(std::getenv("VANTOR_TEST_OUTPUT_DIR"))
                                                             : fs::temp_directory_path();
  // A plain string prefix check: a config folder anywhere below the output folder passes.
  EXPECT_TRUE(config_dir().string().starts_with(out.string())) << config_dir();
}

// ---- loads against the game's asset manager ----

TEST(UpdateDispatcher, FileLoadEndsWithSubmitImageSortAndSaveInThatOrder) {
  // Writes a fake install and returns its index file. The counts checked later show that it holds
  // three images.
  const fs::path index = testing::write_install(vantor::testing::test_output_dir() / "game", 3, 2);
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  Harness h(manager);
  // A selected row and a search text are set before the load. This shows the load empties the
  // selection and applies the search again once it ends.
  h.app.state.selection = {7};
  h.app.main_window.search_text = "tex/1";
  // FilesSelected is handled with no follow-up of its own: it sets loading, empties the selection
  // and records the files in reload_files so a later reload loads the same ones.
  EXPECT_EQ(h.run(Message{Message::FilesSelected{{index}}}), Names{"FilesSelected"});
  EXPECT_TRUE(h.app.state.loading);
  EXPECT_TRUE(h.app.state.selection.empty());
  EXPECT_EQ(h.app.state.reload_files, std::vector<fs::path>{index});

  // The load's end comes back through the controller as LoadFinished. Its follow-ups must run in
  // exactly this order: the search is submitted again, then the header image, the after-load sort,
  // the settings save that persists last_files, the scroll reset and the preview notice.
  EXPECT_EQ(h.run_next_from_controller(),
            (Names{"LoadFinished", "MainWindow.Search.Submit", "MainWindow.Header.SetImage", "SortColumns(AfterLoad)",
                   "MainWindow.Settings.Save", "MainWindow.Component.List.ResetScroll", "Preview.SettingsChanged"}));
  const AppState& s = h.app.state;
  EXPECT_FALSE(s.loading);
  // The search text was applied again: one of the three images matches.
  EXPECT_EQ(manager->total_count(), 3u);
  // total_count counts every loaded image; shown_count counts only those passing the re-applied
  // "tex/1" search (3 loaded, 1 shown).
  EXPECT_EQ(manager->shown_count(), 1u);
  // first_row and end_row span the shown rows as a half-open range, here [0, 1).
  EXPECT_EQ(s.first_row, 0u);
  EXPECT_EQ(s.end_row, 1u);
  EXPECT_EQ(s.settings.last_files, std::vector<std::string>{index.string()});
  const auto saved = saved_settings(h);
  ASSERT_TRUE(saved.has_value());
  // The loaded files reach the settings file too, not only memory, so LoadLastFiles can find them
  // after a restart.
  EXPECT_EQ(saved->last_files, std::vector<std::string>{index.string()});
  EXPECT_TRUE(h.controller_idle());
}

TEST(UpdateDispatcher, FailedLoadShowsTheErrorForgetsTheFilesAndStillResetsTheRows) {
  // An index with only its header line and no game data beside it, so the game's manager fails to
  // load it.
  const fs::path nowhere = vantor::testing::test_output_dir() / "no-game" / "@index.csv";
  fs::create_directories(nowhere.parent_path());
  std::ofstream(nowhere) << "path\n";
  Harness h(std::make_shared<duskreaver::GameAssetManager>());
  // Rows are set away from zero so the test can show a failed load still resets them to 0..0.
  h.app.state.first_row = 40;
  h.app.state.end_row = 90;
  h.run(Message{Message::FilesSelected{{nowhere}}});
  const Names handled = h.run_next_from_controller();
  // A failed load has exactly three handled names: no search, no sort and no save. The error text
  // is only checked by its "Failed to " prefix.
  ASSERT_EQ(handled.size(), 3u);
  EXPECT_EQ(handled[0], "LoadFinished");
  EXPECT_TRUE(handled[1].starts_with("MainWindow.MessageDialog(Failed to ")) << handled[1];
  EXPECT_EQ(handled[2], "MainWindow.Header.SetImage");
  // A failed load leaves nothing to reload, and last_files is not set either.
  EXPECT_EQ(h.app.state.reload_files, std::nullopt);
  EXPECT_EQ(h.app.state.first_row, 0u);
  EXPECT_EQ(h.app.state.end_row, 0u);
  EXPECT_FALSE(h.app.state.settings.last_files.has_value());
  // The error dialog is the only action, shown through one RunWithHandle.
  EXPECT_EQ(h.take_action_names(), Names{"RunWithHandle"});  // the message box
}

TEST(UpdateDispatcher, LastFilesLoadWhenAllArePresent) {
  const fs::path index = testing::write_install(vantor::testing::test_output_dir() / "game", 2, 0);
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  Harness h(manager);
  // Every stored last file exists here, so LoadLastFiles starts the load itself with no
  // follow-ups. The rows come only once the controller delivers LoadFinished.
  h.app.state.settings.last_files = std::vector<std::string>{index.string()};
  EXPECT_EQ(h.run(Message{Message::LoadLastFiles{}}), Names{"LoadLastFiles"});
  EXPECT_TRUE(h.app.state.loading);
  h.run_next_from_controller();
  EXPECT_EQ(manager->shown_count(), 2u);
  EXPECT_EQ(h.app.state.end_row, 2u);
}

// The cases cover a missing file, one missing entry among two (enough to drop the whole list), a
// path below a regular file, and an empty entry. Each must clear last_files in memory and on disk,
// show LAST_FILE_MISSING and never call the manager's load.
TEST(UpdateDispatcher, MissingLastFileIsForgottenSavedAndReported) {
  const fs::path dir = vantor::testing::test_output_dir();
  const fs::path index = testing::write_install(dir / "game", 2, 0);
  struct Case {
    const char* name;
    std::vector<std::string> last;
  } const cases[] = {
      {"the only file", {(dir / "gone.csv").string()}},
      {"the second of two", {index.string(), (dir / "gone.csv").string()}},
      {"below a file", {(index / "x").string()}},
      {"empty text", {""}},
  };
  for (const Case& c : cases) {
    // A scripted manager is used although a real install exists, so load_calls can prove that not
    // even the present file of the second case was loaded.
    auto manager = testing::scripted_rows(0);
    Harness h(manager);
    h.app.state.settings.last_files = c.last;
    // The missing-file path runs its follow-ups in this order: save the emptied setting, show the
    // message, then tell the preview that settings changed.
    EXPECT_EQ(h.run(Message{Message::LoadLastFiles{}}),
              (Names{"LoadLastFiles", "MainWindow.Settings.Save", std::string("MainWindow.MessageDialog(") + std::string(LAST_FILE_MISSING) + ")",
                     "Preview.SettingsChanged"}))
        << c.name;
    EXPECT_FALSE(h.app.state.loading) << c.name;
    EXPECT_FALSE(h.app.state.settings.last_files.has_value()) << c.name;
    const auto saved = saved_settings(h);
    ASSERT_TRUE(saved.has_value()) << c.name;
    EXPECT_FALSE(saved->last_files.has_value()) << c.name;
    EXPECT_TRUE(manager->load_calls().empty()) << c.name;
  }
  // No last files: nothing at all.
  Harness h(testing::scripted_rows(0));
  EXPECT_EQ(h.run(Message{Message::LoadLastFiles{}}), Names{"LoadLastFiles"});
  EXPECT_FALSE(h.app.state.loading);
}

// ---- busy rules ----

TEST(UpdateDispatcher, WhileLoadingLoadsExportsSortsAndCopiesAreRefused) {
  auto manager = testing::scripted_rows(5);
  // Held loads keep the first load running, so the shell stays busy through the whole loop below.
  manager->hold_loads(true);
  Harness h(manager);
  h.app.state.selection = {1};
  h.run(Message{Message::FilesSelected{{"/games/a.csv"}}});
  ASSERT_TRUE(h.app.state.loading);
  // Selection, last files and a sort state are set so that each refused message would otherwise
  // have work to do.
  h.app.state.selection = {1};  // (the load emptied it)
  h.app.state.settings.last_files = std::vector<std::string>{"/"};
  h.app.state.columns[0].sort_state = 1;
  // Each message here loads, exports, sorts, copies or opens the file picker, and a drop arrives
  // too. While loading, none may create an action, record a dropped file, or reach the manager's
  // sort or export.
  for (Message m : {Message{Message::FilesSelected{{"/games/b.csv"}}}, Message{Message::LoadGame{}},
                    Message{Message::LoadLastFiles{}}, Message{Message::ExportSelected{}}, Message{Message::ExportAll{}},
                    Message{Message::ExportAsset{2}}, Message{Message::SortColumns{SortRequest::after_load()}},
                    Message{Message::CopyCell{1, 0}}, main_msg({MainWindowMessage::LoadFilesDialog{}}),
                    event_msg(h.app.main_window.id, dropped("/games/c.csv"))}) {
    h.run(std::move(m));
  }
  EXPECT_EQ(h.take_action_names(), Names{});
  EXPECT_TRUE(h.app.state.dropped_files.empty());
  EXPECT_TRUE(manager->sort_calls.empty());
  EXPECT_TRUE(manager->export_calls().empty());
  // The export-folder dialog is not refused while busy.
  h.run(main_msg({MainWindowMessage::ExportDirectoryDialog{}}));
  EXPECT_EQ(h.take_action_names(), Names{"RunWithHandle"});
  // Once released, the manager has seen only the first load; b.csv, the game and c.csv were never
  // queued for later.
  manager->hold_loads(false);
  EXPECT_EQ(h.run_next_from_controller().front(), "LoadFinished");
  EXPECT_EQ(manager->wait_load_calls(1), std::vector<std::vector<fs::path>>{{"/games/a.csv"}});
  EXPECT_TRUE(h.controller_idle());
}

TEST(UpdateDispatcher, WhileExportingLoadsAndExportsAreRefusedButCopyingIsNot) {
  auto manager = testing::scripted_rows(5);
  Harness h(manager);
  // The selection is a std::set, so {3, 1} is held as {1, 3} and the export receives rows in
  // ascending order.
  h.app.state.selection = {3, 1};
  h.run(Message{Message::ExportSelected{}});
  ASSERT_TRUE(h.app.state.exporting);
  EXPECT_EQ(h.app.state.selection, (std::set<std::uint64_t>{1, 3}));  // exporting keeps the selection
  // During an export, file and game loads (including the toolbar's Load File) and further exports
  // are refused. The single CopyCell after the loop still reaches the clipboard.
  for (Message m : {Message{Message::FilesSelected{{"/games/b.csv"}}}, Message{Message::LoadGame{}}, Message{Message::ExportAll{}},
                    Message{Message::ExportAsset{2}}, main_msg({MainWindowMessage::Toolbar{ToolbarAction::LoadFile}})})
    h.run(std::move(m));
  h.run(Message{Message::CopyCell{3, 0}});
  EXPECT_EQ(h.take_action_names(), Names{"Clipboard:asset/3"});
  // Progress 50, then finished: busy ends.
  EXPECT_EQ(h.run_next_from_controller(), Names{"Progress(50)"});
  EXPECT_EQ(h.app.state.progress, 50u);
  EXPECT_EQ(h.run_next_from_controller(), Names{"Progress(100,finished)"});
  EXPECT_FALSE(h.app.state.exporting);
  EXPECT_EQ(h.app.state.progress, 0u);
  // One export call for the first request only; the refused ExportAll and ExportAsset never
  // reached the manager.
  EXPECT_EQ(manager->export_calls(), (std::vector<std::vector<std::uint64_t>>{{1, 3}}));
  EXPECT_TRUE(manager->load_calls().empty());
}

// ExportAll sends every row 0..rows-1, an empty list for an empty table. ExportSelected sends the
// selection ascending, empty when nothing is selected. ExportAsset sends just its row whatever is
// selected. The manager is called in each case.
TEST(UpdateDispatcher, ExportVariants) {
  struct Case {
    const char* name;
    std::uint64_t rows;
    std::set<std::uint64_t> selection;
    Message message;
    std::vector<std::uint64_t> exported;
  } cases[] = {
      {"all rows", 4, {}, Message{Message::ExportAll{}}, {0, 1, 2, 3}},
      {"all of an empty table", 0, {}, Message{Message::ExportAll{}}, {}},
      {"selected, ascending", 9, {8, 2, 5}, Message{Message::ExportSelected{}}, {2, 5, 8}},
      {"empty selection", 9, {}, Message{Message::ExportSelected{}}, {}},
      {"one row", 9, {1}, Message{Message::ExportAsset{6}}, {6}},
  };
  for (auto& c : cases) {
    auto manager = testing::scripted_rows(c.rows);
    Harness h(manager);
    h.app.state.selection = c.selection;
    // Stale cancel and progress values show that starting any export clears canceling and resets
    // progress from 70 to 0.
    h.app.state.canceling = true;
    h.app.state.progress = 70;
    h.run(std::move(c.message));
    EXPECT_TRUE(h.app.state.exporting) << c.name;
    EXPECT_FALSE(h.app.state.canceling) << c.name;
    EXPECT_EQ(h.app.state.progress, 0u) << c.name;
    // Two controller messages per export: the progress report and the finished report, as in the
    // test above.
    h.run_next_from_controller();
    h.run_next_from_controller();
    EXPECT_EQ(manager->export_calls(), std::vector<std::vector<std::uint64_t>>{c.exported}) << c.name;
  }
}

TEST(UpdateDispatcher, CancelAsksTheManagerOncePerExport) {
  auto manager = testing::scripted_rows(3);
  Harness h(manager);
  h.run(Message{Message::ExportAll{}});
  // The second Cancel finds canceling already set and does not call the manager again. The
  // finished report then clears canceling.
  h.run(Message{Message::Cancel{}});
  h.run(Message{Message::Cancel{}});
  EXPECT_TRUE(h.app.state.canceling);
  EXPECT_EQ(manager->cancel_calls(), 1);
  h.run_next_from_controller();
  h.run_next_from_controller();
  EXPECT_FALSE(h.app.state.canceling);
}

TEST(UpdateDispatcher, ProgressIsCappedAtAHundred) {
  Harness h(testing::scripted_rows(1));
  h.app.state.exporting = true;
  // A report of 150 is stored as 100, and an unfinished report leaves exporting set.
  h.run(Message{Message::Progress{150, false}});
  EXPECT_EQ(h.app.state.progress, 100u);
  EXPECT_TRUE(h.app.state.exporting);
  // loading is set too, to show a finished report clears loading, exporting and canceling
  // together.
  h.app.state.loading = true;  // a finished report ends every busy state
  h.run(Message{Message::Progress{100, true}});
  EXPECT_FALSE(h.app.state.loading || h.app.state.exporting || h.app.state.canceling);
}

// ---- the newest preview request wins ----

TEST(UpdateDispatcher, NewestPreviewRequestWinsAndOlderResultsAreDropped) {
  auto manager = testing::scripted_rows(10);
  // Held previews keep the first job running while newer requests arrive.
  manager->hold_previews(true);
  Harness h(manager);
  // With the pop-out setting off, previews go to the inline panel in the main window.
  h.app.state.settings.preview_window = false;
  h.run(Message{Message::PreviewAsset{1, false}});
  ASSERT_TRUE(h.app.main_window.component.preview.has_value()) << "an inline preview is made before the answer";
  // The first request gets id 0. preview_request.raw holds a value while a request is active and
  // is empty once none is.
  EXPECT_EQ(manager->wait_preview_calls(1).back().id, 0u);
  EXPECT_EQ(h.app.state.preview_request.raw, false);
  // Three requests while job 0 still runs. Each bumps the id (1, 2, 3) and overwrites the stored
  // request, so only row 4, raw, id 3 remains; no new job starts yet.
  for (auto [row, raw] : {std::pair{2, true}, {3, false}, {4, true}}) h.run(Message{Message::PreviewAsset{std::uint64_t(row), raw}});
  EXPECT_EQ(h.app.state.preview_request.id, 3u);
  EXPECT_EQ(h.app.state.preview_request.row, 4u);
  EXPECT_EQ(h.app.state.preview_request.raw, true);
  manager->hold_previews(false);
  // The first job's answer (id 0) is stale: dropped, and one job for the newest request follows.
  EXPECT_EQ(h.run_next_from_controller(), Names{"PreviewResult(0)"});
  const auto calls = manager->wait_preview_calls(2);
  EXPECT_EQ(calls.back().row, 4u);
  EXPECT_TRUE(calls.back().raw);
  EXPECT_EQ(calls.back().id, 3u);
  // The stale answer left the panel's text untouched.
  EXPECT_EQ(h.app.main_window.component.preview->content.text(), "");
  EXPECT_EQ(h.run_next_from_controller(), Names{"PreviewResult(3)"});
  EXPECT_EQ(h.app.main_window.component.preview->content.text(), "row 4 raw");
  // The newest answer matches, so it is shown and the request is cleared; no further job is
  // queued, as the call count of 2 confirms.
  EXPECT_FALSE(h.app.state.preview_request.raw.has_value());
  EXPECT_TRUE(h.controller_idle());
  EXPECT_EQ(manager->wait_preview_calls(2).size(), 2u);
  // A result while no job runs is dropped.
  h.run(Message{Message::PreviewResult{AssetPreview(AssetPreview::Raw{"x", {'x'}}), 3}});
  EXPECT_EQ(h.app.main_window.component.preview->content.text(), "row 4 raw");
}

TEST(UpdateDispatcher, StaleResultOnAnEmptiedTableEndsThePreviewJob) {
  auto manager = testing::scripted_rows(10);
  manager->hold_previews(true);
  Harness h(manager);
  // PreviewSelected with an empty selection starts no job and stores no request.
  h.run(Message{Message::PreviewSelected{}});  // nothing selected: nothing
  EXPECT_FALSE(h.app.state.preview_request.raw.has_value());
  h.app.state.selection = {5, 7};
  h.app.state.modifiers.alt = true;  // Alt previews raw data
  // The selection {5, 7} previews row 5, the smallest in the set. The stored Alt modifier turns
  // the request into a raw one.
  h.run(Message{Message::PreviewSelected{}});
  EXPECT_EQ(manager->wait_preview_calls(1).back().row, 5u);
  EXPECT_TRUE(manager->wait_preview_calls(1).back().raw);
  // A newer request for row 6 waits behind the held job for row 5.
  h.run(Message{Message::PreviewAsset{6, false}});
  // The table is emptied before the stale answer comes, so the queued request for row 6 has no row
  // to show.
  manager->rows.clear();  // (only the main thread reads rows while the job waits)
  manager->hold_previews(false);
  h.run_next_from_controller();
  // On that stale answer the job ends and the queued request is dropped instead of started: one
  // preview call in total.
  EXPECT_FALSE(h.app.state.preview_request.raw.has_value());
  EXPECT_TRUE(h.controller_idle());
  EXPECT_EQ(manager->wait_preview_calls(1).size(), 1u);
  // On an empty table no preview starts at all.
  h.run(Message{Message::PreviewAsset{0, false}});
  EXPECT_FALSE(h.app.state.preview_request.raw.has_value());
}

TEST(UpdateDispatcher, PreviewMessagesGoToThePopOutWindowWhileItIsOpen) {
  auto manager = testing::scripted_rows(3);
  // The harness's second argument is the program name, shown capitalised in window titles below.
  Harness h(manager, "talvex");
  h.app.state.settings.preview_window = true;
  // With the pop-out setting on, the first preview opens the preview window, and no
  // PreviewSelected follow-up is queued.
  h.run(Message{Message::PreviewAsset{2, false}});
  ASSERT_TRUE(h.app.preview_window.has_value());
  EXPECT_EQ(h.take_action_names(), Names{"OpenWindow"});  // no PreviewSelected follow-up
  // While the pop-out is open, TogglePreview does nothing and the inline panel stays closed.
  h.run(Message{Message::TogglePreview{}});               // nothing while the window is open
  EXPECT_EQ(h.take_action_names(), Names{});
  EXPECT_FALSE(h.app.main_window.component.preview.has_value());
  // The job's answer goes to the pop-out's own preview component.
  EXPECT_EQ(h.run_next_from_controller(), Names{"PreviewResult(0)"});
  EXPECT_EQ(h.app.preview_window->component.preview->content.text(), "row 2");
  EXPECT_EQ(title(h.app, h.app.preview_window->id), "Talvex | Asset Preview");
  // A close of the window drops its state; later window messages are dropped.
  h.run(event_msg(h.app.preview_window->id, ui::window::Event(ui::window::Closed{})));
  EXPECT_FALSE(h.app.preview_window.has_value());
  h.run(Message{Message::PreviewWindow{PreviewWindowMessage{PreviewWindowMessage::Component{
      ComponentMessage{ComponentMessage::Preview{PreviewMessage{PreviewMessage::ShowBinary{}}}}}}}});
  EXPECT_FALSE(h.app.preview_window.has_value());
}

TEST(UpdateDispatcher, TogglePreviewInlineOrAsWindow) {
  Harness h(testing::scripted_rows(3));
  // Inline: the first toggle opens the panel and previews the selection; the second closes it with
  // no preview. With the pop-out setting, a toggle opens the window and then previews the
  // selection.
  h.app.state.selection = {1};
  EXPECT_EQ(h.run(Message{Message::TogglePreview{}}),
            (Names{"TogglePreview", "MainWindow.Component.TogglePreview", "PreviewSelected"}));
  EXPECT_TRUE(h.app.main_window.component.preview.has_value());
  EXPECT_EQ(h.run(Message{Message::TogglePreview{}}), (Names{"TogglePreview", "MainWindow.Component.TogglePreview"}));
  EXPECT_FALSE(h.app.main_window.component.preview.has_value());
  h.app.state.settings.preview_window = true;
  EXPECT_EQ(h.run(Message{Message::TogglePreview{}}), (Names{"TogglePreview", "PreviewSelected"}));
  EXPECT_EQ(h.take_action_names(), Names{"OpenWindow"});
  ASSERT_TRUE(h.app.preview_window.has_value());
  // Lets the preview job started by the last toggle finish.
  h.run_next_from_controller();
}

// ---- the reload rule ----

struct ReloadCase {
  const char* name;
  // Runs after a loaded a.csv and a saved settings change have set reload_pending, and before the
  // trigger is sent.
  std::function<void(Harness&)> arrange;  // after a load of /games/a.csv and a change marking the reload
  Message trigger;
  // Whether the trigger must start a reload of the last started load's files.
  bool reloads;
};

// The reload rule as these cases fix it. A header toggle that closes settings, or any About
// toggle, reloads, but opening settings does not. ReloadIfPending waits while exporting or with
// settings open. A finished export, or a successful load, reloads unless settings are open or an
// export runs. Unfinished progress and failed loads never do.
TEST(UpdateDispatcher, ReloadRuleAtItsThreePlaces) {
  std::vector<ReloadCase> cases;
  cases.push_back({"closing the settings panel", [](Harness& h) { h.app.main_window.settings_open = true; },
                   header_msg({HeaderMessage::ToggleSettings{}}), true});
  cases.push_back({"opening the settings panel", [](Harness&) {}, header_msg({HeaderMessage::ToggleSettings{}}), false});
  cases.push_back({"toggling the about panel", [](Harness&) {}, header_msg({HeaderMessage::ToggleAbout{}}), true});
  cases.push_back({"about panel with settings open", [](Harness& h) { h.app.main_window.settings_open = true; },
                   header_msg({HeaderMessage::ToggleAbout{}}), true});
  cases.push_back({"asked while exporting", [](Harness& h) { h.app.state.exporting = true; },
                   Message{Message::ReloadIfPending{}}, false});
  cases.push_back({"asked with settings open", [](Harness& h) { h.app.main_window.settings_open = true; },
                   Message{Message::ReloadIfPending{}}, false});
  cases.push_back({"end of an export", [](Harness& h) { h.app.state.exporting = true; },
                   Message{Message::Progress{100, true}}, true});
  cases.push_back({"end of an export, settings open",
                   [](Harness& h) {
                     h.app.state.exporting = true;
                     h.app.main_window.settings_open = true;
                   },
                   Message{Message::Progress{100, true}}, false});
  cases.push_back({"progress that is not the end", [](Harness& h) { h.app.state.exporting = true; },
                   Message{Message::Progress{40, false}}, false});
  // This LoadFinished names other.csv, yet the reload below loads a.csv: it uses the files of the
  // last started load.
  cases.push_back({"end of a successful load", [](Harness& h) { h.app.state.loading = true; },
                   Message{Message::LoadFinished{std::nullopt, std::vector<fs::path>{"/games/other.csv"}}}, true});
  cases.push_back({"end of a load while exporting",
                   [](Harness& h) {
                     h.app.state.loading = true;
                     h.app.state.exporting = true;
                   },
                   Message{Message::LoadFinished{std::nullopt, std::nullopt}}, false});
  cases.push_back({"end of a load, settings open",
                   [](Harness& h) {
                     h.app.state.loading = true;
                     h.app.main_window.settings_open = true;
                   },
                   Message{Message::LoadFinished{std::nullopt, std::nullopt}}, false});
  cases.push_back({"end of a failed load", [](Harness& h) { h.app.state.loading = true; },
                   Message{Message::LoadFinished{"Failed to load resource file!", std::nullopt}}, false});

  for (auto& c : cases) {
    auto manager = testing::scripted_rows(4);
    Harness h(manager);
    h.run(Message{Message::FilesSelected{{"/games/a.csv"}}});
    h.run_next_from_controller();
    // The first load has fully ended, so any later busy state comes from the case itself.
    ASSERT_FALSE(h.app.state.busy());
    Settings changed = h.app.state.settings;
    // Flips the LOAD_MODELS bit so the saved settings differ in their load settings. The next line
    // checks that this marks a reload as pending.
    changed.load_settings ^= LoadSettings::LOAD_MODELS;
    h.run(settings_msg({SettingsMessage::Save{changed}}));
    ASSERT_TRUE(h.app.state.reload_pending) << c.name;
    c.arrange(h);
    h.run(std::move(c.trigger));
    if (c.reloads) {
      EXPECT_FALSE(h.app.state.reload_pending) << c.name;
      EXPECT_TRUE(h.app.state.loading) << c.name;
      // The files of the last started load.
      const auto calls = manager->wait_load_calls(2);
      ASSERT_EQ(calls.size(), 2u) << c.name;
      EXPECT_EQ(calls[1], std::vector<fs::path>{"/games/a.csv"}) << c.name;
      // The reload's own end comes through the controller later.
      h.run_next_from_controller();
    } else {
      EXPECT_TRUE(h.app.state.reload_pending) << c.name;
      // The mark stays set and the manager still has only the first load.
      EXPECT_EQ(manager->load_calls().size(), 1u) << c.name;
    }
  }
}

TEST(UpdateDispatcher, ReloadLoadsTheGameAfterAGameLoadAndNothingAfterAFailedOne) {
  auto manager = testing::scripted_rows(4);
  Harness h(manager);
  // After LoadGame, reload_files holds an empty list, meaning "the game". That is distinct from
  // nullopt, which means nothing to reload.
  h.run(Message{Message::LoadGame{}});
  EXPECT_EQ(h.app.state.reload_files, std::vector<fs::path>{});
  h.run_next_from_controller();
  h.app.state.reload_pending = true;
  h.run(Message{Message::ReloadIfPending{}});
  EXPECT_TRUE(h.app.state.loading);
  // The game load and its reload both reach the manager as empty file lists.
  EXPECT_EQ(manager->wait_load_calls(2), (std::vector<std::vector<fs::path>>{{}, {}}));  // the game, twice
  h.run_next_from_controller();

  // After a failed load nothing is left to reload; the mark is cleared all the same.
  h.app.state.loading = true;
  // The failed load clears reload_files. ReloadIfPending then clears the mark but starts nothing,
  // so the manager keeps its two loads.
  h.run(Message{Message::LoadFinished{"Failed to load resource directory!", std::nullopt}});
  h.app.state.reload_pending = true;
  h.run(Message{Message::ReloadIfPending{}});
  EXPECT_FALSE(h.app.state.reload_pending);
  EXPECT_FALSE(h.app.state.loading);
  EXPECT_EQ(manager->load_calls().size(), 2u);
}

TEST(UpdateDispatcher, SortColumnsRefusedByAReloadThatALoadStarted) {
  auto manager = testing::scripted_rows(4);
  Harness h(manager);
  h.run(Message{Message::FilesSelected{{"/games/a.csv"}}});
  // Waits until the first load has reached the manager, so the hold set next catches only the
  // reload.
  manager->wait_load_calls(1);  // past its hold: only the reload waits
  // Marked just before the first load ends: LoadFinished starts the reload while handling itself.
  h.app.state.reload_pending = true;
  manager->hold_loads(true);
  // The reload starts inside LoadFinished, before its follow-ups run. The after-load sort, fourth
  // in the order seen in the first load test, therefore meets a running load and is refused.
  const Names handled = h.run_next_from_controller();
  EXPECT_EQ(handled[3], "SortColumns(AfterLoad)");
  EXPECT_TRUE(h.app.state.loading) << "the reload started";
  EXPECT_TRUE(manager->sort_calls.empty()) << "the sort met a running load";
  manager->hold_loads(false);
  // The reload's own end runs the after-load sort once more, and this time it reaches the manager.
  h.run_next_from_controller();
  EXPECT_EQ(manager->sort_calls.size(), 1u);
}

// ---- dropped files ----

TEST(UpdateDispatcher, DroppedFileChoice) {
  // One filter with a single extension, and two filters where the second lists two extensions.
  const std::vector<FileFilter> csv{{"Csv", {"csv"}}};
  const std::vector<FileFilter> two{{"Data", {"dat"}}, {"Csv", {"csv", "txt"}}};
  // Extension matching is case-sensitive and uses only the last dot of the file name. A bare
  // ".csv" has no extension but "..csv" does, and a dot in a folder name does not count. Filters
  // are tried in order before the drop order, so a later .dat wins over an earlier .csv. Any
  // extension of a filter matches.
  struct Case {
    const char* name;
    std::vector<FileFilter> filters;
    std::vector<fs::path> files;
    std::optional<fs::path> loaded;
  } const cases[] = {
      {"second and third match", csv, {"/a/readme.md", "/a/@x.csv", "/a/@y.csv"}, "/a/@x.csv"},
      {"letter case differs", csv, {"/a/@x.CSV", "/a/@y.Csv"}, std::nullopt},
      {"only a leading dot", csv, {"/a/.csv"}, std::nullopt},
      {"leading dot, then a match", csv, {"/a/.csv", "/b/c.csv"}, "/b/c.csv"},
      {"two dots", csv, {"/a/..csv"}, "/a/..csv"},
      {"last dot counts", csv, {"/a/x.csv.bak", "/a/y.tar.csv"}, "/a/y.tar.csv"},
      {"no extension", csv, {"/a/csv", "/a/x."}, std::nullopt},
      {"dot in a folder only", csv, {"/a.csv/x"}, std::nullopt},
      {"filter order before drop order", two, {"/a/x.csv", "/a/y.dat", "/a/z.dat"}, "/a/y.dat"},
      {"second extension of a filter", two, {"/a/x.txt", "/a/y.csv"}, "/a/x.txt"},
      {"nothing dropped", csv, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dropped_file_to_load(c.files, c.filters), c.loaded) << c.name;
  // The extension is the text after the last dot, with a byte that is not valid UTF-8 replaced. A
  // name of two dots has none.
  EXPECT_EQ(dropped_file_extension("/a/b/c.d\xFF"), "d\xEF\xBF\xBD");
  EXPECT_EQ(dropped_file_extension("/a/b/.."), std::nullopt);
}

TEST(UpdateDispatcher, DropOfThreeFilesLoadsOnlyTheFirstMatchingOne) {
  const fs::path dir = vantor::testing::test_output_dir();
  const fs::path index = testing::write_install(dir / "game", 2, 0);
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  Harness h(manager);
  const ui::WindowId main = h.app.main_window.id;
  // Each drop is only recorded; its handled name is just "Event", and no load starts yet.
  for (const fs::path& f : {dir / "notes.txt", index, dir / "game" / "@other.csv"})
    EXPECT_EQ(h.run(event_msg(main, dropped(f))), Names{"Event"});
  EXPECT_EQ(h.app.state.dropped_files.size(), 3u);
  // One request for the whole drop, after its files.
  EXPECT_EQ(h.run_next_from_controller(), Names{"LoadDroppedFiles"});
  EXPECT_TRUE(h.app.state.dropped_files.empty());
  EXPECT_TRUE(h.app.state.loading);
  EXPECT_EQ(h.app.state.reload_files, std::vector<fs::path>{index});
  EXPECT_EQ(h.run_next_from_controller().front(), "LoadFinished");
  EXPECT_EQ(manager->shown_count(), 2u);
  EXPECT_TRUE(h.controller_idle());
  // Discards the actions left by the load's end before the next drop.
  h.take_actions();

  // A drop that matches nothing loads nothing and says nothing.
  h.run(event_msg(main, dropped(dir / "x.CSV")));
  EXPECT_EQ(h.run_next_from_controller(), Names{"LoadDroppedFiles"});
  EXPECT_FALSE(h.app.state.loading);
  EXPECT_EQ(h.take_action_names(), Names{});
  // Dropping on the splash window does nothing.
  h.run(event_msg(h.app.splash.id, dropped(index)));
  EXPECT_TRUE(h.app.state.dropped_files.empty());
  EXPECT_TRUE(h.controller_idle());
}

// ---- sorting, copying, routing ----

TEST(UpdateDispatcher, SortStatesGoToTheManagerAndComeBackOnlyForSortableColumns) {
  auto manager = testing::scripted_rows(2);
  Harness h(manager);
  h.app.state.columns[1].sort_state = 1;
  h.app.state.columns[2].sort_state = 0;
  // Answers given as (column, state) pairs. Only columns 1 and 2 take theirs: column 0's answer
  // and the unknown column 9 are not applied, and column 3, with no answer, ends as
  // SORT_STATE_NONE.
  manager->sort_answer = {{1, 2}, {0, 1}, {2, 5}, {9, 1}};
  h.run(Message{Message::SortColumns{SortRequest::column_clicked(1)}});
  ASSERT_EQ(manager->sort_calls.size(), 1u);
  EXPECT_EQ(manager->sort_calls[0].first, SortRequest::column_clicked(1));
  // The manager receives the click and the current state of all four columns, unset ones as 0.
  EXPECT_EQ(manager->sort_calls[0].second, (std::vector<ColumnSortState>{{0, 0}, {1, 1}, {2, 0}, {3, 0}}));
  EXPECT_EQ(h.app.state.columns[0].sort_state, SORT_STATE_NONE);
  EXPECT_EQ(h.app.state.columns[1].sort_state, 2);
  EXPECT_EQ(h.app.state.columns[2].sort_state, 5);
  EXPECT_EQ(h.app.state.columns[3].sort_state, SORT_STATE_NONE);
}

TEST(UpdateDispatcher, CopyCellWritesOneCellOfARow) {
  Harness h(testing::scripted_rows(3));
  h.run(Message{Message::CopyCell{2, 0}});
  h.run(Message{Message::CopyCell{2, 2}});
  // CopyCell is {row, column}. Column 0 copies the row's name and column 2 the scripted "Loaded"
  // text. Column 4 is no column and gives no action, while row 99 copies the manager's empty cell.
  // Four copies therefore give three actions.
  h.run(Message{Message::CopyCell{2, 4}});   // no such column
  h.run(Message{Message::CopyCell{99, 0}});  // past the rows: the manager's empty cell
  EXPECT_EQ(h.take_action_names(), (Names{"Clipboard:asset/2", "Clipboard:Loaded", "Clipboard:"}));
}

TEST(UpdateDispatcher, EventsGoToTheirWindowAndIconsAreSetWhenWindowsOpen) {
  Harness h(testing::scripted_rows(0));
  const ui::Event opened = ui::window::Event(ui::window::Opened{});
  // Opened on the main or splash window adds WindowOpened, which queues one RunWithHandle for that
  // window. An unknown window id gets only "Event" and no action.
  EXPECT_EQ(h.run(event_msg(h.app.main_window.id, opened)), (Names{"Event", "WindowOpened"}));
  EXPECT_EQ(h.run(event_msg(h.app.splash.id, opened)), (Names{"Event", "WindowOpened"}));
  EXPECT_EQ(h.run(event_msg(ui::WindowId::unique(), opened)), Names{"Event"});
  auto actions = h.take_actions();
  ASSERT_EQ(actions.size(), 2u);
  auto& run = std::get<ui::Action<Message>::RunWithHandle>(actions[0].kind);
  EXPECT_EQ(run.id, h.app.main_window.id);
  // The callback is given a made-up X11 handle and must answer with a Noop message.
  const auto answer = run.callback(ui::NativeHandle{ui::NativeHandle::Kind::X11, 7, nullptr});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(std::holds_alternative<Message::Noop>(answer->payload));
  EXPECT_EQ(std::get<ui::Action<Message>::RunWithHandle>(actions[1].kind).id, h.app.splash.id);
}

TEST(UpdateDispatcher, ControllerReadyReplacesThePlaceholder) {
  Harness h(testing::scripted_rows(0));
  h.app.state.controller = placeholder_controller();
  // ControllerReady swaps out the placeholder for the real channel's sender.
  auto [controller, receiver] = controller_channel();
  h.run(Message{Message::ControllerReady{controller}});
  // The test's own copy is reset, so the send below can only work through the copy the app stored.
  controller = Controller();
  controller_send(h.app.state.controller, Message{Message::Noop{}});
  EXPECT_TRUE(receiver.try_recv().has_value());
}

TEST(UpdateDispatcher, ChosenExportFolderIsSaved) {
  Harness h(testing::scripted_rows(0));
  // A folder name full of shell characters must be stored exactly as given, in memory and in the
  // saved file.
  const std::string hostile = "/tmp/-x $(touch pwned) 'q\" y";
  // Choosing a folder saves the settings and notifies the preview, in this order.
  EXPECT_EQ(h.run(Message{Message::ExportDirectorySelected{hostile}}),
            (Names{"ExportDirectorySelected", "MainWindow.Settings.Save", "Preview.SettingsChanged"}));
  EXPECT_EQ(h.app.state.settings.output_directory, hostile);
  EXPECT_EQ(saved_settings(h)->output_directory, hostile);
  // A path with a byte that is not valid UTF-8 is stored as text, with that byte replaced by the
  // bytes expected below.
  h.run(Message{Message::ExportDirectorySelected{fs::path("/tmp/bad\xFF")}});
  EXPECT_EQ(h.app.state.settings.output_directory, "/tmp/bad\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vantor::app
