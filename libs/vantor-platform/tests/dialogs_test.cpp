#include "vantor/platform/dialogs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "linux/process.h"
#include "support.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"

namespace vantor::platform {
namespace {

using testing::EnvGuard;
using vantor::testing::FakeProgram;

// A name that a shell would split, expand and run, and a getopt parser would take for options.
const std::string HOSTILE = "-x $(touch pwned) `touch pwned2` 'q\" ; y";

class Dialogs : public ::testing::Test {
 protected:
  std::filesystem::path dir = vantor::testing::test_output_dir();
  EnvGuard env;
  FakeProgram zenity{dir, "zenity", env};

  void TearDown() override {
    // Nothing the fake received was run as a command.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  }
};

TEST_F(Dialogs, MessageBoxShowsItsTextLiterallyAsOneArgument) {
  std::string text = "<b>Failed</b> to load & <i>" + HOSTILE + "</i>\nsecond line";
  show_message_box({"Talvex", text, {}});
  EXPECT_EQ(zenity.arguments(),
            (std::vector<std::string>{"--warning", "--title=Talvex", "--no-markup", "--text=" + text}));
}

TEST_F(Dialogs, AnX11OwnerIsAttachedAndModal) {
  show_message_box({"T", "m", {ui::NativeHandle::Kind::X11, 0x2a00005, nullptr}});
  EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--warning", "--title=T", "--attach=44040197", "--modal",
                                                          "--no-markup", "--text=m"}));
  // Handles of other kinds give no owner.
  show_message_box({"T", "m", {ui::NativeHandle::Kind::Headless, 7, nullptr}});
  EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--warning", "--title=T", "--no-markup", "--text=m"}));
}

struct AnswerCase {
  const char* name;
  std::string printed;
  int status;
  std::optional<std::string> chosen;
};

class PickerAnswers : public Dialogs, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PickerAnswers, ChoiceOnlyWithStatusZero) {
  const AnswerCase& c = GetParam();
  zenity.answer(c.printed, c.status);
  auto folder = pick_folder({"T | Select an export directory", {}, {}});
  auto file = pick_file({"T | Select game files to load", {{"Index", {"csv"}}}, {}});
  for (const auto& got : {folder, file}) {
    if (c.chosen) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->native(), *c.chosen);
    } else {
      EXPECT_FALSE(got.has_value()) << got->native();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickerAnswers,
    ::testing::Values(AnswerCase{"Chosen", "/games/d4/@index.csv\n", 0, "/games/d4/@index.csv"},
                      AnswerCase{"ChosenWithoutLineBreak", "/games/x", 0, "/games/x"},
                      AnswerCase{"HostileName", "/tmp/" + HOSTILE + "/a b\n", 0, "/tmp/" + HOSTILE + "/a b"},
                      AnswerCase{"Utf8Name", "/d\xC3\xA9j\xC3\xA0/\xE6\x96\x87\n", 0, "/d\xC3\xA9j\xC3\xA0/\xE6\x96\x87"},
                      AnswerCase{"OnlyOneLineBreakTaken", "/a\n\n", 0, "/a\n"},
                      AnswerCase{"Cancelled", "", 1, std::nullopt},
                      AnswerCase{"EmptyAnswer", "\n", 0, std::nullopt},
                      AnswerCase{"ErrorStatusWithOutput", "/games/x\n", 5, std::nullopt},
                      AnswerCase{"OtherStatus", "/games/x\n", 130, std::nullopt}),
    testing::CaseName());

TEST_F(Dialogs, FolderPickerStartsInsideAnExistingFolder) {
  auto start = dir / HOSTILE;
  std::filesystem::create_directories(start);
  zenity.answer("", 1);
  pick_folder({"Pick", start, {}});
  EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--file-selection", "--title=Pick", "--directory",
                                                          "--filename=" + start.native() + "/"}));

  // A relative start folder is made absolute (the picker ignores relative ones).
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  pick_folder({"Pick", HOSTILE, {}});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(zenity.arguments().back(), "--filename=" + start.native() + "/");

  // A folder that does not exist, a file and no folder at all: the picker chooses.
  std::ofstream(dir / "file") << "x";
  for (const auto& missing : {dir / "missing", dir / "file", std::filesystem::path()}) {
    pick_folder({"Pick", missing, {}});
    EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--file-selection", "--title=Pick", "--directory"}))
        << missing;
  }
}

TEST_F(Dialogs, FilePickerOffersEachFilterWithItsPatterns) {
  pick_file({"Talvex | Select game files to load", {{"Duskreaver 4 Index", {"csv"}}, {"Two", {"a", "tar.gz"}}}, {}});
  EXPECT_EQ(zenity.arguments(),
            (std::vector<std::string>{"--file-selection", "--title=Talvex | Select game files to load",
                                      "--file-filter=Duskreaver 4 Index | *.csv", "--file-filter=Two | *.a *.tar.gz"}));
  pick_file({"T", {}, {}});
  EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--file-selection", "--title=T", "--file-filter=All Files | *"}));
}

TEST_F(Dialogs, NothingWhenZenityIsMissing) {
  env.set("PATH", (dir / "empty").native());
  EXPECT_FALSE(pick_folder({"T", {}, {}}).has_value());
  EXPECT_FALSE(pick_file({"T", {}, {}}).has_value());
  show_message_box({"T", "m", {}});
  EXPECT_FALSE(zenity.ran());
}

TEST_F(Dialogs, PickersRunTogetherOnThreadsOfTheirOwn) {
  zenity.answer("/chosen\n");
  std::vector<std::optional<std::filesystem::path>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = pick_folder({"T", {}, {}}); });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, std::filesystem::path("/chosen"));
  EXPECT_EQ(detail::ChildRegistry::dialogs().size(), 0u);
}

// The registry at the end of the program: a dialog still open is ended and reaped, its waiter
// gets nothing, and no dialog starts afterwards.
TEST(ChildRegistry, EndAllEndsReapsAndRefuses) {
  detail::ChildRegistry registry;
  auto child = registry.spawn({"sleep", "30"}, {});
  ASSERT_TRUE(child.has_value()) << child.error().message();
  std::optional<int> status = 99;
  std::thread waiter([&] { status = registry.wait(child->pid); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  registry.end_all();
  waiter.join();
  EXPECT_EQ(status, std::nullopt);
  EXPECT_EQ(registry.size(), 0u);
  // Reaped: the pid no longer names our child.
  EXPECT_EQ(::waitpid(child->pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  auto later = registry.spawn({"true"}, {});
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error().kind, ErrorKind::Unavailable);
}

TEST(ChildRegistry, ChildThatIgnoresTerminationIsKilledAfterTheGrace) {
  detail::ChildRegistry registry;
  // The shell turns SIGTERM away; the registry must still end it.
  auto child = registry.spawn({"sh", "-c", "trap '' TERM; while :; do sleep 1; done"}, {});
  ASSERT_TRUE(child.has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = std::chrono::steady_clock::now();
  registry.end_all(std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(::kill(child->pid, 0), -1);
}

TEST(ChildRegistry, ExitStatusAndMissingProgram) {
  detail::ChildRegistry registry;
  auto child = registry.spawn({"sh", "-c", "exit 3"}, {});
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(registry.wait(child->pid), 3);
  auto missing = registry.spawn({"vantor-no-such-program"}, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Unavailable);
  EXPECT_EQ(missing.error().context, "vantor-no-such-program");
  EXPECT_EQ(registry.size(), 0u);
}

// Through the public calls, in a process of its own (the end is final for the process): a
// picker that is still open when the program ends answers nothing, its zenity is gone, and a
// picker asked for afterwards does not start.
TEST(DialogsAtExit, OpenPickerIsEndedAndLaterOnesDoNotStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto dir = vantor::testing::test_output_dir();
  EXPECT_EXIT(
      {
        EnvGuard env;
        FakeProgram zenity(dir, "zenity", env);
        // The fake waits instead of answering; exec keeps the pid the registry knows.
        std::ofstream script(dir / "bin" / "zenity");
        script << "#!/bin/sh\necho $$ > '" << (dir / "zenity.pid").native() << "'\nexec sleep 30\n";
        script.close();
        std::optional<std::filesystem::path> got = "/unset";
        std::thread picker([&] { got = pick_folder({"T", {}, {}}); });
        while (!std::filesystem::exists(dir / "zenity.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        end_dialog_processes();
        picker.join();
        bool later_started = pick_file({"T", {}, {}}).has_value();
        std::exit(!got.has_value() && !later_started && detail::ChildRegistry::dialogs().size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantor::platform
