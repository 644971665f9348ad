// Ending the program from outside, and what ends with it, on an Xvfb server each test starts
// (with a temporary HOME and a fake `zenity` first on PATH):
//
// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal, the terminal closed) end
// the program as closing its main window does, with status 0, also in the middle of an export
// and when repeated while it ends, which then leaves only whole files under final names and no
// temporary; a quit signal the program was started ignoring (`nohup`) leaves it running; a file
// dialog still open when the program ends, by its main window or by SIGTERM, ends with it.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "duskreaver.h"
#include "export_fixture.h"
#include "fake_game.h"
#include "program_support.h"
#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/testing/cast_walker.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using vantor::testing::ChildProcess;
using vantor::testing::described;
using vantor::testing::eventually;
using vantor::testing::Expected;
using vantor::testing::FakeProgram;
using vantor::testing::files_below;
using vantor::testing::XClient;
using vantor::testing::XWindow;
namespace fs = std::filesystem;
namespace app = vantor::app;
namespace ui = vantor::ui;

// Long enough that only a hang reaches it.
constexpr auto DEADLINE = 60s;

struct Signal {
  int number;
  const char* name;
};
constexpr Signal QUIT_SIGNALS[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// Clicks the centre of `button` (window coordinates) of the main window.
bool click_on(const std::string& display, const XWindow& main, ui::Rectangle button) {
  return vantor::testing::click(display, main.x + static_cast<int>(button.center().x),
                                main.y + static_cast<int>(button.center().y));
}

// Whether an exported file under a final name is whole: a PNG decodes, a Cast file walks to its
// end without a problem; other files are not checked.
bool whole(const fs::path& file) {
  if (file.extension() == ".png")
    return vantor::testing::run_command({"identify", "-format", "%m", file.string()}).output == "PNG";
  if (file.extension() == ".cast") return vantor::testing::walk_cast_file(file).problems.empty();
  return true;
}

// A hidden name (a leading dot anywhere in the path) is a file still being written, never final.
bool under_final_name(const std::string& relative) {
  for (const auto& part : fs::path(relative))
    if (part.native().starts_with(".")) return false;
  return true;
}

// The files and folders below `folder` under a hidden name: temporaries (`.name.tmp` files,
// `.staging-*` folders).
std::vector<std::string> temporaries_below(const fs::path& folder) {
  std::vector<std::string> out;
  const auto entries = vantor::testing::entries_below(folder);
  if (!entries) {
    ADD_FAILURE() << "listing " << folder << ": " << entries.error().message();
    return out;
  }
  for (const vantor::testing::EntryBelow& e : *entries)
    if (fs::path(e.path).filename().native().starts_with(".")) out.push_back(e.path);
  return out;
}

// The signals of process `pid` whose handling /proc reports in `field` ("SigIgn": ignored,
// "SigCgt": caught by a handler), as a mask with bit n - 1 for signal n.
std::uint64_t signal_mask(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  return 0;
}

bool in_mask(std::uint64_t mask, int signal) { return (mask >> (signal - 1)) & 1; }

// The program on an Xvfb server of its own, with a fake `zenity` first on PATH that holds its
// dialog open; `main` is its main window once shown (nothing when Xvfb or the window failed).
struct HeldDialogRun {
  HeldDialogRun(const fs::path& out, const std::vector<int>& ignored_signals = {}) : zenity(out, "zenity", env) {
    zenity.hold();
    fs::create_directories(out / "home");
    if (server.display().empty()) return;
    talvex = vantor::testing::start_program(server.display(), out / "home", ignored_signals);
    x.emplace(server.display());
    main = vantor::testing::wait_for_main_window(*x, DEADLINE);
  }
  // Clicks "Load File"; the process id of the file dialog it opens (nothing when none opened).
  std::optional<pid_t> open_file_dialog() {
    Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
    if (!click_on(server.display(), *main, idle.footer_button(0))) return std::nullopt;
    return zenity.held_process(DEADLINE);
  }

  vantor::testing::Xvfb server{1280, 1024};
  vantor::testing::EnvGuard env;
  FakeProgram zenity;
  std::unique_ptr<ChildProcess> talvex;
  std::optional<XClient> x;
  std::optional<XWindow> main;
};

TEST(TalvexEnding, QuitSignalsEndTheProgramWithStatusZero) {
  for (const Signal& signal : QUIT_SIGNALS) {
    SCOPED_TRACE(signal.name);
    vantor::testing::Xvfb server(1280, 1024);
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    const fs::path home = vantor::testing::test_output_dir() / signal.name / "home";
    fs::create_directories(home);
    auto talvex = vantor::testing::start_program(server.display(), home);
    XClient x(server.display());
    ASSERT_TRUE(vantor::testing::wait_for_main_window(x, DEADLINE)) << "no main window";
    ASSERT_EQ(::kill(talvex->pid(), signal.number), 0);
    EXPECT_EQ(talvex->wait(DEADLINE), std::optional<int>(0));
  }
}

// A quit signal while an export writes (once, or again and again until the program has gone, as
// a user may press Ctrl+C): the program ends with status 0, every file it left under a final
// name is whole, and no temporary is left.
TEST(TalvexEnding, ASignalDuringAnExportLeavesOnlyWholeFiles) {
  struct Ending {
    const char* name;
    int signal;
    bool repeated;
  };
  for (const Ending ending : {Ending{"SIGTERM", SIGTERM, false}, Ending{"SIGHUP", SIGHUP, false},
                              Ending{"SIGINT-repeated", SIGINT, true}}) {
    SCOPED_TRACE(ending.name);
    vantor::testing::Xvfb server(1280, 1024);
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    const std::string& display = server.display();
    const fs::path out = vantor::testing::test_output_dir() / ending.name;
    const fs::path home = out / "home";
    const fs::path exports = out / "exported";
    app::Settings settings;
    settings.output_directory = exports.string();
    vantor::testing::write_settings(home, settings);
    duskreaver::testing::WrittenGame game =
        duskreaver::testing::write_fake_game(out / "game", duskreaver::testing::mixed_export_game(1500));
    ASSERT_FALSE(game.indices.empty());
    vantor::testing::EnvGuard env;
    FakeProgram zenity(out, "zenity", env);
    zenity.answer(game.indices.front().string() + "\n");
    auto talvex = vantor::testing::start_program(display, home);
    XClient x(display);
    auto main = vantor::testing::wait_for_main_window(x, DEADLINE);
    ASSERT_TRUE(main) << "no main window";

    // "Load File"; once the table's first row shows, "Export All"; once files appear, the signal.
    Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
    ASSERT_TRUE(click_on(display, *main, idle.footer_button(0)));
    ui::Rectangle first_row{idle.body().x, idle.body().y, idle.body().width, 28};
    ASSERT_TRUE(eventually(
        [&] { return vantor::testing::differing_pixels(x, *main, idle.frame(), first_row) > 50; }, DEADLINE))
        << "the load never showed";
    // "Export All" is enabled by the same update that shows the rows.
    ASSERT_TRUE(click_on(display, *main, idle.footer_button(2)));
    ASSERT_TRUE(eventually([&] { return !files_below(exports).empty(); }, DEADLINE)) << "the export never started";
    ASSERT_EQ(::kill(talvex->pid(), ending.signal), 0);
    if (ending.repeated)
      eventually(
          [&] {
            if (talvex->wait(0ms)) return true;
            ::kill(talvex->pid(), ending.signal);  // the child is not reaped yet: still this program
            return false;
          },
          DEADLINE);
    EXPECT_EQ(talvex->wait(DEADLINE), std::optional<int>(0));

    std::size_t final_files = 0;
    for (const auto& f : files_below(exports)) {
      if (!under_final_name(f)) continue;
      ++final_files;
      EXPECT_TRUE(whole(exports / f)) << f;
    }
    EXPECT_GT(final_files, 0u);
    EXPECT_EQ(temporaries_below(exports), std::vector<std::string>{});
    RecordProperty(std::string("final_files_") + ending.name, std::to_string(final_files));
  }
}

// Started with SIGHUP ignored (under `nohup`, or in the background by a script), the program
// keeps it ignored: a SIGHUP leaves it running, and it still answers a click (the file dialog
// opens); its other quit signals are still requests, and closing it ends it with status 0.
TEST(TalvexEnding, AHangUpIgnoredAtStartLeavesTheProgramRunning) {
  HeldDialogRun run(vantor::testing::test_output_dir(), {SIGHUP});
  ASSERT_FALSE(run.server.display().empty()) << "no Xvfb";
  ASSERT_TRUE(run.main) << "no main window";
  ChildProcess* talvex = run.talvex.get();

  // The quit signals are watched before the first window opens.
  EXPECT_TRUE(in_mask(signal_mask(talvex->pid(), "SigIgn"), SIGHUP));
  EXPECT_FALSE(in_mask(signal_mask(talvex->pid(), "SigCgt"), SIGHUP));
  EXPECT_TRUE(in_mask(signal_mask(talvex->pid(), "SigCgt"), SIGTERM));
  ASSERT_EQ(::kill(talvex->pid(), SIGHUP), 0);

  ASSERT_TRUE(run.open_file_dialog()) << "the program no longer answers";
  ASSERT_TRUE(talvex->running());

  vantor::testing::send_close_request(run.server.display(), run.main->id);
  EXPECT_EQ(talvex->wait(DEADLINE), std::optional<int>(0));
}

// "Load File" opens the file dialog, which the user leaves open; the program ends (its main
// window closed, or SIGTERM) with status 0 and the dialog's process is gone with it.
TEST(TalvexEnding, AnOpenFileDialogEndsWithTheProgram) {
  struct Way {
    const char* name;
    bool by_signal;
  };
  for (const Way way : {Way{"main-window-closed", false}, Way{"SIGTERM", true}}) {
    SCOPED_TRACE(way.name);
    HeldDialogRun run(vantor::testing::test_output_dir() / way.name);
    ASSERT_FALSE(run.server.display().empty()) << "no Xvfb";
    ASSERT_TRUE(run.main) << "no main window";

    std::optional<pid_t> dialog = run.open_file_dialog();
    ASSERT_TRUE(dialog) << "the file dialog never opened";

    if (way.by_signal)
      ASSERT_EQ(::kill(run.talvex->pid(), SIGTERM), 0);
    else
      vantor::testing::send_close_request(run.server.display(), run.main->id);
    EXPECT_EQ(run.talvex->wait(DEADLINE), std::optional<int>(0));
    // The program reaps the dialogs it ends before it exits: once it has gone, so has the dialog.
    EXPECT_FALSE(FakeProgram::held_process_runs(*dialog));
  }
}

}  // namespace
