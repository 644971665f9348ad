/*
 * Table tests for the name cleaners. sanitize_file_name turns forbidden characters, controls, and
 * leading or trailing dots and white space into '_', and prefixes reserved device names.
 * sanitize_path splits on either slash, drops roots, drive letters and server prefixes, and cleans
 * each component so the result stays relative. windows_file_name keeps the last component, and
 * capitalize_first upper-cases the first character.
 */
#include "vantor/model/file_name_sanitizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::model {
namespace {

struct TextCase {
  std::string in;
  std::string out;
};

// Each replaced character becomes one '_' however many bytes it takes, so "x", a space and U+3000
// give "x__". Dots and white space count only in a leading or trailing run, so "a.b" keeps its
// dot.
TEST(SanitizeFileName, Table) {
  const TextCase cases[] = {
      {"a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
      {".hidden", "_hidden"},
      {"...", "___"},
      {"..a.", "__a_"},
      {"a..", "a__"},
      {"a.b", "a.b"},
      {"  ", "__"},
      {"x \xE3\x80\x80", "x__"},         // space and U+3000 at the end
      {"name\xC2\xA0", "name_"},          // trailing U+00A0
      {"\x01.a", "_.a"},                  // the control character ends the leading run
      {"a\tb", "a_b"},
      {"a\xC2\x85" "b", "a_b"},           // U+0085 is a C1 control
      {std::string("a\0b", 3), "a_b"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"smile\xF0\x9F\x98\x80", "smile\xF0\x9F\x98\x80"},
      {"", ""},
      // Reserved device names, three letters as well as COMn and LPTn, with or without extension.
      {"con", "_con"},
      {"CON", "_CON"},
      {"Aux", "_Aux"},
      {"nul", "_nul"},
      {"prn", "_prn"},
      {"con.", "con_"},
      {"con.txt", "_con.txt"},
      {"COM1", "_COM1"},
      {"COM1.png", "_COM1.png"},
      {"lpt9.tar.gz", "_lpt9.tar.gz"},
      {"nul .txt", "_nul .txt"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"console", "console"},
      {"icon", "icon"},
      // Bytes that are not UTF-8 are kept as they are.
      {"a\xFF" "b", "a\xFF" "b"},
  };
  // Streaming the input names the failing row.
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

// The components of a sanitized path, as the host splits them.
std::vector<std::string> components(const std::filesystem::path& path) {
  // Iterating a path yields root names, root directories and file names as separate elements, so a
  // leftover root or a trailing separator would show up as an extra element.
  std::vector<std::string> out;
  for (const auto& part : path) out.push_back(part.string());
  return out;
}

// Backslashes split like slashes, and empty components vanish, as does a "." after the first
// component. Each component is cleaned on its own, as "con" and "Knight ." show.
TEST(SanitizePath, OrdinaryComponents) {
  using V = std::vector<std::string>;
  EXPECT_EQ(components(sanitize_path("a/b")), (V{"a", "b"}));
  EXPECT_EQ(components(sanitize_path("a//b/")), (V{"a", "b"}));
  EXPECT_EQ(components(sanitize_path("a\\b\\c")), (V{"a", "b", "c"}));
  EXPECT_EQ(components(sanitize_path("out\\con\\a?b")), (V{"out", "_con", "a_b"}));
  EXPECT_EQ(components(sanitize_path("x/./y")), (V{"x", "y"}));
  EXPECT_EQ(components(sanitize_path("models/Knight .")), (V{"models", "Knight__"}));
  EXPECT_TRUE(sanitize_path("").empty());
  EXPECT_EQ(sanitize_path("a/b"), std::filesystem::path("a") / "b");
}

TEST(SanitizePath, NeverLeavesTheFolderItIsJoinedTo) {
  using V = std::vector<std::string>;
  const struct {
    const char* in;
    V out;
  } cases[] = {
      {"..\\..\\x", {"__", "__", "x"}},
      {"../x", {"__", "x"}},
      {"a/../../x", {"a", "__", "__", "x"}},
      {"./x/./y", {"_", "x", "y"}},
      {"C:\\x", {"x"}},
      {"C:x", {"x"}},
      {"c:/out/con/a?b", {"out", "_con", "a_b"}},
      {"\\\\server\\share\\x", {"x"}},
      {"//server/share/x", {"x"}},
      {"\\\\?\\C:\\x", {"x"}},
      {"\\\\?\\UNC\\server\\share\\x", {"x"}},
      {"\\\\.\\COM1\\x", {"x"}},
      {"/etc/x", {"etc", "x"}},
      {"\\x", {"x"}},
      {"COM1.png", {"_COM1.png"}},
      {"C:\\", {}},
  };
  for (const auto& c : cases) {
    const std::filesystem::path p = sanitize_path(c.in);
    EXPECT_EQ(components(p), c.out) << c.in;
    EXPECT_TRUE(p.is_relative()) << c.in;
    // Joined to a folder, the path stays inside it.
    const std::filesystem::path base = "/out/raw_files";
    // Normalising folds any ".." that reached the join; a result starting with ".." relative to
    // the base would mean the path escaped.
    const std::filesystem::path joined = (base / p).lexically_normal();
    const auto rel = joined.lexically_relative(base);
    EXPECT_TRUE(rel.empty() || *rel.begin() != "..") << c.in;
  }
}

// Only the last non-empty, non-"." component is returned, unchanged. A final "..", or a bare root,
// drive or share, gives the empty string.
TEST(WindowsFileName, Table) {
  const TextCase cases[] = {
      {"chr/pl0100/body", "body"},
      {"body", "body"},
      {"a\\b\\c.img", "c.img"},
      {"a/b/", "b"},
      {"a/b/./", "b"},
      {"a/./b", "b"},
      {"a//b//", "b"},
      {"a/..", ""},
      {"..", ""},
      {"../a", "a"},
      {".", ""},
      {"", ""},
      {"/", ""},
      {"C:", ""},
      {"C:x", "x"},
      {"C:\\x\\y", "y"},
      {"\\\\server\\share", ""},
      {"\\\\server\\share\\f", "f"},
      {"\\\\?\\C:\\f", "f"},
      {".hidden", ".hidden"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(windows_file_name(c.in), c.out) << c.in;
}

// The full upper-case mapping is applied to the first character alone, so it may grow: sharp s
// becomes "SS" and the fi ligature "FI". No locale rule turns "i" into a dotted I, and a leading
// digit or stray byte leaves the text as it was.
TEST(CapitalizeFirst, Table) {
  const TextCase cases[] = {
      {"model", "Model"},
      {"\xC3\x9F" "a", "SSa"},              // sharp s
      {"1abc", "1abc"},
      {"", ""},
      {"\xC3\xA9" "clair", "\xC3\x89" "clair"},
      {"\xEF\xAC\x81" "sh", "FIsh"},        // U+FB01 ligature fi
      {"istanbul", "Istanbul"},             // no Turkish dotted I
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\xB2"},
      {"aBC", "ABC"},
      {"\xFF" "abc", "\xFF" "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(capitalize_first(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vantor::model
