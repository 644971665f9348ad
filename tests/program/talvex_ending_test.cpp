// Ending the program from outside, and what ends with it, on an Xvfb server each test starts
// (with a temporary HOME and a fake `zenity` first on PATH):
//
// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C in a terminal) end the program as closing its
// main window does, with status 0, also in the middle of an export, which then leaves only whole
// files under final names; a file dialog still open when the program ends, by its main window or
// by SIGTERM, ends with it.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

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
constexpr Signal QUIT_SIGNALS[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};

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

TEST(TalvexEnding, TermAndIntEndTheProgramWithStatusZero) {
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

// SIGTERM while an export writes: the program ends with status 0 and every file it left under a
// final name is whole.
TEST(TalvexEnding, TermDuringAnExportLeavesOnlyWholeFiles) {
  vantor::testing::Xvfb server(1280, 1024);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  const std::string& display = server.display();
  const fs::path out = vantor::testing::test_output_dir();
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

  // "Load File"; once the table's first row shows, "Export All"; once files appear, SIGTERM.
  Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
  ASSERT_TRUE(click_on(display, *main, idle.footer_button(0)));
  ui::Rectangle first_row{idle.body().x, idle.body().y, idle.body().width, 28};
  ASSERT_TRUE(eventually(
      [&] { return vantor::testing::differing_pixels(x, *main, idle.frame(), first_row) > 50; }, DEADLINE))
      << "the load never showed";
  // "Export All" is enabled by the same update that shows the rows.
  ASSERT_TRUE(click_on(display, *main, idle.footer_button(2)));
  ASSERT_TRUE(eventually([&] { return !files_below(exports).empty(); }, DEADLINE)) << "the export never started";
  ASSERT_EQ(::kill(talvex->pid(), SIGTERM), 0);
  EXPECT_EQ(talvex->wait(DEADLINE), std::optional<int>(0));

  std::size_t final_files = 0;
  for (const auto& f : files_below(exports)) {
    if (!under_final_name(f)) continue;
    ++final_files;
    EXPECT_TRUE(whole(exports / f)) << f;
  }
  EXPECT_GT(final_files, 0u);
  RecordProperty("final_files", std::to_string(final_files));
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
    vantor::testing::Xvfb server(1280, 1024);
    ASSERT_FALSE(server.display().empty()) << "no Xvfb";
    const std::string& display = server.display();
    const fs::path out = vantor::testing::test_output_dir() / way.name;
    const fs::path home = out / "home";
    fs::create_directories(home);
    vantor::testing::EnvGuard env;
    FakeProgram zenity(out, "zenity", env);
    zenity.hold();
    auto talvex = vantor::testing::start_program(display, home);
    XClient x(display);
    auto main = vantor::testing::wait_for_main_window(x, DEADLINE);
    ASSERT_TRUE(main) << "no main window";

    Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
    ASSERT_TRUE(click_on(display, *main, idle.footer_button(0)));
    std::optional<pid_t> dialog = zenity.held_process(DEADLINE);
    ASSERT_TRUE(dialog) << "the file dialog never opened";
    ASSERT_TRUE(FakeProgram::held_process_runs(*dialog));

    if (way.by_signal)
      ASSERT_EQ(::kill(talvex->pid(), SIGTERM), 0);
    else
      vantor::testing::send_close_request(display, main->id);
    EXPECT_EQ(talvex->wait(DEADLINE), std::optional<int>(0));
    // The program reaps the dialogs it ends before it exits: once it has gone, so has the dialog.
    EXPECT_FALSE(FakeProgram::held_process_runs(*dialog));
  }
}

}  // namespace
