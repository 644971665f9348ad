/*
 * Tests BufferedFileWriter on piece sizes around its buffer, little-endian number writes, failures
 * that stay once they happen on /dev/full, and the path in a failed create's error, plus
 * with_extension.
 */
#include "vantor/core/buffered_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor/core/path.h"
#include "vantor/testing/test_output.h"

namespace vantor {
namespace {

TEST(BufferedFileWriter, WritesEverySizeAroundTheBufferExactly) {
  auto dir = testing::test_output_dir();
  // Sizes that straddle the 8 KiB buffer: small pieces, exactly one buffer, larger than one.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{8191}, std::size_t{8192},
                            std::size_t{8193}, std::size_t{20000}}) {
    auto path = dir / ("out_" + std::to_string(piece) + ".bin");
    auto w = BufferedFileWriter::create(path);
    ASSERT_TRUE(w) << w.error().message();
    std::vector<unsigned char> expected;
    for (int round = 0; round < 5; ++round) {
      std::vector<unsigned char> chunk(piece);
      // Bytes that vary by offset and round make a dropped, doubled or reordered byte show up in
      // the file comparison.
      for (std::size_t i = 0; i < piece; ++i) chunk[i] = static_cast<unsigned char>(i * 31 + round);
      w->write(chunk.data(), chunk.size());
      expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    // The count checked here includes bytes still in the buffer, before finish() flushes them.
    EXPECT_EQ(w->position(), expected.size());
    ASSERT_TRUE(w->finish());
    EXPECT_EQ(testing::read_file(path), expected) << "piece " << piece;
  }
}

TEST(BufferedFileWriter, LittleEndianNumbers) {
  auto path = testing::test_output_dir() / "numbers.bin";
  auto w = BufferedFileWriter::create(path);
  ASSERT_TRUE(w);
  w->write_u16(0x0102);
  w->write_u32(0x03040506);
  w->write_u64(0x0708090A0B0C0D0Eull);
  w->write_f32(1.0f);
  w->write(nullptr, 0);  // an empty array's data() may be null
  ASSERT_TRUE(w->finish());
  // Each number's low byte comes first; 1.0f is the IEEE-754 single 0x3F800000, stored as 00 00 80
  // 3F.
  std::vector<unsigned char> expected{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x0E, 0x0D, 0x0C, 0x0B,
                                      0x0A, 0x09, 0x08, 0x07, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(testing::read_file(path), expected);
}

TEST(BufferedFileWriter, FullDeviceFailsAtTheFinalFlush) {
  auto w = BufferedFileWriter::create("/dev/full");
  ASSERT_TRUE(w);
  w->write("small enough to stay in the buffer");
  EXPECT_TRUE(w->ok());  // nothing has reached the device yet
  auto r = w->finish();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().os_error, ENOSPC);
  EXPECT_EQ(r.error().context, "/dev/full");
  EXPECT_FALSE(w->finish()) << "a second finish must not turn the failure into success";
}

TEST(BufferedFileWriter, FullDeviceFailureIsStickyForLargeWrites) {
  auto w = BufferedFileWriter::create("/dev/full");
  ASSERT_TRUE(w);
  std::vector<unsigned char> big(100000, 1);
  // 100000 bytes exceed the buffer, so this write already reaches the device and fails there.
  w->write(big.data(), big.size());
  EXPECT_FALSE(w->ok());
  // Once an error is kept, later writes are ignored and finish still reports the failure.
  w->write("more");
  EXPECT_FALSE(w->finish());
}

TEST(BufferedFileWriter, CreateInAMissingFolderFails) {
  auto r = BufferedFileWriter::create(testing::test_output_dir() / "no" / "such" / "dir" / "x.bin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().os_error, ENOENT);
  // The path is kept as the error's context, so the message names the file.
  EXPECT_NE(r.error().message().find("x.bin"), std::string::npos);
}

TEST(Path, WithExtension) {
  struct Case {
    const char* in;
    const char* ext;
    const char* out;
  } cases[] = {
      {"a/b/model", "cast", "a/b/model.cast"},
      {"a/b/model.fbx", "cast", "a/b/model.cast"},
      {"a.b", "mel", "a.mel"},
      {"dir.x/name", "obj", "dir.x/name.obj"},
  };
  // Only the file name's last extension changes: "a.b" loses ".b", while a dot in a folder name
  // stays.
  for (const auto& c : cases) EXPECT_EQ(with_extension(c.in, c.ext).string(), c.out) << c.in;
}

}  // namespace
}  // namespace vantor
