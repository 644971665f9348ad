// Native dialogs and folder opening through fake `zenity` and `xdg-open` programs first on PATH,
// each recording its argument vector: a dialog answers Noop at once, a picker's choice arrives
// through the controller (or that it was cancelled or failed), hostile paths stay one argument
// and run nothing, and only existing folders are ever opened.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "vantor/app/dialogs.h"
#include "vantor/app/save_settings.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantor::testing::EnvGuard;
using vantor::testing::FakeProgram;

// A name a shell would split, expand and run, and an option parser would take for options.
const std::string HOSTILE = "-x $(touch pwned) `touch pwned2` 'q\" ; y";

// Waits for the next message of `receiver`, or for every sender to be gone (none); gives up
// after 20 s so a broken test cannot hang.
std::optional<Message> next_message(ui::Receiver<Message>& receiver) {
  std::stop_source stop;
  std::jthread timer([&stop](std::stop_token own) {
    for (int i = 0; i < 2000 && !own.stop_requested(); ++i) std::this_thread::sleep_for(10ms);
    stop.request_stop();
  });
  return receiver.recv(stop.get_token());
}

class NativeDialogs : public ::testing::Test {
 protected:
  fs::path dir = vantor::testing::test_output_dir();
  EnvGuard env;
  FakeProgram zenity{dir, "zenity", env};

  void TearDown() override {
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
  }

  // Runs a dialog task's callback as the toolkit would, with an X11 owner; it must answer Noop.
  static void run(ui::Task<Message> task) {
    ASSERT_EQ(task.items().size(), 1u);
    auto& action = std::get<ui::Action<Message>>(task.items()[0]);
    auto& run_with = std::get<ui::Action<Message>::RunWithHandle>(action.kind);
    const auto answer = run_with.callback(ui::NativeHandle{ui::NativeHandle::Kind::X11, 0x400001, nullptr});
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::holds_alternative<Message::Noop>(answer->payload));
  }
};

TEST_F(NativeDialogs, MessageBoxShowsItsTextAsOneArgumentAndAnswersNothing) {
  const std::string text = "Failed to load <b>" + HOSTILE + "</b>";
  const ui::WindowId owner = ui::WindowId::unique();
  auto task = dialog_task(owner, message_dialog("Talvex", text));
  EXPECT_EQ(std::get<ui::Action<Message>::RunWithHandle>(std::get<ui::Action<Message>>(task.items()[0]).kind).id, owner);
  run(std::move(task));
  EXPECT_EQ(zenity.arguments(20s), (std::vector<std::string>{"--warning", "--title=Talvex", "--attach=4194305", "--modal",
                                                              "--no-markup", "--text=" + text}));
}

struct PickCase {
  const char* name;
  std::string printed;
  int status;
  std::optional<std::string> chosen;
};

class FolderPicker : public NativeDialogs, public ::testing::WithParamInterface<PickCase> {};

TEST_P(FolderPicker, ChoiceArrivesThroughTheController) {
  const PickCase& c = GetParam();
  zenity.answer(c.printed, c.status);
  auto [controller, receiver] = controller_channel();
  const fs::path start = dir / ("start " + HOSTILE);
  fs::create_directories(start);
  Settings settings;
  settings.output_directory = start.string();
  run(dialog_task(ui::WindowId::unique(),
                  pick_folder_dialog("Talvex | Select an export directory", settings, controller)));
  controller = Controller();  // only the dialog's thread holds a sender now
  const auto message = next_message(receiver);
  EXPECT_EQ(zenity.arguments(),
            (std::vector<std::string>{"--file-selection", "--title=Talvex | Select an export directory",
                                      "--attach=4194305", "--modal", "--directory",
                                      "--filename=" + start.string() + "/"}));
  ASSERT_TRUE(message.has_value());
  if (!c.chosen) {
    EXPECT_TRUE(std::holds_alternative<Message::PickerCancelled>(message->payload));
    return;
  }
  const auto* selected = std::get_if<Message::ExportDirectorySelected>(&message->payload);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->path.native(), *c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderPicker,
    ::testing::Values(PickCase{"Chosen", "/home/u/exports\n", 0, "/home/u/exports"},
                      PickCase{"HostilePath", "/tmp/" + HOSTILE + "/a b\n", 0, "/tmp/" + HOSTILE + "/a b"},
                      PickCase{"LeadingDash", "-rf\n", 0, "-rf"},
                      PickCase{"Cancelled", "", 1, std::nullopt},
                      PickCase{"Failed", "/x\n", 5, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NativeDialogs, FolderPickerWithoutASetFolderStartsInTheDefaultOne) {
  zenity.answer("", 1);
  auto [controller, receiver] = controller_channel();
  run(dialog_task(ui::WindowId::unique(), pick_folder_dialog("T", Settings{}, controller)));
  controller = Controller();
  const auto message = next_message(receiver);
  EXPECT_TRUE(message && std::holds_alternative<Message::PickerCancelled>(message->payload));
  auto args = zenity.arguments();
  std::vector<std::string> expected{"--file-selection", "--title=T", "--attach=4194305", "--modal", "--directory"};
  // The default folder beside the executable is offered when it exists; else the system picks.
  if (fs::is_directory(default_output_directory())) expected.push_back("--filename=" + default_output_directory().string() + "/");
  EXPECT_EQ(args, expected);
}

TEST_F(NativeDialogs, ChoiceIntoAClosedControllerIsDropped) {
  zenity.answer("/chosen\n");
  run(dialog_task(ui::WindowId::unique(), pick_folder_dialog("T", Settings{}, placeholder_controller())));
  EXPECT_FALSE(zenity.arguments(20s).empty());  // the picker ran; its answer went nowhere
}

TEST_F(NativeDialogs, TwoMessageBoxesEachOnAThreadOfTheirOwn) {
  // The fake holds its dialog open until both have started.
  std::ofstream(dir / "bin" / "zenity") << "#!/bin/sh\n"
                                        << "touch '" << (dir / "started.").string() << "'\"$$\"\n"
                                        << "while [ $(ls '" << dir.string() << "' | grep -c '^started') -lt 2 ]; do sleep 0.05; done\n";
  run(dialog_task(ui::WindowId::unique(), message_dialog("T", "first")));
  run(dialog_task(ui::WindowId::unique(), message_dialog("T", "second")));
  auto count = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with("started");
    return n;
  };
  for (int i = 0; i < 2000 && count() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(count(), 2);
}

class OpenFolder : public ::testing::Test {
 protected:
  fs::path dir = vantor::testing::test_output_dir();
  EnvGuard env;
  FakeProgram opener{dir, "xdg-open", env};
};

TEST_F(OpenFolder, ExistingOrCreatedFoldersArriveResolvedAsOneArgument) {
  struct Case {
    const char* name;
    fs::path folder;
    fs::path opened;
  };
  fs::create_directories(dir / "real folder");
  fs::create_directory_symlink(dir / "real folder", dir / "link");
  const Case cases[] = {
      {"hostile name", dir / HOSTILE, fs::canonical(dir) / HOSTILE},
      {"missing with parents", dir / "new" / "deeper $(x)", fs::canonical(dir) / "new" / "deeper $(x)"},
      {"through a link", dir / "link" / ".." / "link", fs::canonical(dir) / "real folder"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "xdg-open.args");
    open_in_shell(c.folder);
    EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{c.opened.string()}) << c.name;
    EXPECT_TRUE(fs::is_directory(c.opened)) << c.name;
  }
  // A relative folder is resolved against the current folder; a leading dash never reaches it.
  const auto cwd = fs::current_path();
  fs::current_path(dir);
  fs::remove(dir / "xdg-open.args");
  open_in_shell("-rf");
  fs::current_path(cwd);
  EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{(fs::canonical(dir) / "-rf").string()});
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenFolder, FilesProgramsAndUnmakeableFoldersAreNeverOpened) {
  std::ofstream(dir / "notes.txt") << "x";
  std::ofstream(dir / "run.sh") << "#!/bin/sh\ntouch '" << (dir / "ran").string() << "'\n";
  fs::permissions(dir / "run.sh", fs::perms::owner_all);
  fs::create_directory_symlink(dir / "run.sh", dir / "link-to-program");
  for (const fs::path& target : {dir / "notes.txt", dir / "run.sh", dir / "link-to-program", fs::path("/bin/sh"),
                                 dir / "notes.txt" / "below a file", fs::path()}) {
    open_in_shell(target);
  }
  // The opener is started asynchronously: give a wrong start time to show.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(opener.ran());
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EXPECT_TRUE(fs::is_regular_file(dir / "notes.txt"));
}

TEST(LoadChangeAsksReload, FlagTable) {
  struct Case {
    std::uint32_t old_flags, new_flags;
    bool reload;
  } const cases[] = {
      {0x1F, 0x1F, false},
      {0x1F, 0x1E, true},   // models off
      {0x1F, 0x0F, true},   // bit 4 alone
      {0x1F, 0x3F, true},   // raw files on (bit 6 clear on both sides)
      {0x3F, 0x1F, true},
      {0x5F, 0x7F, false},  // bit 5 alone while bit 6 is set on both sides
      {0x1F, 0x5F, true},   // raw files only
      {0x3F, 0x5F, true},   // bit 5 to bit 6: bit 6 differs
      {0x1F, 0x9F, false},  // bit 7 never counts
      {0x1F, 0xFFFFFF1F, false},
      {0, 0x20, true},
      {0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(load_change_asks_reload(c.old_flags, c.new_flags), c.reload) << std::hex << c.old_flags << " -> " << c.new_flags;
}

}  // namespace
}  // namespace vantor::app
