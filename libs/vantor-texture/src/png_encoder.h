#pragma once
// A fast PNG encoder: signature, IHDR, optional sRGB chunk, tEXt chunks, adaptive row
// filtering (the filter of least absolute sum per row), one zlib stream cut into IDAT chunks,
// IEND. The first megabyte of filtered rows decides the compressor: smooth data (low byte
// entropy) is held whole and compressed by libdeflate at level 4 for its ratio; noisy data, where
// matching gains little, is streamed through ISA-L's fast level 1 with IDAT chunks written as
// the output fills, in a small working set.
//
// Limits: width and height 1 to 2^31 - 1; smooth images are held filtered in memory until
// `finish` (about twice the raw image with the compressed copy). Each thread keeps one spare
// filtered-image buffer of up to 96 MiB for its next image. No interlacing.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/core/bulk_buffer.h"
#include "vantor/core/error.h"
#include "vantor/texture/byte_writer.h"

namespace vantor::texture {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colour_type = 6;  // 0 grey, 4 grey with alpha, 6 RGB with alpha
  std::uint8_t bit_depth = 8;    // 1, 8 or 16
  bool srgb = false;             // writes an sRGB chunk with rendering intent 0
};

struct PngText {
  std::string_view keyword;  // 1 to 79 Latin-1 bytes
  std::string_view text;
};

// Why the encoder refused or failed; `io` holds the writer's error when `is_io`.
struct PngEncoderError {
  std::string message;
  bool is_io = false;
  vantor::Error io;
};

template <class T>
using PngResult = std::expected<T, PngEncoderError>;

// A byte buffer left uninitialised on allocation: the encoder writes every byte it reads, and
// zero-filling (touching) tens of megabytes first would cost as much as the filtering. Bulk
// storage, so a large buffer takes its fresh pages as huge pages.
struct RawBuffer {
  vantor::BulkBytes bytes;

  std::uint8_t* data() noexcept { return bytes.data(); }
  const std::uint8_t* data() const noexcept { return bytes.data(); }
  std::size_t size() const noexcept { return bytes.size(); }
  bool empty() const noexcept { return bytes.empty(); }

  // Replaces the buffer by one of `n` bytes; throws std::bad_alloc.
  void allocate(std::size_t n) { bytes = vantor::uninitialized_bulk(n); }
};

struct IsalState;

class PngEncoder {
 public:
  // Validates the header and writes signature, IHDR, sRGB and the text chunks at once.
  static PngResult<PngEncoder> start(ByteWriter& writer, const PngHeader& header,
                                     std::span<const PngText> texts);

  PngEncoder(PngEncoder&&) noexcept;
  PngEncoder& operator=(PngEncoder&&) noexcept;
  ~PngEncoder();

  // Bytes of a raw row in this image (packed samples, no filter byte).
  std::uint64_t row_bytes() const noexcept { return row_bytes_; }

  // Takes pixel bytes, rows top to bottom, in pieces of any size; refuses more bytes than the
  // header promises.
  PngResult<void> write(std::span<const std::uint8_t> bytes);

  // Compresses, writes the IDAT chunks and IEND; fails when fewer bytes than promised arrived.
  PngResult<void> finish();

 private:
  PngEncoder() = default;
  enum class Mode : std::uint8_t {
    Undecided,  // filling the first window
    Buffered,   // the whole filtered image is kept for libdeflate
    Streamed,   // windows go to ISA-L as they fill
  };

  void filter_row(const std::uint8_t* row);
  PngResult<void> after_row();
  // Chooses the compressor from the window's entropy.
  PngResult<void> decide();
  // Compresses `size` bytes into the ISA-L stream and writes the output that is ready as IDAT
  // chunks; `last` ends the stream.
  PngResult<void> stream(const std::uint8_t* data, std::size_t size, bool last);
  // Order-0 entropy in bits a byte of the filtered rows of the first window.
  double sampled_entropy() const noexcept;

  ByteWriter* writer_ = nullptr;
  std::uint32_t height_ = 0;
  std::uint64_t row_bytes_ = 0;
  std::size_t bpp_ = 1;          // bytes per complete pixel for filtering (at least 1)
  std::uint32_t rows_done_ = 0;
  std::uint64_t filtered_size_ = 0;  // height x (filter byte + row bytes)
  Mode mode_ = Mode::Undecided;
  RawBuffer filtered_;     // the window, or the whole filtered image once Buffered
  std::size_t window_ = 0;  // bytes of `filtered_` in use: the window, or the whole image
  std::size_t used_ = 0;    // bytes of `filtered_` holding filtered rows
  std::unique_ptr<IsalState> isal_;
  std::vector<std::uint8_t> partial_;   // an incomplete row waiting for its rest
  std::vector<std::uint8_t> previous_;  // the previous raw row (zeros before the first)
  std::array<std::uint64_t, 256> histogram_{};  // bytes of the first window's filtered rows
  bool finished_ = false;
};

}  // namespace vantor::texture
