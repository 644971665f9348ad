// Settings files that are not plain small files: a FIFO or a device is not waited for, a file past
// the size limit is not read, and a symbolic link keeps its link when the settings are saved.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vantor/app/settings.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::read_text;

// Settings that differ from the defaults, so that a file read back is told from the defaults.
Settings changed() {
  Settings s;
  s.far_clip = 123456;
  return s;
}

TEST(SettingsFileKinds, AFifoOrADeviceIsNotReadAndNotWaitedFor) {
  const fs::path dir = testing::test_output_dir();
  const fs::path fifo = dir / "talvex.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const fs::path& path : {fifo, fs::path("/dev/null")}) {
    auto read = std::async(std::launch::async, [&] { return read_settings_file(path); });
    if (read.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << path << ": the read waits for a writer";
      // Let the waiting read go: a writer that comes and goes leaves it at the end of the file.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(read.get(), std::nullopt) << path;
  }
}

TEST(SettingsFileKinds, AFileLargerThanTheLimitIsNotRead) {
  const fs::path dir = testing::test_output_dir();
  // Valid settings followed by spaces (JSON white space) up to a total size.
  const std::string json = settings_to_json(changed());
  const auto padded = [&](std::uint64_t size) { return json + std::string(size - json.size(), ' '); };
  ASSERT_TRUE(write_file_replacing(dir / "at_limit.dat", padded(SETTINGS_FILE_LIMIT)));
  EXPECT_EQ(read_settings_file(dir / "at_limit.dat"), std::optional<Settings>(changed()));
  ASSERT_TRUE(write_file_replacing(dir / "past_limit.dat", padded(SETTINGS_FILE_LIMIT + 1)));
  EXPECT_EQ(read_settings_file(dir / "past_limit.dat"), std::nullopt);
}

TEST(SettingsFileKinds, SavingThroughASymbolicLinkReplacesTheFileItNames) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link path -> what it holds
    std::string file;                                         // the file finally named
    bool exists;                                              // the file is there before the save
  };
  const Case cases[] = {
      {"relative", {{"config/talvex.dat", "../dotfiles/talvex.dat"}}, "dotfiles/talvex.dat", true},
      {"chain",
       {{"config/talvex.dat", "../links/first"}, {"links/first", "second"}, {"links/second", "../dotfiles/t.dat"}},
       "dotfiles/t.dat",
       true},
      {"dangling", {{"config/talvex.dat", "../dotfiles/new.dat"}}, "dotfiles/new.dat", false},
  };
  for (const Case& c : cases) {
    const fs::path dir = testing::test_output_dir() / c.name;
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "links");
    fs::create_directories(dir / "dotfiles");
    if (c.exists) {
      ASSERT_TRUE(write_file_replacing(dir / c.file, std::string_view("old")));
    }
    for (const auto& [link, target] : c.links) fs::create_symlink(target, dir / link);

    ASSERT_TRUE(save_settings_file(dir / "config/talvex.dat", changed())) << c.name;
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir / link)) << c.name << ": " << link;
      EXPECT_EQ(fs::read_symlink(dir / link), fs::path(target)) << c.name;
    }
    EXPECT_EQ(read_text(dir / c.file), settings_to_json(changed())) << c.name;
    EXPECT_EQ(read_settings_file(dir / "config/talvex.dat"), std::optional<Settings>(changed())) << c.name;
    // No temporary is left beside the link or the file.
    std::vector<fs::path> files{fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()};
    EXPECT_EQ(files, std::vector<fs::path>{dir / c.file}) << c.name;
  }
  // A loop of links names no file: the save fails and the links stay.
  const fs::path dir = testing::test_output_dir() / "loop";
  fs::create_directories(dir);
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  EXPECT_FALSE(save_settings_file(dir / "a", changed()));
  EXPECT_TRUE(fs::is_symlink(dir / "a"));
  EXPECT_TRUE(fs::is_symlink(dir / "b"));
}

}  // namespace
}  // namespace vantor::app
