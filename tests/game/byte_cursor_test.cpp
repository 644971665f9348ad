// The cursor readers over a member's bytes.

#include "byte_cursor.h"

#include <gtest/gtest.h>

namespace duskreaver {
namespace {

using BulkBytes = vantor::BulkBytes;

// Each read_array_N takes `count` records of N bytes from the cursor. Two 2-byte records use bytes
// 1..4, so the second is {3, 4}. A count of 0 reads nothing and leaves the position at 4. Two
// 4-byte records then take bytes 5..12, ending at 12.
TEST(ByteCursor, ArraysTakeRecordsInFileOrder) {
  ByteCursor c{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0};
  const auto two = read_array_2(c, 2);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ((*two)[1], (Record<2>{3, 4}));
  const auto ten = read_array_10(c, 0);
  ASSERT_TRUE(ten.has_value());
  EXPECT_TRUE(ten->empty());
  EXPECT_EQ(c.position, 4u);
  const auto four = read_array_4(c, 2);
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ((*four)[0], (Record<4>{5, 6, 7, 8}));
  EXPECT_EQ(c.position, 12u);
}

// A record size in bytes, a record count, and how many bytes the buffer holds.
struct ShortCase {
  std::size_t record;
  std::uint64_t count;
  std::size_t have;
};

TEST(ByteCursor, AnArrayLongerThanTheRestFailsAndMovesToTheEnd) {
  // Each case asks for more bytes than the buffer holds. 3 × 2 = 6 exceeds 5. In the last case 4 ×
  // (2^64 − 1) does not fit in 64 bits, and the read must still fail.
  for (const ShortCase& s :
       {ShortCase{2, 3, 5}, ShortCase{4, 1, 3}, ShortCase{10, 2, 19}, ShortCase{16, 1, 0},
        ShortCase{28, 0xFFFFFFFFu, 100}, ShortCase{4, 0xFFFFFFFFFFFFFFFFull, 8}}) {
    ByteCursor c{BulkBytes(s.have, 1), 0};
    ReaderError error;
    switch (s.record) {
      case 2:
        error = read_array_2(c, s.count).error();
        break;
      case 4:
        error = read_array_4(c, s.count).error();
        break;
      case 10:
        error = read_array_10(c, s.count).error();
        break;
      case 16:
        error = read_array_16(c, s.count).error();
        break;
      default:
        error = read_array_28(c, s.count).error();
        break;
    }
    EXPECT_TRUE(error.is_unexpected_eof()) << s.record << " x " << s.count;
    // A failed array read leaves the cursor at the end of the buffer, not where it started.
    EXPECT_EQ(c.position, s.have);
    // Every later read that needs a byte fails too.
    EXPECT_FALSE(read_array_2(c, 1).has_value());
    EXPECT_FALSE(read_cstring(c).has_value());
  }
}

TEST(ByteCursor, APositionPastTheEndReadsNothing) {
  // A starting position of 10 beyond a 3-byte buffer fails the read and pulls the position back to
  // 3.
  ByteCursor c{{1, 2, 3}, 10};
  EXPECT_TRUE(read_array_2(c, 1).error().is_unexpected_eof());
  EXPECT_EQ(c.position, 3u);
}

struct StringCase {
  const char* name;
  BulkBytes bytes;
  bool ok;
  std::string text;
  std::uint64_t position;  // after the read
  // When a read fails, tells whether the error must be an unexpected end of data (true) or another
  // error, such as invalid UTF-8 (false).
  bool eof = false;
};

// Runs one string reader over a case's bytes and checks its result and where it left the cursor.
template <class Read>
void check_string_read(const StringCase& s, Read read) {
  ByteCursor c{s.bytes, 0};
  const auto r = read(c);
  EXPECT_EQ(r.has_value(), s.ok);
  if (r) {
    EXPECT_EQ(*r, s.text);
  } else {
    EXPECT_EQ(r.error().is_unexpected_eof(), s.eof);
  }
  EXPECT_EQ(c.position, s.position);
}

class PrefixedString : public ::testing::TestWithParam<StringCase> {};

TEST_P(PrefixedString, ReadsItsCountedBytes) {
  check_string_read(GetParam(), [](ByteCursor& c) { return read_prefixed_string(c); });
}

// The count is a 4-byte little-endian length that includes a terminator byte, which is skipped
// without being checked. Counts 0 and 1 both give an empty string, ending at 4 and 5. Invalid
// UTF-8 fails with a non-EOF error after the cursor has passed the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixedString,
    ::testing::Values(StringCase{"count_1_is_empty", {1, 0, 0, 0, 0, 9}, true, "", 5},
                      StringCase{"count_0_is_empty", {0, 0, 0, 0, 9}, true, "", 4},
                      StringCase{
                          "terminator_not_looked_at", {3, 0, 0, 0, 'h', 'i', 'X'}, true, "hi", 7},
                      StringCase{"short_count", {1, 0, 0}, false, "", 3, true},
                      StringCase{"short_text", {5, 0, 0, 0, 'a', 'b'}, false, "", 6, true},
                      StringCase{"not_utf8", {3, 0, 0, 0, 0xC0, 0x80, 0}, false, "", 7, false}),
    [](const ::testing::TestParamInfo<StringCase>& p) { return std::string(p.param.name); });

class CString : public ::testing::TestWithParam<StringCase> {};

TEST_P(CString, ReadsUpToItsNul) {
  check_string_read(GetParam(), [](ByteCursor& c) { return read_cstring(c); });
}

// The string reader consumes the NUL it stops at. A missing NUL fails as end of data at the
// buffer's end. Invalid UTF-8, whether a surrogate or an overlong form, fails with another error
// after the NUL has been passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CString,
    ::testing::Values(StringCase{"at_a_nul", {0, 'a', 0}, true, "", 1},
                      StringCase{"word", {'a', 'b', 0, 'c'}, true, "ab", 3},
                      StringCase{"utf8", {0xC3, 0xA9, 0}, true, "\xC3\xA9", 3},
                      StringCase{"no_nul", {'a', 'b'}, false, "", 2, true},
                      StringCase{"empty_buffer", {}, false, "", 0, true},
                      StringCase{"surrogate", {0xED, 0xA0, 0x80, 0}, false, "", 4, false},
                      StringCase{"overlong", {0xE0, 0x80, 0xAF, 0}, false, "", 4, false}),
    [](const ::testing::TestParamInfo<StringCase>& p) { return std::string(p.param.name); });

TEST(ByteCursor, ZeroedBytesAndAnImpossibleSizeIsAnError) {
  const auto ok = zeroed_bytes(5);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, BulkBytes(5, 0));
  const auto huge = zeroed_bytes(0xFFFFFFFFFFFFFFFFull);
  ASSERT_FALSE(huge.has_value());
  // A size that cannot be allocated comes back as an OutOfMemory error rather than an exception.
  EXPECT_EQ(huge.error().io_kind, IoErrorKind::OutOfMemory);
}

}  // namespace
}  // namespace duskreaver
