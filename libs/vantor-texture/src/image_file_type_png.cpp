/*
 * Writes an Image as a PNG. Each supported format maps to a PNG colour type and bit depth. Up to
 * MAX_WRITTEN_FRAMES frames are stacked vertically into one tall image, and only level 0 of each
 * frame is written. 16-bit samples are byte-swapped in fixed-size chunks before encoding.
 */
#include "vantor/texture/image_file_type_png.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "image_levels.h"
#include "png_encoder.h"

namespace vantor::texture {
namespace {

using F = ImageFormat;

struct PngFormat {
  std::uint8_t colour_type;
  std::uint8_t bit_depth;
};

// Colour type 6 is RGB with alpha, 4 is grey with alpha and 0 is grey, as in the PNG standard; any
// other format is refused.
bool png_format(ImageFormat format, PngFormat& out) noexcept {
  switch (format) {
    case F::R16G16B16A16_UNORM: out = {6, 16}; return true;
    case F::R8G8B8A8_UNORM:
    case F::R8G8B8A8_UNORM_SRGB: out = {6, 8}; return true;
    case F::R16G16_UNORM: out = {4, 16}; return true;
    case F::R8G8_UNORM: out = {4, 8}; return true;
    case F::R16_UNORM: out = {0, 16}; return true;
    case F::R8_UNORM: out = {0, 8}; return true;
    case F::R1_UNORM: out = {0, 1}; return true;
    default: return false;
  }
}

constexpr PngText TEXTS[] = {{"Software", "Exported by VantorLib"}, {"Author", "Marrowgate"}};

// Starting and finishing the file are the encoder's steps: any failure there, a failed write
// included, is a PngEncoding error.
TextureError encoder_failure(PngEncoderError e) { return TextureError::png_encoding(std::move(e.message)); }

// Pixel data: a failed write is an Io error, anything else the encoder's.
TextureError pixel_failure(PngEncoderError e) {
  if (e.is_io) return TextureError::io_error(std::move(e.io));
  return TextureError::png_encoding(std::move(e.message));
}

}  // namespace

TextureResult<void> save_png(const Image& image, ByteWriter& writer) {
  PngFormat pf{};
  if (!png_format(image.format, pf)) {
    return fail(TextureError::unsupported_file_format(ImageFileType::Png, image.format));
  }
  const std::size_t n = std::min(image.frames.size(), MAX_WRITTEN_FRAMES);
  // Frames are stacked: 4 frames of 256 rows make a 1024-row image, which must fit the 32-bit
  // height field.
  const std::uint64_t height = std::uint64_t{image.height} * n;
  if (height > 0xFFFFFFFFu) {
    return fail(TextureError::png_encoding(fmt::format("image height {} exceeds 32 bits", height)));
  }
  PngHeader header;
  header.width = image.width;
  header.height = static_cast<std::uint32_t>(height);
  header.colour_type = pf.colour_type;
  header.bit_depth = pf.bit_depth;
  header.srgb = image.format == F::R8G8B8A8_UNORM_SRGB;
  auto encoder = PngEncoder::start(writer, header, TEXTS);
  if (!encoder) return fail(encoder_failure(std::move(encoder.error())));

  const std::uint64_t level0 = image_byte_size_u64(image.format, image.width, image.height);
  for (std::size_t i = 0; i < n; ++i) {
    const ImageFrame& frame = image.frames[i];
    // Each frame is checked as it is reached, so a short frame fails after earlier frames were
    // already encoded.
    if (frame.size() < level0) {
      return fail(TextureError::unsupported_unpack(
          fmt::format("frame {} holds {} bytes, level 0 needs {}", i, frame.size(), level0)));
    }
    if (pf.bit_depth != 16) {
      // Samples of 8 bits or fewer go straight from the frame, level 0 only.
      auto r = encoder->write(std::span<const std::uint8_t>(frame.data(), static_cast<std::size_t>(level0)));
      if (!r) return fail(pixel_failure(std::move(r.error())));
      continue;
    }
    // 16-bit samples are little-endian in the frame and big-endian in PNG.
    std::array<std::uint8_t, 16384> swapped;
    // The 16384-byte chunk is even, so a sample's two bytes are never split across chunks.
    for (std::size_t pos = 0; pos < level0; pos += swapped.size()) {
      const std::size_t len = std::min<std::size_t>(swapped.size(), static_cast<std::size_t>(level0 - pos));
      for (std::size_t k = 0; k + 1 < len; k += 2) {
        swapped[k] = frame[pos + k + 1];
        swapped[k + 1] = frame[pos + k];
      }
      auto r = encoder->write(std::span<const std::uint8_t>(swapped.data(), len));
      if (!r) return fail(pixel_failure(std::move(r.error())));
    }
  }
  if (auto r = encoder->finish(); !r) return fail(encoder_failure(std::move(r.error())));
  return {};
}

}  // namespace vantor::texture
