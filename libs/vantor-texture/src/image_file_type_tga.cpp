/*
 * Writes an image as a run-length-encoded TGA, stacking level 0 of up to MAX_WRITTEN_FRAMES frames
 * top to bottom into one picture. It supports 8-bit grey for R8_UNORM and 32-bit pixels for the
 * two B8G8R8A8 formats. save_tga checks the format, the 16-bit header limits and each frame's size
 * before writing anything. It then writes the 18-byte header and passes every row to one
 * RowEncoder, which writes run and raw packets straight to the ByteWriter.
 */
#include "vantor/texture/image_file_type_tga.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "image_levels.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;
// A packet header holds count - 1 in seven bits, so one packet carries 1 to 128 pixels.
constexpr std::size_t MAX_PACKET = 128;

// Packet output with the pending raw pixels in a fixed buffer (128 pixels of up to 4 bytes).
class RowEncoder {
 public:
  RowEncoder(ByteWriter& writer, std::size_t pixel_bytes) : writer_(writer), p_(pixel_bytes) {}

  // Scans one row, keeping the pending pixels in buffer_ and whether they form a run. count and
  // mode are locals, so each call starts fresh and no packet spans two rows. Example, pixels A A A
  // B C C: B flushes run(3, A); B and C start a raw packet; the second C emits raw(1, B) and makes
  // C a run; the row's end writes run(2, C). The headers are 0x82, 0x00, 0x81.
  TextureResult<void> encode(const std::uint8_t* row, std::size_t width) {
    const std::uint8_t* previous = nullptr;
    std::size_t count = 0;
    bool run = true;
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint8_t* x = row + i * p_;
      const bool last = i + 1 == width;
      // A changed pixel ends a run of two or more; a run of one simply turns into the start of a
      // raw packet.
      if (previous != nullptr && std::memcmp(x, previous, p_) != 0) {
        if (run && count >= 2) {
          if (auto r = run_packet(count, previous); !r) return r;
          count = 0;
        }
        run = false;
      } else if (previous != nullptr && !run && count >= 2) {
        // A pair of equal pixels ends the raw packet: its last pixel starts a run.
        if (auto r = raw_packet(count - 1); !r) return r;
        // The pixel being kept moves to the front of the buffer as the first pixel of the new run.
        std::memcpy(buffer_, buffer_ + (count - 1) * p_, p_);
        count = 1;
        run = true;
      }
      std::memcpy(buffer_ + count * p_, x, p_);
      ++count;
      // A full packet is flushed at once; if this was the row's last pixel, nothing is left
      // pending.
      if (count == MAX_PACKET) {
        auto r = run ? run_packet(count, x) : raw_packet(count);
        if (!r) return r;
        count = 0;
        run = true;
        if (last) return {};
      } else if (last) {
        // The row's end flushes whatever is pending, in its current mode.
        return run ? run_packet(count, x) : raw_packet(count);
      }
      previous = x;
    }
    return {};
  }

 private:
  TextureResult<void> put(const void* data, std::size_t size) {
    if (auto r = writer_.write(data, size); !r) return fail(TextureError::io_error(r.error()));
    return {};
  }
  TextureResult<void> run_packet(std::size_t count, const std::uint8_t* pixel) {
    // A run header sets the high bit: 128 equal pixels give 0x80 + 127 = 0xFF, followed by one
    // copy of the pixel.
    const std::uint8_t header = static_cast<std::uint8_t>(0x80 + count - 1);
    if (auto r = put(&header, 1); !r) return r;
    return put(pixel, p_);
  }
  TextureResult<void> raw_packet(std::size_t count) {
    // A raw header is count - 1 without the high bit, followed by every pending pixel.
    const std::uint8_t header = static_cast<std::uint8_t>(count - 1);
    if (auto r = put(&header, 1); !r) return r;
    return put(buffer_, count * p_);
  }

  ByteWriter& writer_;
  std::size_t p_;
  // Four bytes per pixel covers both accepted depths.
  std::uint8_t buffer_[MAX_PACKET * 4];
};

}  // namespace

TextureResult<void> save_tga(const Image& image, ByteWriter& writer) {
  std::uint8_t image_type = 0;
  std::uint8_t depth = 0;
  std::size_t p = 0;
  switch (image.format) {
    // In the TGA header, type 11 is run-length grey and type 10 is run-length true color.
    case F::R8_UNORM: image_type = 11; depth = 8; p = 1; break;
    case F::B8G8R8A8_UNORM:
    case F::B8G8R8A8_UNORM_SRGB: image_type = 10; depth = 32; p = 4; break;
    default: return fail(TextureError::unsupported_file_format(ImageFileType::Tga, image.format));
  }
  // Frames stack vertically: six 512-high faces make a 3072-row picture.
  const std::size_t n = std::min(image.frames.size(), MAX_WRITTEN_FRAMES);
  const std::uint64_t height = std::uint64_t{image.height} * n;
  // Width and total height must fit the header's 16-bit fields; for example, six 16384-high frames
  // (98304 rows) are refused.
  if (image.width >= 65536 || height >= 65536) {
    // The stacked height is reported in 32 bits (saturated): it never wraps to a small value.
    const auto reported = static_cast<std::uint32_t>(std::min<std::uint64_t>(height, 0xFFFFFFFFu));
    return fail(TextureError::invalid_dimensions(image.width, reported));
  }
  const std::uint64_t row = std::uint64_t{image.width} * p;
  if (height > 0) {
    if (image.width == 0) {
      return fail(TextureError::unsupported_unpack("an image of width 0 has no rows to write"));
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Only the first row * height bytes of each frame (level 0) are read. These checks run
      // before the header, so a refused image writes nothing.
      if (image.frames[i].size() < row * image.height) {
        return fail(TextureError::unsupported_unpack(fmt::format(
            "frame {} holds {} bytes, level 0 needs {}", i, image.frames[i].size(), row * image.height)));
      }
    }
  }

  std::uint8_t header[18] = {};
  header[2] = image_type;
  // Width and height are stored low byte first.
  header[12] = static_cast<std::uint8_t>(image.width);
  header[13] = static_cast<std::uint8_t>(image.width >> 8);
  header[14] = static_cast<std::uint8_t>(height);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = depth;
  header[17] = 0x20;  // top-down rows, no attribute bits
  if (auto r = writer.write(header, sizeof header); !r) return fail(TextureError::io_error(r.error()));

  RowEncoder encoder(writer, p);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* data = image.frames[i].data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
      if (auto r = encoder.encode(data + y * row, image.width); !r) return r;
    }
  }
  return {};
}

}  // namespace vantor::texture
