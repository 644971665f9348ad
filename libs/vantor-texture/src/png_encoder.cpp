#include "png_encoder.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <new>

#include <fmt/format.h>

namespace vantor::texture {
namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t IDAT_SIZE = std::size_t{1} << 20;
constexpr std::size_t STREAM_OUT_SIZE = std::size_t{1} << 18;  // IDAT size of streamed images
constexpr std::size_t WINDOW_SIZE = std::size_t{1} << 20;      // filtered bytes that decide
// Each thread keeps its largest filtered-image buffer up to this size for the next image: an
// export encodes many images one after another on each worker, and fresh pages of a new buffer
// cost as much as the filtering itself.
constexpr std::size_t SPARE_LIMIT = std::size_t{96} << 20;

thread_local RawBuffer t_spare;

// A buffer of at least `n` bytes: the thread's spare when it is large enough; throws
// std::bad_alloc.
RawBuffer take_buffer(std::size_t n) {
  if (!t_spare.empty() && t_spare.size() >= n) return std::move(t_spare);
  RawBuffer b;
  b.allocate(n);
  return b;
}

// Keeps `b` as the thread's spare when it is the largest within the limit.
void keep_spare(RawBuffer&& b) noexcept {
  if (!b.empty() && b.size() <= SPARE_LIMIT && (t_spare.empty() || b.size() > t_spare.size())) t_spare = std::move(b);
}
constexpr std::uint32_t PNG_MAX_SIDE = 0x7FFFFFFFu;
// Filtered data above this order-0 entropy (bits a byte) is mostly noise: LZ matching finds
// little in it, so a fast Huffman-dominated coder gives about the same size several times faster.
constexpr double NOISY_ENTROPY = 3.5;

PngEncoderError refused(std::string message) { return PngEncoderError{std::move(message), false, {}}; }
PngEncoderError io_failure(vantor::Error e) {
  return PngEncoderError{e.message(), true, std::move(e)};
}

void put_u32be(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// One chunk: length, type, data, CRC of type and data.
PngResult<void> write_chunk(ByteWriter& writer, const char (&type)[5],
                            std::span<const std::uint8_t> data) {
  std::uint8_t head[8];
  put_u32be(head, static_cast<std::uint32_t>(data.size()));
  std::memcpy(head + 4, type, 4);
  std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
  std::uint8_t tail[4];
  put_u32be(tail, crc);
  if (auto r = writer.write(head, 8); !r) return std::unexpected(io_failure(r.error()));
  if (!data.empty()) {
    if (auto r = writer.write(data); !r) return std::unexpected(io_failure(r.error()));
  }
  if (auto r = writer.write(tail, 4); !r) return std::unexpected(io_failure(r.error()));
  return {};
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// The zlib stream of `data` at libdeflate level 4 (good ratio on smooth, repetitive data).
PngResult<std::size_t> compress_libdeflate(const RawBuffer& data, std::size_t data_size, RawBuffer& out) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(4));
  if (!compressor) return std::unexpected(refused("cannot start the compressor"));
  try {
    out.allocate(libdeflate_zlib_compress_bound(compressor.get(), data_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(refused("cannot allocate the compressed buffer"));
  }
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), data.data(), data_size, out.data(), out.size());
  if (size == 0) return std::unexpected(refused("compression failed"));
  return size;
}

}  // namespace

double PngEncoder::sampled_entropy() const noexcept {
  std::uint64_t total = 0;
  for (std::uint64_t c : histogram_) total += c;
  if (total == 0) return 0.0;
  double h = 0.0;
  for (std::uint64_t c : histogram_) {
    if (c == 0) continue;
    const double p = static_cast<double>(c) / static_cast<double>(total);
    h -= p * std::log2(p);
  }
  return h;
}

// One ISA-L deflate stream with its level buffer and output buffer (kept at a fixed address).
struct IsalState {
  isal_zstream stream;
  std::vector<std::uint8_t> level_buffer;
  RawBuffer out;
};

PngEncoder::PngEncoder(PngEncoder&&) noexcept = default;
PngEncoder& PngEncoder::operator=(PngEncoder&&) noexcept = default;
PngEncoder::~PngEncoder() { keep_spare(std::move(filtered_)); }

PngResult<PngEncoder> PngEncoder::start(ByteWriter& writer, const PngHeader& header,
                                        std::span<const PngText> texts) {
  if (header.width == 0 || header.height == 0) {
    return std::unexpected(refused(fmt::format("invalid image size {} x {}", header.width, header.height)));
  }
  if (header.width > PNG_MAX_SIDE || header.height > PNG_MAX_SIDE) {
    return std::unexpected(refused(fmt::format("image size {} x {} exceeds PNG limits", header.width, header.height)));
  }
  std::uint32_t channels = 0;
  switch (header.colour_type) {
    case 0: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return std::unexpected(refused(fmt::format("unsupported colour type {}", header.colour_type)));
  }
  const bool depth_ok = header.bit_depth == 8 || header.bit_depth == 16 ||
                        (header.colour_type == 0 && header.bit_depth == 1);
  if (!depth_ok) {
    return std::unexpected(refused(fmt::format("bit depth {} not allowed with colour type {}",
                                               header.bit_depth, header.colour_type)));
  }
  for (const PngText& t : texts) {
    if (t.keyword.empty() || t.keyword.size() > 79 || t.keyword.find('\0') != std::string_view::npos ||
        t.text.find('\0') != std::string_view::npos) {
      return std::unexpected(refused("invalid text chunk"));
    }
  }

  PngEncoder encoder;
  encoder.writer_ = &writer;
  encoder.height_ = header.height;
  encoder.row_bytes_ = (std::uint64_t{header.width} * channels * header.bit_depth + 7) / 8;
  encoder.bpp_ = std::max<std::size_t>(1, channels * header.bit_depth / 8);
  const std::uint64_t filtered_size = std::uint64_t{header.height} * (encoder.row_bytes_ + 1);
  encoder.filtered_size_ = filtered_size;
  try {
    if (filtered_size > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    const std::uint64_t window = std::min<std::uint64_t>(filtered_size, std::max<std::uint64_t>(WINDOW_SIZE, encoder.row_bytes_ + 1));
    encoder.filtered_ = take_buffer(static_cast<std::size_t>(window));
    encoder.window_ = static_cast<std::size_t>(window);
    encoder.previous_.assign(static_cast<std::size_t>(encoder.row_bytes_), 0);
    encoder.partial_.reserve(static_cast<std::size_t>(encoder.row_bytes_));
  } catch (const std::bad_alloc&) {
    return std::unexpected(refused(fmt::format("cannot allocate {} bytes for the image", filtered_size)));
  }

  if (auto r = writer.write(SIGNATURE, sizeof SIGNATURE); !r) return std::unexpected(io_failure(r.error()));
  std::uint8_t ihdr[13];
  put_u32be(ihdr, header.width);
  put_u32be(ihdr + 4, header.height);
  ihdr[8] = header.bit_depth;
  ihdr[9] = header.colour_type;
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering
  ihdr[12] = 0;  // no interlace
  if (auto r = write_chunk(writer, "IHDR", ihdr); !r) return std::unexpected(r.error());
  if (header.srgb) {
    const std::uint8_t intent[1] = {0};  // perceptual
    if (auto r = write_chunk(writer, "sRGB", intent); !r) return std::unexpected(r.error());
  }
  std::vector<std::uint8_t> text;
  for (const PngText& t : texts) {
    text.assign(t.keyword.begin(), t.keyword.end());
    text.push_back(0);
    text.insert(text.end(), t.text.begin(), t.text.end());
    if (auto r = write_chunk(writer, "tEXt", text); !r) return std::unexpected(r.error());
  }
  return encoder;
}

namespace {

inline std::uint32_t abs8(int v) noexcept {
  const auto b = static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
  return static_cast<std::uint32_t>(b < 0 ? -b : b);
}

// The Paeth predictor in byte and 16-bit arithmetic (vectorizes well).
inline std::uint8_t paeth_byte(std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept {
  const std::int16_t pa = static_cast<std::int16_t>(b > c ? b - c : c - b);
  const std::int16_t pb = static_cast<std::int16_t>(a > c ? a - c : c - a);
  const std::int16_t pcv = static_cast<std::int16_t>(std::int16_t(a) + std::int16_t(b) - 2 * std::int16_t(c));
  const std::int16_t pc = static_cast<std::int16_t>(pcv < 0 ? -pcv : pcv);
  const std::uint8_t bc = pb <= pc ? b : c;
  return (pa <= pb && pa <= pc) ? a : bc;
}

// The filter loops get an AVX2 copy chosen at load time by an ifunc resolver. ThreadSanitizer
// builds keep the default copy only: a resolver runs before the sanitizer's runtime is up, and
// the instrumented resolver would crash the program at load.
#if defined(__SANITIZE_THREAD__)
#define VANTOR_AVX2_CLONES
#else
#define VANTOR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// |v| of a filtered byte read as a signed value, in byte arithmetic (128 stays 128).
inline std::uint8_t abs8u(std::uint8_t d) noexcept {
  const auto neg = static_cast<std::uint8_t>(0u - d);
  return d < neg ? d : neg;
}

// Sums of the five filtered forms of bytes [begin, end) of a row, each byte read as a signed
// value (the usual filter-choice heuristic); `begin` is at least `bpp`. Written in byte and
// 16-bit arithmetic without branches so that the compiler vectorizes it (and builds an AVX2
// copy chosen at run time); the range is short enough for 32-bit sums.
VANTOR_AVX2_CLONES
void filter_sums(const std::uint8_t* __restrict row, const std::uint8_t* __restrict up,
                 std::size_t begin, std::size_t end, std::size_t bpp, std::uint64_t sums[5]) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint8_t a = row[i - bpp];
    const std::uint8_t b = up[i];
    const std::uint8_t c = up[i - bpp];
    const std::uint8_t x = row[i];
    const auto average = static_cast<std::uint8_t>((a & b) + ((a ^ b) >> 1));
    const std::uint8_t pred = paeth_byte(a, b, c);
    s0 += abs8u(x);
    s1 += abs8u(static_cast<std::uint8_t>(x - a));
    s2 += abs8u(static_cast<std::uint8_t>(x - b));
    s3 += abs8u(static_cast<std::uint8_t>(x - average));
    s4 += abs8u(static_cast<std::uint8_t>(x - pred));
  }
  sums[0] += s0;
  sums[1] += s1;
  sums[2] += s2;
  sums[3] += s3;
  sums[4] += s4;
}

// Writes the row filtered with `filter` to `out`.
VANTOR_AVX2_CLONES
void apply_filter(std::uint8_t filter, const std::uint8_t* __restrict row, const std::uint8_t* __restrict up,
                  std::size_t n, std::size_t bpp, std::uint8_t* __restrict out) {
  const std::size_t head = std::min(bpp, n);
  switch (filter) {
    case 0:
      std::memcpy(out, row, n);
      return;
    case 1:
      for (std::size_t i = 0; i < head; ++i) out[i] = row[i];
      for (std::size_t i = head; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
      return;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      return;
    case 3:
      for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (up[i] >> 1));
      for (std::size_t i = head; i < n; ++i) {
        const std::uint8_t a = row[i - bpp];
        const std::uint8_t b = up[i];
        out[i] = static_cast<std::uint8_t>(row[i] - static_cast<std::uint8_t>((a & b) + ((a ^ b) >> 1)));
      }
      return;
    default:
      for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
      for (std::size_t i = head; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - paeth_byte(row[i - bpp], up[i], up[i - bpp]));
      }
      return;
  }
}

}  // namespace

void PngEncoder::filter_row(const std::uint8_t* row) {
  const std::size_t n = static_cast<std::size_t>(row_bytes_);
  const std::size_t bpp = bpp_;
  const std::uint8_t* up = previous_.data();
  std::uint64_t sums[5] = {0, 0, 0, 0, 0};
  const std::size_t head = std::min(bpp, n);
  for (std::size_t i = 0; i < head; ++i) {  // no pixel to the left: a = c = 0
    sums[0] += abs8(row[i]);
    sums[1] += abs8(row[i]);
    sums[2] += abs8(row[i] - up[i]);
    sums[3] += abs8(row[i] - (up[i] >> 1));
    sums[4] += abs8(row[i] - up[i]);
  }
  constexpr std::size_t CHUNK = std::size_t{1} << 20;  // 2^20 x 128 fits 32 bits
  for (std::size_t begin = head; begin < n; begin += CHUNK) {
    filter_sums(row, up, begin, std::min(n, begin + CHUNK), bpp, sums);
  }
  std::uint8_t best = 0;
  for (std::uint8_t f = 1; f < 5; ++f) {
    if (sums[f] < sums[best]) best = f;
  }
  std::uint8_t* out = filtered_.data() + used_;
  used_ += n + 1;
  out[0] = best;
  apply_filter(best, row, up, n, bpp, out + 1);
  if (mode_ == Mode::Undecided) {  // the rows of the first window decide the compressor
    for (std::size_t i = 1; i <= n; ++i) ++histogram_[out[i]];
  }
  std::memcpy(previous_.data(), row, n);
  ++rows_done_;
}

PngResult<void> PngEncoder::after_row() {
  const std::size_t next = static_cast<std::size_t>(row_bytes_) + 1;
  if (rows_done_ == height_ || used_ + next <= window_) return {};
  if (mode_ == Mode::Undecided) return decide();
  if (mode_ == Mode::Streamed) {
    auto r = stream(filtered_.data(), used_, false);
    used_ = 0;
    return r;
  }
  return {};
}

PngResult<void> PngEncoder::decide() {
  if (sampled_entropy() > NOISY_ENTROPY) {
    mode_ = Mode::Streamed;
    try {
      isal_ = std::make_unique<IsalState>();
      isal_->level_buffer.resize(ISAL_DEF_LVL1_DEFAULT);
      isal_->out.allocate(STREAM_OUT_SIZE);
    } catch (const std::bad_alloc&) {
      return std::unexpected(refused("cannot allocate the compressor"));
    }
    isal_deflate_init(&isal_->stream);
    isal_->stream.level = 1;
    isal_->stream.level_buf = isal_->level_buffer.data();
    isal_->stream.level_buf_size = static_cast<std::uint32_t>(isal_->level_buffer.size());
    isal_->stream.gzip_flag = IGZIP_ZLIB;
    isal_->stream.flush = NO_FLUSH;
    if (rows_done_ == height_) return {};  // finish streams the window as the last piece
    auto r = stream(filtered_.data(), used_, false);
    used_ = 0;
    return r;
  }
  mode_ = Mode::Buffered;
  if (filtered_.size() >= filtered_size_) {
    window_ = static_cast<std::size_t>(filtered_size_);
    return {};
  }
  RawBuffer whole;
  try {
    whole = take_buffer(static_cast<std::size_t>(filtered_size_));
  } catch (const std::bad_alloc&) {
    return std::unexpected(refused(fmt::format("cannot allocate {} bytes for the image", filtered_size_)));
  }
  std::memcpy(whole.data(), filtered_.data(), used_);
  keep_spare(std::move(filtered_));
  filtered_ = std::move(whole);
  window_ = static_cast<std::size_t>(filtered_size_);
  return {};
}

PngResult<void> PngEncoder::stream(const std::uint8_t* data, std::size_t size, bool last) {
  isal_zstream& s = isal_->stream;
  constexpr std::size_t STEP = std::size_t{1} << 30;  // the stream counts in 32 bits
  std::size_t pos = 0;
  do {
    const std::size_t len = std::min(STEP, size - pos);
    s.next_in = const_cast<std::uint8_t*>(data + pos);
    s.avail_in = static_cast<std::uint32_t>(len);
    pos += len;
    s.end_of_stream = last && pos == size ? 1 : 0;
    do {
      s.next_out = isal_->out.data();
      s.avail_out = static_cast<std::uint32_t>(isal_->out.size());
      if (isal_deflate(&s) != COMP_OK) return std::unexpected(refused("compression failed"));
      const std::size_t produced = isal_->out.size() - s.avail_out;
      if (produced != 0) {
        auto r = write_chunk(*writer_, "IDAT", std::span<const std::uint8_t>(isal_->out.data(), produced));
        if (!r) return r;
      }
    } while (s.avail_in > 0 || (s.end_of_stream != 0 && s.internal_state.state != ZSTATE_END));
  } while (pos < size);
  return {};
}

PngResult<void> PngEncoder::write(std::span<const std::uint8_t> bytes) {
  if (finished_) return std::unexpected(refused("write after finish"));
  const std::size_t n = static_cast<std::size_t>(row_bytes_);
  const std::uint64_t remaining = (std::uint64_t{height_} - rows_done_) * row_bytes_ - partial_.size();
  if (bytes.size() > remaining) return std::unexpected(refused("more image data than the header promises"));
  std::size_t pos = 0;
  if (!partial_.empty()) {
    const std::size_t take = std::min(bytes.size(), n - partial_.size());
    partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    pos = take;
    if (partial_.size() < n) return {};
    filter_row(partial_.data());
    partial_.clear();
    if (auto r = after_row(); !r) return r;
  }
  while (bytes.size() - pos >= n) {
    filter_row(bytes.data() + pos);
    pos += n;
    if (auto r = after_row(); !r) return r;
  }
  partial_.insert(partial_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return {};
}

PngResult<void> PngEncoder::finish() {
  if (finished_) return std::unexpected(refused("finished twice"));
  finished_ = true;
  if (rows_done_ != height_ || !partial_.empty()) {
    return std::unexpected(refused(fmt::format("image data ended after {} of {} rows", rows_done_, height_)));
  }
  if (mode_ == Mode::Undecided) {
    if (auto r = decide(); !r) return r;
  }
  if (mode_ == Mode::Streamed) {
    if (auto r = stream(filtered_.data(), used_, true); !r) return r;
    return write_chunk(*writer_, "IEND", {});
  }
  RawBuffer compressed;
  auto compressed_size = compress_libdeflate(filtered_, used_, compressed);
  if (!compressed_size) return std::unexpected(compressed_size.error());
  const std::size_t size = *compressed_size;
  keep_spare(std::move(filtered_));
  filtered_ = RawBuffer{};
  for (std::size_t pos = 0; pos < size; pos += IDAT_SIZE) {
    const std::size_t len = std::min(IDAT_SIZE, size - pos);
    if (auto r = write_chunk(*writer_, "IDAT", std::span<const std::uint8_t>(compressed.data() + pos, len)); !r) {
      return r;
    }
  }
  return write_chunk(*writer_, "IEND", {});
}

}  // namespace vantor::texture
