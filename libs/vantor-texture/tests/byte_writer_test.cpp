/*
 * Checks two byte writers. BufferedFileSink carries an image's PNG encoding into a
 * BufferedFileWriter, and the resulting file must equal an in-memory save and pass pngcheck.
 * MemoryWriter keeps writes only up to its byte limit.
 */
#include "vantor/texture/byte_writer.h"

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;

TEST(BufferedFileSink, CarriesAnImageIntoAFileAsTheExportDoes) {
  const Image image = image_of(ImageFormat::R8G8B8A8_UNORM, 40, 30, {pattern(40 * 30 * 4, 0, 7)});
  const auto path = vantor::testing::test_output_dir() / "through_file.png";
  auto file = vantor::BufferedFileWriter::create(path);
  ASSERT_TRUE(file);
  BufferedFileSink sink(*file);
  ASSERT_TRUE(image.save(sink, ImageFileType::Png));
  // The file is finished before it is read back, so every buffered byte has reached it.
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(vantor::testing::read_file(path), save_ok(image, ImageFileType::Png));
  auto check = vantor::testing::run_command({"pngcheck", path.string()});
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(MemoryWriter, KeepsWhatFitsAndFailsPastItsLimit) {
  // With a limit of 5, the first 4-byte write fits. The second fails as an Io error, yet its one
  // byte that still fit is kept, so the buffer ends as 0, 1, 2, 3, 0.
  MemoryWriter writer(5);
  const Bytes data = pattern(4);
  EXPECT_TRUE(writer.write(data));
  auto r = writer.write(data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, vantor::ErrorKind::Io);
  EXPECT_EQ(writer.bytes(), (Bytes{0, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace vantor::texture
