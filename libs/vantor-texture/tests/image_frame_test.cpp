// Frames and encoder buffers on bulk storage: bytes that must read as zero do so whatever the
// memory held before, small frames from the heap as well as large, freshly mapped ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "writer_test_support.h"

namespace vantor::texture {
namespace {

using namespace test;
using F = ImageFormat;

// Leaves freed heap blocks of many sizes (8 bytes to 4 MiB) holding `fill`, so that a buffer
// that is not cleared where it should be shows it.
void dirty_heap(std::uint8_t fill) {
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
  for (std::size_t size = 8; size <= (std::size_t{4} << 20); size += size / 2 + 8) {
    for (int copy = 0; copy < 4; ++copy) {
      blocks.emplace_back(new std::uint8_t[size]);
      std::fill_n(blocks.back().get(), size, fill);
    }
  }
}

TEST(ImageFrame, CreatedFramesReadAsZeroWhateverTheMemoryHeld) {
  struct Case {
    const char* name;
    F format;
    std::uint32_t width, height, mipmaps;
  };
  const Case cases[] = {
      {"one pixel", F::R8G8B8A8_UNORM, 1, 1, 1},
      {"small with levels", F::BC7_UNORM, 64, 32, 7},
      {"just below 2 MiB", F::R8_UNORM, 2048, 1023, 1},
      {"exactly 2 MiB", F::R8_UNORM, 2048, 1024, 1},
      {"large with levels", F::R8G8B8A8_UNORM, 1024, 1024, 11},
  };
  for (const std::uint8_t fill : {0xA5, 0x5A}) {
    for (const Case& c : cases) {
      dirty_heap(fill);
      Image image = *Image::create(c.format, c.width, c.height, c.mipmaps);
      // A frame dropped just before leaves its pages or heap block for the next one.
      for (int round = 0; round < 2; ++round) {
        auto made = image.create_frame();
        ASSERT_TRUE(made) << c.name;
        ImageFrame& frame = **made;
        ASSERT_EQ(frame.size(), image.frame_byte_size()) << c.name;
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; }))
            << c.name << " round " << round;
        std::fill(frame.begin(), frame.end(), fill);
        image.frames.clear();
      }
    }
  }
}

// libtiff moves back and forth in its output and leaves word-alignment gaps (before the ICC
// profile, for one): the file must not carry whatever the memory held there.
TEST(TiffWriter, OutputDoesNotDependOnWhatTheMemoryHeldBefore) {
  for (const F format : {F::R8G8B8A8_UNORM_SRGB, F::R8G8B8A8_UNORM, F::R16_UNORM}) {
    const Image image = image_of(format, 7, 5, {pattern(7 * 5 * 8)});
    dirty_heap(0xA5);
    const Bytes first = save_ok(image, ImageFileType::Tiff);
    dirty_heap(0x5A);
    const Bytes second = save_ok(image, ImageFileType::Tiff);
    EXPECT_EQ(first, second) << static_cast<std::uint32_t>(format);
  }
}

}  // namespace
}  // namespace vantor::texture
