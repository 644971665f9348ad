/*
 * Table-driven tests of roaming_app_data_dir, executable_path and set_environment_variable. Each
 * test runs under an EnvGuard, so variables it sets or clears are put back afterwards. RoamingCase
 * rows give XDG_CONFIG_HOME and HOME and the folder expected, or nullopt when the lookup must fail
 * with ErrorKind::Unavailable. EnvCase rows give a name, a value and whether setting them must
 * succeed or fail with InvalidArgument.
 */
#include "vantor/platform/folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support.h"
#include "vantor/platform/environment.h"
#include "vantor/testing/test_output.h"

namespace vantor::platform {
namespace {

using testing::EnvGuard;

struct RoamingCase {
  const char* name;
  std::optional<std::string> xdg_config_home;  // nullopt: unset
  std::optional<std::string> home;
  std::optional<std::string> expected;  // nullopt: the lookup fails
};

class RoamingFolder : public ::testing::TestWithParam<RoamingCase> {};

TEST_P(RoamingFolder, FollowsXdgThenHome) {
  const RoamingCase& c = GetParam();
  EnvGuard env;
  // Both variables are written for every row, nullopt ones included, so the runner's own HOME or
  // XDG_CONFIG_HOME cannot leak into a row.
  env.set("XDG_CONFIG_HOME", c.xdg_config_home);
  env.set("HOME", c.home);
  auto dir = roaming_app_data_dir();
  if (c.expected) {
    ASSERT_TRUE(dir.has_value()) << dir.error().message();
    EXPECT_EQ(dir->string(), *c.expected);
  } else {
    // The streamed message is evaluated only when the assertion fails, which is exactly when dir
    // holds a value, so the dereference is reached only then.
    ASSERT_FALSE(dir.has_value()) << dir->string();
    EXPECT_EQ(dir.error().kind, ErrorKind::Unavailable);
  }
}

// An absolute, non-empty XDG_CONFIG_HOME is returned unchanged, even with HOME unset. An empty or
// relative one falls back to HOME plus ".config": "conf" with HOME "/home/u" gives
// "/home/u/.config". Without an absolute value in either variable the lookup fails. The space in
// "/tmp/xdg conf" checks that the path is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoamingFolder,
    ::testing::Values(
        RoamingCase{"XdgWins", "/tmp/xdg conf", "/home/u", "/tmp/xdg conf"},
        RoamingCase{"XdgWithoutHome", "/tmp/xdg", std::nullopt, "/tmp/xdg"},
        RoamingCase{"HomeWhenXdgUnset", std::nullopt, "/home/u", "/home/u/.config"},
        RoamingCase{"HomeWhenXdgEmpty", "", "/home/u", "/home/u/.config"},
        RoamingCase{"HomeWhenXdgRelative", "conf", "/home/u", "/home/u/.config"},
        RoamingCase{"NeitherSet", std::nullopt, std::nullopt, std::nullopt},
        RoamingCase{"BothEmpty", "", "", std::nullopt},
        RoamingCase{"BothRelative", "./conf", "home/u", std::nullopt}),
    testing::CaseName());

// An existing folder from test_output_dir comes back exactly as given, with nothing appended, and
// is still a directory.
TEST(RoamingFolder, TemporaryXdgFolderIsUsedAsGiven) {
  auto tmp = vantor::testing::test_output_dir();
  EnvGuard env;
  env.set("XDG_CONFIG_HOME", tmp.string());
  auto dir = roaming_app_data_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, tmp);
  EXPECT_TRUE(std::filesystem::is_directory(*dir));
}

// The path must be absolute and name an existing regular file whose file name is this test
// binary's.
TEST(ExecutablePath, IsThisTestProgram) {
  auto exe = executable_path();
  ASSERT_TRUE(exe.has_value()) << exe.error().message();
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "vantor-platform-tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
  EXPECT_TRUE(exe->has_parent_path());
}

struct EnvCase {
  const char* name;
  std::string variable;
  std::string value;
  bool ok;
};

class EnvironmentVariable : public ::testing::TestWithParam<EnvCase> {};

// Accepted rows first clear the variable through the guard, so the runner's earlier value is
// restored afterwards. Refused rows never change the environment, so they need no guard entry.
TEST_P(EnvironmentVariable, SetsOrRefuses) {
  const EnvCase& c = GetParam();
  EnvGuard env;
  if (c.ok) env.set(c.variable, std::nullopt);  // restored after the test
  auto r = set_environment_variable(c.variable, c.value);
  if (c.ok) {
    ASSERT_TRUE(r.has_value()) << r.error().message();
    const char* got = std::getenv(c.variable.c_str());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), c.value);
  } else {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, ErrorKind::InvalidArgument);
  }
}

// Refused inputs are an empty name, a name with '=', and a NUL in the name or the value, each
// giving InvalidArgument. An empty value is accepted and reads back as an empty string. The NUL
// strings pass an explicit length of 3, since a plain literal would end at the NUL. The value
// literal is split after "\0" so the following 2 is not read as part of an octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentVariable,
    ::testing::Values(EnvCase{"Plain", "DISABLE_VULKAN_OBS_CAPTURE", "1", true},
                      EnvCase{"EmptyValue", "VANTOR_TEST_EMPTY", "", true},
                      EnvCase{"Utf8Value", "VANTOR_TEST_UTF8", "d\xC3\xA9j\xC3\xA0 vu", true},
                      EnvCase{"EmptyName", "", "1", false},
                      EnvCase{"NameWithEquals", "A=B", "1", false},
                      EnvCase{"NameWithNul", std::string("A\0B", 3), "1", false},
                      EnvCase{"ValueWithNul", "VANTOR_TEST_NUL", std::string("1\0" "2", 3), false}),
    testing::CaseName());

// The guard's own set records the variable's prior state before "old" is written, so the runner's
// environment comes back after the overwrite to "new".
TEST(EnvironmentVariable, ReplacesAnEarlierValue) {
  EnvGuard env;
  env.set("VANTOR_TEST_REPLACE", "old");
  ASSERT_TRUE(set_environment_variable("VANTOR_TEST_REPLACE", "new").has_value());
  EXPECT_STREQ(std::getenv("VANTOR_TEST_REPLACE"), "new");
}

}  // namespace
}  // namespace vantor::platform
