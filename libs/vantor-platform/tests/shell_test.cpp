/*
 * Tests shell_open and shell_open_link against a FakeProgram named xdg-open, set up in the test
 * output folder through an EnvGuard; the fake records the arguments it was given. final_path is
 * compared with std::filesystem::canonical on a real folder reached through a directory symlink.
 */
#include "vantor/platform/shell.h"

#include <gtest/gtest.h>

#include "support.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"

namespace vantor::platform {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using vantor::testing::FakeProgram;

struct OpenCase {
  const char* name;
  std::string target;
  bool link;
  std::string argument;  // what xdg-open receives as its one argument
};

class ShellOpen : public ::testing::TestWithParam<OpenCase> {};

// Each target must reach the opener as exactly one argument. A target starting with '-' gets a
// "./" prefix so it cannot be read as an option. Shell syntax such as $(...) and quotes passes
// through literally, and the absent "pwned" file shows nothing was run by a shell.
TEST_P(ShellOpen, TargetArrivesAsOneArgumentThatIsNeverAnOption) {
  const OpenCase& c = GetParam();
  auto dir = vantor::testing::test_output_dir();
  EnvGuard env;
  FakeProgram opener(dir, "xdg-open", env);
  auto r = c.link ? shell_open_link(c.target) : shell_open(c.target);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(opener.arguments(10s), std::vector<std::string>{c.argument});
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// Links follow the same dash rule, "-l" becoming "./-l", while a link holding '&' and $(...)
// passes untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellOpen,
    ::testing::Values(OpenCase{"AbsoluteFolder", "/home/u/exported files", false, "/home/u/exported files"},
                      OpenCase{"RelativeFolder", "exported_files", false, "exported_files"},
                      OpenCase{"LeadingDash", "-x $(touch pwned) 'q\" y", false, "./-x $(touch pwned) 'q\" y"},
                      OpenCase{"DoubleDash", "--help", false, "./--help"},
                      OpenCase{"Link", "https://example.org/donate?a=1&b=$(touch pwned)", true,
                               "https://example.org/donate?a=1&b=$(touch pwned)"},
                      OpenCase{"LinkWithDash", "-l", true, "./-l"}),
    testing::CaseName());

// An empty target fails with InvalidArgument. With PATH changed, a link fails with Unavailable.
// ran() staying false shows neither call started the fake opener.
TEST(ShellOpen, EmptyTargetAndMissingOpener) {
  auto dir = vantor::testing::test_output_dir();
  EnvGuard env;
  FakeProgram opener(dir, "xdg-open", env);
  auto empty = shell_open("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, ErrorKind::InvalidArgument);
  env.set("PATH", (dir / "empty").native());
  auto missing = shell_open_link("https://example.org");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Unavailable);
  EXPECT_FALSE(opener.ran());
}

TEST(FinalPath, FollowsLinksAndFailsForMissingPaths) {
  auto dir = vantor::testing::test_output_dir();
  std::filesystem::create_directories(dir / "real" / "inner");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  // The path walks through the symlink, up with "..", and through the link again. The result must
  // equal the canonical real folder, so it is absolute with no link or ".." left in it.
  auto resolved = final_path(dir / "link" / ".." / "link" / "inner");
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
  EXPECT_EQ(*resolved, std::filesystem::canonical(dir / "real" / "inner"));
  EXPECT_TRUE(resolved->is_absolute());

  // A missing path fails as Io carrying errno ENOENT, and an empty path fails as well.
  auto missing = final_path(dir / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().os_error, ENOENT);
  EXPECT_FALSE(final_path("").has_value());
}

}  // namespace
}  // namespace vantor::platform
