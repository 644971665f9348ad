// The program's tests list export folders while the export still writes there: a walk of a
// folder in which another thread keeps writing temporaries, renaming them to a final name and
// making and removing a staging folder never throws, lists only names that were there, and
// always lists the entries that stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_support.h"
#include "vantor/testing/test_output.h"

namespace {

namespace fs = std::filesystem;
using vantor::testing::EntryBelow;

void write_file(const fs::path& path) { std::ofstream(path, std::ios::binary) << "x"; }

TEST(EntriesBelow, AFolderBeingWrittenListsOnlyNamesThatWereThere) {
  const fs::path folder = vantor::testing::test_output_dir() / "exported";
  const std::vector<std::string> stable_files{"a.bin", "images/b.png", "images/textures/c.png"};
  const std::vector<std::string> stable_folders{"images", "images/textures"};
  for (const std::string& f : stable_folders) fs::create_directories(folder / f);
  for (const std::string& f : stable_files) write_file(folder / f);
  std::vector<std::string> stable_entries = stable_files;
  stable_entries.insert(stable_entries.end(), stable_folders.begin(), stable_folders.end());
  std::sort(stable_entries.begin(), stable_entries.end());

  // As an export writes: a temporary renamed to its final name, a staging folder with a file
  // made and removed, again and again until the walks end. `made` is read once the writer ends.
  std::atomic<bool> walking{true};
  std::atomic<std::uint64_t> rounds{0};
  std::vector<std::string> made;
  std::thread writer([&] {
    for (std::uint64_t n = 0; walking.load(); ++n) {
      const std::string temporary = "images/textures/.hero_body.png." + std::to_string(n) + ".tmp";
      const std::string staging = ".staging-" + std::to_string(n);
      made.insert(made.end(), {temporary, "images/textures/hero_body.png", staging, staging + "/part.bin"});
      std::error_code ec;
      write_file(folder / temporary);
      fs::rename(folder / temporary, folder / "images/textures/hero_body.png", ec);
      fs::create_directory(folder / staging, ec);
      write_file(folder / staging / "part.bin");
      fs::remove_all(folder / staging, ec);
      rounds.fetch_add(1);
      rounds.notify_all();
    }
  });
  rounds.wait(0);  // the writer is under way

  // Checked after the writer ends: what the walks listed, and how many went wrong (the first shown).
  std::set<std::string> listed;
  int problems = 0;
  std::string first_problem;
  auto problem = [&](const std::string& what) {
    if (problems++ == 0) first_problem = what;
  };
  constexpr int WALKS = 1000;
  for (int walk = 0; walk < WALKS; ++walk) {
    try {
      const std::vector<std::string> files = vantor::testing::files_below(folder);
      listed.insert(files.begin(), files.end());
      if (!std::includes(files.begin(), files.end(), stable_files.begin(), stable_files.end()))
        problem("files_below missed a file that stays");
    } catch (const std::exception& e) {
      problem(std::string("files_below threw: ") + e.what());
    }
    try {
      const auto entries = vantor::testing::entries_below(folder);
      if (!entries) {
        problem("entries_below failed: " + entries.error().message());
        continue;
      }
      std::vector<std::string> paths;
      for (const EntryBelow& e : *entries) paths.push_back(e.path);
      listed.insert(paths.begin(), paths.end());
      if (!std::includes(paths.begin(), paths.end(), stable_entries.begin(), stable_entries.end()))
        problem("entries_below missed an entry that stays");
    } catch (const std::exception& e) {
      problem(std::string("entries_below threw: ") + e.what());
    }
  }
  walking.store(false);
  writer.join();

  EXPECT_EQ(problems, 0) << first_problem;
  std::set<std::string> ever(made.begin(), made.end());
  ever.insert(stable_entries.begin(), stable_entries.end());
  for (const std::string& name : listed) EXPECT_TRUE(ever.contains(name)) << name << " was never there";
  RecordProperty("writer_rounds", std::to_string(rounds.load()));
}

// The types listed, and a folder that is not there holding nothing.
TEST(EntriesBelow, ListsFilesAndFoldersWithTheirTypes) {
  const fs::path folder = vantor::testing::test_output_dir() / "exported";
  fs::create_directories(folder / "models/hero");
  write_file(folder / "models/hero/body.cast");
  write_file(folder / "a.png");
  const auto entries = vantor::testing::entries_below(folder);
  ASSERT_TRUE(entries.has_value()) << entries.error().message();
  EXPECT_EQ(*entries, (std::vector<EntryBelow>{{"a.png", fs::file_type::regular},
                                               {"models", fs::file_type::directory},
                                               {"models/hero", fs::file_type::directory},
                                               {"models/hero/body.cast", fs::file_type::regular}}));
  EXPECT_EQ(vantor::testing::files_below(folder), (std::vector<std::string>{"a.png", "models/hero/body.cast"}));
  const auto missing = vantor::testing::entries_below(folder / "not-there");
  ASSERT_TRUE(missing.has_value()) << missing.error().message();
  EXPECT_TRUE(missing->empty());
}

}  // namespace
