/*
 * Tests the settings-file layer: where the configuration and export folders are found, how the
 * settings file name is built, and how reading and saving behave on disk. Tests that change the
 * environment use EnvironmentGuard scopes, so each variable is back to its prior state before the
 * next case, and testing::test_output_dir supplies a scratch folder. Saving is expected to create
 * missing folders, replace the file whole, keep its permission bits and owner, leave a read-only
 * file untouched, and leave no other entries behind. Reading is expected to return no value on a
 * missing, folder, byte-order-marked or empty path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "vantor/app/settings.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets, with none) an environment variable for the life of the guard.
class EnvironmentGuard {
 public:
  // Captures the current value before changing it, so the destructor can restore either that value
  // or the variable's absence; passing std::nullopt unsets the variable for the guard's life.
  EnvironmentGuard(const char* name, std::optional<std::string> value) : name_(name) {
    // The string from getenv can be overwritten by a later setenv, so it is copied into old_
    // before the change below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores in the same terms it found: a variable that was unset at construction is unset again
  // rather than set to an empty string.
  ~EnvironmentGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copying is deleted so that two guards never restore the same variable, where the second
  // restore would undo the first.
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  // Stores the caller's pointer, not a copy, so the name must outlive the guard; every use here
  // passes a string literal.
  const char* name_;
  std::optional<std::string> old_;
};

using testing::read_text;

TEST(SettingsFile, ConfigDirUnderTheRoamingFolderOrTheCurrentFolder) {
  // A given base folder gets the fixed Marrowgate/Toolhaven/config suffix, while no base gives the
  // current folder with no suffix at all.
  EXPECT_EQ(config_dir_under(fs::path("/home/u/.config")), fs::path("/home/u/.config/Marrowgate/Toolhaven/config"));
  EXPECT_EQ(config_dir_under(std::nullopt), fs::path("./"));
  // The file name is appended to ./ as is, so the result keeps the leading ./ rather than being
  // normalised.
  EXPECT_EQ(settings_file_path(config_dir_under(std::nullopt), "talvex"), fs::path("./talvex.dat"));
}

TEST(SettingsFile, ConfigDirFollowsXdgConfigHomeThenHome) {
  const auto dir = testing::test_output_dir();
  {
    // Both guards live in this block, so XDG_CONFIG_HOME and HOME revert at its closing brace
    // before the next block sets them again.
    EnvironmentGuard xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    EnvironmentGuard home("HOME", (dir / "home").string());
    // An absolute XDG_CONFIG_HOME wins over HOME.
    EXPECT_EQ(compute_config_dir(), dir / "xdg" / "Marrowgate" / "Toolhaven" / "config");

    // A save creates the folders and the file lands where the next start reads it.
    Settings s;
    s.far_clip = 123456;
    const fs::path file = settings_file_path(compute_config_dir(), "talvex");
    ASSERT_TRUE(save_settings_file(file, s));
    EXPECT_TRUE(fs::is_regular_file(dir / "xdg/Marrowgate/Toolhaven/config/talvex.dat"));
    // The saved file reads back equal to what was saved, including the changed far_clip.
    EXPECT_EQ(read_settings_file(file), std::optional<Settings>(s));
  }
  {
    EnvironmentGuard xdg("XDG_CONFIG_HOME", "relative/xdg");  // not absolute: not used
    EnvironmentGuard home("HOME", (dir / "home").string());
    // With XDG_CONFIG_HOME unusable, the folder comes from HOME with .config inserted before the
    // same suffix.
    EXPECT_EQ(compute_config_dir(), dir / "home" / ".config" / "Marrowgate" / "Toolhaven" / "config");
  }
  {
    // An empty XDG_CONFIG_HOME is treated like the relative one above: ignored in favour of HOME.
    EnvironmentGuard xdg("XDG_CONFIG_HOME", "");
    EnvironmentGuard home("HOME", (dir / "home").string());
    EXPECT_EQ(compute_config_dir(), dir / "home" / ".config" / "Marrowgate" / "Toolhaven" / "config");
  }
  {
    EnvironmentGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvironmentGuard home("HOME", std::nullopt);
    // With neither variable set, the result matches config_dir_under(std::nullopt).
    EXPECT_EQ(compute_config_dir(), fs::path("./"));
  }
}

TEST(SettingsFile, ProcessWideFoldersAreComputedOnceAndKept) {
  // config_dir keeps the value it computed first, so it is read here before the environment is
  // changed.
  const fs::path first = config_dir();
  {
    EnvironmentGuard xdg("XDG_CONFIG_HOME", "/somewhere/else");
    EXPECT_EQ(config_dir(), first);
    // Equal addresses show the function returns a reference to one stored path rather than a new
    // path per call.
    EXPECT_EQ(&config_dir(), &config_dir());
  }
  // The test program lies in the build tree: the export folder is beside it.
  const fs::path out = default_output_directory();
  EXPECT_EQ(out.filename(), "exported_files");
  EXPECT_TRUE(fs::exists(out.parent_path() / "vantor-app-tests")) << out;
}

TEST(SettingsFile, OutputDirectoryBesideTheExecutable) {
  EXPECT_EQ(output_directory_beside(fs::path("/opt/talvex/talvex")), fs::path("/opt/talvex/exported_files"));
  // A bare program name has an empty parent path, which is replaced by ./ instead of giving a bare
  // exported_files.
  EXPECT_EQ(output_directory_beside(fs::path("talvex")), fs::path("./exported_files"));  // no parent
  EXPECT_EQ(output_directory_beside(std::nullopt), fs::path("./exported_files"));
}

TEST(SettingsFile, FileNameIsTheLowerCasedProgramName) {
  EXPECT_EQ(settings_file_path("/c", "talvex"), fs::path("/c/talvex.dat"));
  // Upper-case letters are lowered, so differently cased program names share one settings file.
  EXPECT_EQ(settings_file_path("/c", "TalVex"), fs::path("/c/talvex.dat"));
  // Lower-casing covers non-ASCII UTF-8 input, not only ASCII letters.
  EXPECT_EQ(settings_file_path("/c", "\xC3\x84\xC3\x96\xC3\x9C"), fs::path("/c/\xC3\xA4\xC3\xB6\xC3\xBC.dat"));
  // Full lower-casing: U+0130 becomes i and a combining dot above.
  EXPECT_EQ(settings_file_path("/c", "\xC4\xB0x"), fs::path("/c/i\xCC\x87x.dat"));
}

TEST(SettingsFile, ReadingFailsQuietlyForMissingUnreadableOrInvalidFiles) {
  const auto dir = testing::test_output_dir();
  EXPECT_FALSE(read_settings_file(dir / "missing.dat"));
  // A folder in place of a file also yields no value instead of an error.
  EXPECT_FALSE(read_settings_file(dir));  // a folder
  ASSERT_TRUE(save_settings_file(dir / "ok.dat", Settings{}));
  EXPECT_EQ(read_settings_file(dir / "ok.dat"), std::optional<Settings>(Settings{}));
  const std::string text = read_text(dir / "ok.dat");
  // The same valid text with a UTF-8 byte-order mark in front is rejected, so the reader does not
  // skip one.
  ASSERT_TRUE(write_file_replacing(dir / "bom.dat", "\xEF\xBB\xBF" + text));
  EXPECT_FALSE(read_settings_file(dir / "bom.dat"));
  ASSERT_TRUE(write_file_replacing(dir / "empty.dat", std::string_view{}));
  EXPECT_FALSE(read_settings_file(dir / "empty.dat"));
}

TEST(SettingsFile, SavingReplacesTheFileWholeAndLeavesNothingElse) {
  const auto dir = testing::test_output_dir();
  const fs::path file = dir / "cfg" / "talvex.dat";
  Settings big;
  // A large first save (200 entries of 100 characters) followed by a small one shows the second
  // save truncates; writing over the old file in place would leave the old tail after the new
  // text.
  big.last_files = std::vector<std::string>(200, std::string(100, 'p'));
  ASSERT_TRUE(save_settings_file(file, big));
  ASSERT_TRUE(save_settings_file(file, Settings{}));
  EXPECT_EQ(read_text(file), settings_to_json(Settings{}));
  // Only the settings file may remain: no temporary or backup from the replace is left in the
  // folder.
  std::vector<fs::path> entries{fs::directory_iterator(dir / "cfg"), fs::directory_iterator()};
  EXPECT_EQ(entries, std::vector<fs::path>{file});
}

// The file holds the paths of the user's last files: a save keeps its permission bits and, when
// root saves a user's file (as `sudo -E` does), its owner and group, so that the user can still
// read it; a file its owner may not write is left alone, also when root (who may write any file)
// saves.
TEST(SettingsFile, SavingKeepsTheFilesModeAndOwnerAndLeavesAReadOnlyFileAlone) {
  // With umask 022, a file the save creates is expected at 0644, as the new case states.
  const testing::UmaskGuard umask(022);
  struct Case {
    const char* name;
    // The 0664 case keeps group write even though umask 022 would clear it, so a save must copy
    // the old bits rather than apply the umask.
    std::optional<fs::perms> before;  // none: no file before the save
    bool through_link;                // saved through a symbolic link to the file
    // When false, the save must fail with EACCES naming the target file and leave the old text and
    // bits unchanged.
    bool written;
    const char* after;                // the file's permission bits after the save
    std::optional<FileOwner> owner;   // given to the file before the save (which needs root) and
                                      // expected after it; none: the file is the process's
  } const cases[] = {
      {"private", fs::perms{0600}, false, true, "0600"},
      {"private through a link", fs::perms{0600}, true, true, "0600"},
      {"bits the umask takes", fs::perms{0664}, false, true, "0664"},
      {"read-only", fs::perms{0444}, false, false, "0444"},
      {"read-only for its owner alone", fs::perms{0400}, false, false, "0400"},
      {"read-only through a link", fs::perms{0444}, true, false, "0444"},
      {"new", std::nullopt, false, true, "0644"},
      {"another user's private file", fs::perms{0600}, false, true, "0600", FileOwner{4242, 4343}},
      {"another user's private file through a link", fs::perms{0600}, true, true, "0600", FileOwner{4242, 4343}},
  };
  // Giving a file another owner needs chown to a different uid, which only root can do; owner
  // cases are otherwise listed in skipped.
  const bool root = ::geteuid() == 0;
  std::string skipped;
  Settings changed;
  changed.last_files = std::vector<std::string>{"/home/someone/private.archive"};
  // The old text is the default record, while changed holds one last file, so a successful write
  // is visible in the file's text.
  const std::string old_text = settings_to_json(Settings{});
  for (const Case& c : cases) {
    if (c.owner && !root) {
      skipped += std::string(skipped.empty() ? "" : ", ") + c.name;
      continue;
    }
    // Each case gets its own folder named after it, so the listing at the end checks that case
    // alone.
    const fs::path dir = testing::test_output_dir() / c.name;
    fs::create_directories(dir);
    const fs::path file = dir / "talvex.dat";
    // Expected listing after the save: the target file, plus the link for link cases.
    std::vector<fs::path> entries{file};
    if (c.before) {
      ASSERT_TRUE(write_file_replacing(file, old_text));
      fs::permissions(file, *c.before);
      if (c.owner) {
        ASSERT_EQ(::chown(file.c_str(), c.owner->uid, c.owner->gid), 0) << c.name;
      }
    }
    fs::path saved = file;
    if (c.through_link) {
      saved = dir / "link.dat";
      // The relative target is resolved against the link's own folder, so the link points at
      // talvex.dat beside it.
      fs::create_symlink("talvex.dat", saved);
      // Put first because the found list is sorted and link.dat sorts before talvex.dat.
      entries.insert(entries.begin(), saved);
    }

    const auto r = save_settings_file(saved, changed);
    if (c.written) {
      EXPECT_TRUE(r) << c.name << ": " << r.error().message();
    } else if (r) {
      ADD_FAILURE() << c.name << ": the save reports success";
    } else {
      // The error names the file the link leads to, not the link, so the save resolves the link
      // before deciding it cannot write.
      EXPECT_EQ(r.error(), (Error{ErrorKind::Io, 0, EACCES, file.string()})) << c.name;
    }
    // Read through the real file, so in link cases this checks the target's content changed and
    // not just the link.
    EXPECT_EQ(read_text(file), c.written ? settings_to_json(changed) : old_text) << c.name;
    EXPECT_EQ(testing::permission_text(file), c.after) << c.name;
    if (c.owner) {
      EXPECT_EQ(testing::owner_text(file), std::to_string(c.owner->uid) + ":" + std::to_string(c.owner->gid))
          << c.name;
    }
    if (c.through_link) {
      // The link is still a link: the save replaced its target rather than turning the link into a
      // regular file.
      EXPECT_TRUE(fs::is_symlink(saved)) << c.name << ": the link stays";
    }
    std::vector<fs::path> found{fs::directory_iterator(dir), fs::directory_iterator()};
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, entries) << c.name << ": no temporary is left";
  }
  // Skipping only after the loop lets every non-root case run and be checked first.
  if (!skipped.empty()) GTEST_SKIP() << "not run as root, which alone may give a file another owner: " << skipped;
}

TEST(SettingsFile, SavingWhereNoFolderCanBeMadeFailsAndWritesNothing) {
  const auto dir = testing::test_output_dir();
  ASSERT_TRUE(write_file_replacing(dir / "plain_file", std::string_view("x")));
  // One parent of the path is a regular file, so the missing folders can never be created.
  const auto r = save_settings_file(dir / "plain_file" / "cfg" / "talvex.dat", Settings{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  // The file that blocked the folder keeps its one byte of content.
  EXPECT_EQ(read_text(dir / "plain_file"), "x");
}

}  // namespace
}  // namespace vantor::app
