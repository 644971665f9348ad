// The replacing mode of the buffered writer: a target is either left as it was or replaced whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vantor/core/buffered_writer.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/test_output.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

using testing::read_text;

// The names in `dir`, sorted: no temporary may be left beside a target.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void put(const fs::path& path, const std::string& text) {
  auto w = BufferedFileWriter::create(path);
  ASSERT_TRUE(w);
  w->write(text);
  ASSERT_TRUE(w->finish());
}

TEST(ReplacingWriter, ReplacesTheTargetWholeAndLeavesNoTemporary) {
  // With the sync before the rename (the settings file) and without it (exports) alike.
  for (const ReplaceSync sync : {ReplaceSync::Sync, ReplaceSync::None}) {
    const auto dir = testing::test_output_dir() / (sync == ReplaceSync::Sync ? "sync" : "none");
    fs::create_directories(dir);
    const auto target = dir / "settings.dat";
    put(target, std::string(20000, 'o'));  // longer than the new contents: nothing may remain of it

    auto w = BufferedFileWriter::create_replacing(target, sync);
    ASSERT_TRUE(w) << w.error().message();
    w->write("new contents");
    EXPECT_EQ(read_text(target), std::string(20000, 'o')) << "the target changes only at finish";
    ASSERT_TRUE(w->finish());
    EXPECT_EQ(read_text(target), "new contents");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"settings.dat"});
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_read, fs::perms::owner_read);

    ASSERT_TRUE(write_file_replacing(target, std::string_view("again"), sync));
    EXPECT_EQ(read_text(target), "again");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"settings.dat"});
  }
}

TEST(ReplacingWriter, CreatesAMissingTargetFromAWholeBuffer) {
  const auto dir = testing::test_output_dir();
  std::string big;
  for (int i = 0; i < 30000; ++i) big += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(write_file_replacing(dir / "new.bin", big));
  EXPECT_EQ(read_text(dir / "new.bin"), big);
  ASSERT_TRUE(write_file_replacing(dir / "empty.bin", std::string_view{}));
  EXPECT_EQ(fs::file_size(dir / "empty.bin"), 0u);
  EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"empty.bin", "new.bin"}));
}

// Given permission bits hold from the temporary's creation on (a private file is never readable
// by others, not even while it is written) and reach the target exactly, also bits the umask takes.
TEST(ReplacingWriter, GivenPermissionsHoldFromTheTemporaryOn) {
  const testing::UmaskGuard umask(022);
  struct Case {
    const char* name;
    std::optional<fs::perms> given;
    const char* expected;
  } const cases[] = {
      {"private", fs::perms{0600}, "0600"},
      {"bits the umask takes", fs::perms{0664}, "0664"},
      {"none given", std::nullopt, "0644"},
  };
  for (const Case& c : cases) {
    const auto dir = testing::test_output_dir() / c.name;
    fs::create_directories(dir);
    const auto target = dir / "settings.dat";
    put(target, "old");
    auto w = BufferedFileWriter::create_replacing(target, ReplaceSync::Sync, c.given);
    ASSERT_TRUE(w) << c.name << ": " << w.error().message();
    const auto names = folder_names(dir);
    ASSERT_EQ(names.size(), 2u) << c.name;
    const fs::path temporary = dir / (names[0] == "settings.dat" ? names[1] : names[0]);
    EXPECT_EQ(testing::permission_text(temporary), c.expected) << c.name << ": the temporary";
    w->write("new");
    ASSERT_TRUE(w->finish()) << c.name;
    EXPECT_EQ(read_text(target), "new") << c.name;
    EXPECT_EQ(testing::permission_text(target), c.expected) << c.name;
  }
}

// A process other than root may not give a file away: the new file stays its own, with the group
// asked for where that is one of the process's groups, else with the process's group; the write
// succeeds either way. Root runs the writer as a user in a child process that gave up root.
TEST(ReplacingWriter, AnOwnerTheProcessMayNotGiveIsNoError) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root, which alone can run the writer as another user";
  const testing::UmaskGuard umask(022);
  constexpr ::uid_t user = 4242;
  constexpr ::gid_t users_group = 4343;  // the user's group besides their own (4242)
  struct Case {
    const char* file;
    FileOwner asked;
    const char* owner;  // the new file's owner and group
  } const cases[] = {
      {"group_of_the_user.dat", {4444, users_group}, "4242:4343"},
      {"group_not_the_users.dat", {4444, 4545}, "4242:4242"},
  };
  // Under /tmp, which every user may enter; the folder is the user's.
  char pattern[] = "/tmp/talvex-owner-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const ::gid_t groups[] = {users_group};
    if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(100);
    // No other thread runs in the test process here: the child may allocate (the writer does).
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      if (!write_file_replacing(dir / c.file, std::string_view("new"), ReplaceSync::None, fs::perms{0640}, c.asked)) {
        ::_exit(static_cast<int>(i) + 1);
      }
    }
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "exit status " << WEXITSTATUS(status) << " (100: the child could not become the user, n: case n failed)";
  for (const Case& c : cases) {
    EXPECT_EQ(read_text(dir / c.file), "new") << c.file;
    EXPECT_EQ(testing::owner_text(dir / c.file), c.owner) << c.file;
    EXPECT_EQ(testing::permission_text(dir / c.file), "0640") << c.file;
  }
  fs::remove_all(dir);
}

// A write that fails half way (here the file-size limit of the process, which fails the write
// that crosses it with EFBIG, as a full disk fails it with ENOSPC) leaves the old file whole.
TEST(ReplacingWriter, AWriteFailingHalfWayLeavesThePreviousFileIntact) {
  const auto dir = testing::test_output_dir();
  const auto target = dir / "settings.dat";
  const std::string old_text = "{\"version\":1}";
  put(target, old_text);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 10000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  auto w = BufferedFileWriter::create_replacing(target);
  bool created = w.has_value();
  Result<void> finished;
  if (created) {
    w->write(std::string(50000, 'x'));
    finished = w->finish();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_TRUE(created);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, ErrorKind::Io);
  EXPECT_EQ(finished.error().os_error, EFBIG);
  EXPECT_EQ(finished.error().context, target.string());
  EXPECT_EQ(read_text(target), old_text);
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"settings.dat"});
}

TEST(ReplacingWriter, AWriterDroppedOrReplacedBeforeFinishLeavesThePreviousFile) {
  const auto dir = testing::test_output_dir();
  const auto target = dir / "a.txt";
  put(target, "old");
  {
    auto w = BufferedFileWriter::create_replacing(target);
    ASSERT_TRUE(w);
    w->write(std::string(100000, 'x'));  // partly on disk already
    EXPECT_EQ(folder_names(dir).size(), 2u) << "the temporary lies beside the target";
  }
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"a.txt"});

  // Assigning over an unfinished replacing writer drops its temporary too.
  auto first = BufferedFileWriter::create_replacing(target);
  auto second = BufferedFileWriter::create_replacing(target);
  ASSERT_TRUE(first && second);
  first->write("first");
  second->write("second");
  *first = std::move(*second);
  ASSERT_TRUE(first->finish());
  EXPECT_EQ(read_text(target), "second");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"a.txt"});
}

TEST(ReplacingWriter, FailuresNameTheTargetAndLeaveNothingBehind) {
  const auto dir = testing::test_output_dir();
  // The folder is missing.
  auto missing = BufferedFileWriter::create_replacing(dir / "no" / "such" / "x.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_error, ENOENT);
  EXPECT_EQ(missing.error().context, (dir / "no" / "such" / "x.bin").string());
  // No file name.
  auto unnamed = BufferedFileWriter::create_replacing(dir / "");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().kind, ErrorKind::InvalidArgument);
  // The target is a folder: the rename fails, the folder and its contents stay.
  fs::create_directories(dir / "folder");
  put(dir / "folder" / "inside", "kept");
  auto r = write_file_replacing(dir / "folder", std::string_view("text"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().context, (dir / "folder").string());
  EXPECT_EQ(read_text(dir / "folder" / "inside"), "kept");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"folder"});
}

TEST(ReplacingWriter, LongNamesStillGetATemporary) {
  const auto dir = testing::test_output_dir();
  const std::string name(255, 'n');  // the longest name a Linux file system takes
  ASSERT_TRUE(write_file_replacing(dir / name, std::string_view("x")));
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{name});
}

TEST(ReplacingWriter, ConcurrentReplacementsEachLandWhole) {
  const auto dir = testing::test_output_dir();
  const auto target = dir / "shared.bin";
  std::vector<std::string> contents;
  for (int t = 0; t < 8; ++t) contents.push_back(std::string(5000 + t * 1000, static_cast<char>('A' + t)));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (!write_file_replacing(target, contents[static_cast<std::size_t>(t)])) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string final_text = read_text(target);
  EXPECT_NE(std::find(contents.begin(), contents.end(), final_text), contents.end());
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"shared.bin"});
}

}  // namespace
}  // namespace vantor
