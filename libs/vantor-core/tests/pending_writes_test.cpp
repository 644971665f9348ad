// The end of writes as the program ends: temporaries of writes under way are removed, targets
// keep their old contents, and no writer makes or renames anything afterwards. The end holds for
// the rest of its process, so each case runs in a child process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/pending_writes.h"
#include "vantor/testing/test_output.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

using testing::read_text;

// Every entry below `dir` (folders too), relative, sorted, one per line.
std::string listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + "\n";
  return out;
}

// Ends the child process with status 0 when `ok`, else prints `why` and ends with status 1.
[[noreturn]] void end_child(bool ok, const std::string& why) {
  if (!ok) std::fputs(why.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);
}

TEST(PendingWritesDeathTest, EndingRemovesTemporariesAndRefusesEveryLaterWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = testing::test_output_dir();
  ASSERT_TRUE(write_file_replacing(dir / "kept.txt", std::string_view("old")));
  const auto child = [&] {
    std::string why;
    // Under way when writes end: a replacing writer with unflushed and flushed bytes, and a
    // pending folder with a file in it.
    auto replacing = BufferedFileWriter::create_replacing(dir / "kept.txt", ReplaceSync::None);
    if (!replacing) end_child(false, "no replacing writer");
    replacing->write(std::string(3 * WRITER_BUFFER_SIZE, 'n'));
    fs::create_directory(dir / ".staging");
    {
      WriteGate gate;
      gate.track(dir / ".staging");
    }
    auto staged = BufferedFileWriter::create(dir / ".staging" / "part.bin");
    if (!staged) end_child(false, "no staged writer");
    staged->write("x");

    end_pending_writes();
    end_pending_writes();  // a second end changes nothing

    const std::string after = listing(dir);
    if (after != "kept.txt\n") why += "left after the end:\n" + after;
    const auto finished = replacing->finish();
    if (finished || finished.error().os_error != ECANCELED) why += "the replacing writer finished\n";
    if (read_text(dir / "kept.txt") != "old") why += "the target changed\n";
    // Nothing new is made.
    const auto plain = BufferedFileWriter::create(dir / "new.txt");
    if (plain || plain.error().os_error != ECANCELED) why += "a plain writer opened a file\n";
    if (write_file_replacing(dir / "kept.txt", std::string_view("late"))) why += "a late replacement\n";
    if (WriteGate().open()) why += "the gate is open\n";
    if (listing(dir) != "kept.txt\n" || read_text(dir / "kept.txt") != "old") why += "files changed after the end\n";
    end_child(why.empty(), why);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantor
