/*
 * Encodes an image as a deflate-compressed TIFF through libtiff, writing into an in-memory file.
 * Those bytes go to the ByteWriter in one call, after the encoder has closed. save_tiff sends
 * images of two or more frames to save_stacked, which copies level 0 of up to MAX_WRITTEN_FRAMES
 * frames into one tall single-frame image and calls save_tiff again. A single frame of a format
 * that tiff_format knows goes to write_single. The mem_* callbacks give libtiff a seekable,
 * write-only file over MemoryFile, and on_error gathers libtiff's messages there so each failure
 * can report them.
 */
#include "vantor/texture/image_file_type_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "image_levels.h"
#include "vantor/core/bulk_buffer.h"

// The profile bytes and size are defined outside this file; srgb_icc_profile only wraps them in a
// span.
extern const unsigned char vantor_srgb_icc_profile[];
extern const std::size_t vantor_srgb_icc_profile_size;

namespace vantor::texture {
namespace {

using F = ImageFormat;
// Written on its own for an image with no frames, or ahead of the error for an unsupported format.
constexpr std::uint8_t EMPTY_HEADER[8] = {0x49, 0x49, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr char SOFTWARE[] = "Exported by VantorLib";
constexpr char ARTIST[] = "Marrowgate";

// Layout tags for one format. Both R8G8B8A8 formats share one layout, and only the sRGB one adds
// the ICC profile.
struct TiffFormat {
  std::uint16_t photometric;
  std::uint16_t samples;
  std::uint16_t bits;
  std::uint16_t sample_format;
};

// Returns false for formats with no TIFF layout here, leaving out unchanged.
bool tiff_format(ImageFormat format, TiffFormat& out) noexcept {
  switch (format) {
    case F::R32G32B32A32_FLOAT: out = {PHOTOMETRIC_RGB, 4, 32, SAMPLEFORMAT_IEEEFP}; return true;
    case F::R16G16B16A16_UNORM: out = {PHOTOMETRIC_RGB, 4, 16, SAMPLEFORMAT_UINT}; return true;
    case F::R8G8B8A8_UNORM:
    case F::R8G8B8A8_UNORM_SRGB: out = {PHOTOMETRIC_RGB, 4, 8, SAMPLEFORMAT_UINT}; return true;
    case F::R32_FLOAT: out = {PHOTOMETRIC_MINISBLACK, 1, 32, SAMPLEFORMAT_IEEEFP}; return true;
    case F::R16_UNORM: out = {PHOTOMETRIC_MINISBLACK, 1, 16, SAMPLEFORMAT_UINT}; return true;
    case F::R8_UNORM: out = {PHOTOMETRIC_MINISBLACK, 1, 8, SAMPLEFORMAT_UINT}; return true;
    default: return false;
  }
}

// The seekable in-memory file the encoder writes to (bulk storage: growing it does not zero the
// bytes a write fills at once).
struct MemoryFile {
  vantor::BulkBytes bytes;
  // The write position may lie beyond the end after a seek; the next write then fills the gap.
  std::uint64_t pos = 0;
  // Set when growing the buffer fails. It is checked only after the encoder is closed, so a
  // failure during the final flush is caught too.
  bool failed = false;
  std::string errors;  // the encoder's messages, in order
};

// The file is opened for writing only, so reads return no bytes.
tmsize_t mem_read(thandle_t, void*, tmsize_t) { return 0; }

tmsize_t mem_write(thandle_t handle, void* data, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size < 0) return -1;
  const auto n = static_cast<std::uint64_t>(size);
  try {
    const std::size_t end = f->bytes.size();
    // The buffer grows only when a write reaches past the end; an overwrite inside the file keeps
    // its size.
    if (f->pos + n > end) {
      f->bytes.resize(static_cast<std::size_t>(f->pos + n));
      // A write after a seek past the end leaves a gap, which reads as zero.
      if (f->pos > end) std::memset(f->bytes.data() + end, 0, static_cast<std::size_t>(f->pos - end));
    }
  } catch (const std::bad_alloc&) {
    f->failed = true;
    return -1;
  }
  if (n != 0) std::memcpy(f->bytes.data() + f->pos, data, static_cast<std::size_t>(n));
  // Example: 100 bytes written at pos 4 of a 50-byte file grow it to 104 bytes and leave pos at
  // 104.
  f->pos += n;
  return size;
}

toff_t mem_seek(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  // Any other whence, SEEK_SET included, counts from 0; the new position is not bounded by the
  // size.
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->bytes.size();
  f->pos = base + offset;
  return f->pos;
}

int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Mapping is declined, so libtiff uses the read and write callbacks.
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

// user_data is the MemoryFile passed with the open options; a message longer than the 512-byte
// buffer is cut off.
int on_error(TIFF*, void* user_data, const char* module, const char* fmt_text, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user_data);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt_text, ap);
  // Messages are joined with a semicolon, each prefixed by its module name when it has one.
  if (!f->errors.empty()) f->errors += "; ";
  if (module != nullptr && *module != '\0') {
    f->errors += module;
    f->errors += ": ";
  }
  f->errors += text;
  return 1;
}

// Warnings are dropped.
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Used through unique_ptr, so every early return in write_single still closes the encoder.
struct TiffCloser {
  void operator()(TIFF* t) const noexcept { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const noexcept { TIFFOpenOptionsFree(o); }
};

// Adds the ICC profile tag (34675, UNDEFINED, 3144 bytes of the sRGB profile).
bool write_icc_profile_tag(TIFF* tif) {
  const auto profile = srgb_icc_profile();
  return TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()),
                      profile.data()) == 1;
}

TextureResult<void> write_single(const Image& image, const ImageFrame& frame, const TiffFormat& tf,
                                 ByteWriter& writer) {
  MemoryFile file;
  // Declared before tif, so the options outlive the encoder handle when both leave scope.
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return fail(TextureError::tiff_encoding("cannot allocate encoder options"));
  // &file is the user data, so on_error appends to this call's own MemoryFile.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &file);
  // Mode wl opens for writing in little-endian byte order; every callback receives &file as its
  // handle.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "wl", &file, mem_read, mem_write,
                                                          mem_seek, mem_close, mem_size, mem_map,
                                                          mem_unmap, options.get()));
  // If libtiff reported why the open failed, that text becomes the error; otherwise a fixed
  // message is used.
  if (!tif) return fail(TextureError::tiff_encoding(file.errors.empty() ? "cannot start the file" : file.errors));

  const std::uint64_t bytes_per_sample = tf.bits / 8;
  const std::uint64_t row_bytes = std::uint64_t{image.width} * tf.samples * bytes_per_sample;
  const std::uint64_t needed = row_bytes * image.height;
  // Checked after the open, so these early returns still close the encoder through tif.
  if (image.width == 0 || image.height == 0) {
    return fail(TextureError::tiff_encoding(fmt::format("invalid image size {} x {}", image.width, image.height)));
  }
  if (frame.size() < needed) {
    return fail(TextureError::tiff_encoding("Input data slice is undersized for provided dimensions"));
  }
  // About 64 KiB of raw data per strip, at least one row.
  const std::uint32_t rows_per_strip =
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(65536 / std::max<std::uint64_t>(row_bytes, 1), 1, image.height));

  // The && chain stops at the first field libtiff rejects. It sets deflate at quality 1 with no
  // predictor, and a resolution of 1 with no unit.
  bool ok = TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, image.height) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, tf.bits) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, tf.samples) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, tf.sample_format) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, tf.photometric) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_ZIPQUALITY, 1) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_PREDICTOR, PREDICTOR_NONE) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, rows_per_strip) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, 1.0) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, 1.0) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_SOFTWARE, SOFTWARE) == 1 &&
            TIFFSetField(tif.get(), TIFFTAG_ARTIST, ARTIST) == 1;
  // Four-sample layouts mark the fourth sample as unassociated alpha.
  if (ok && tf.samples == 4) {
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    ok = TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, 1, extra) == 1;
  }
  // Only the sRGB format embeds the ICC profile.
  if (ok && image.format == F::R8G8B8A8_UNORM_SRGB) ok = write_icc_profile_tag(tif.get());
  if (!ok) return fail(TextureError::tiff_encoding(file.errors.empty() ? "cannot set the image fields" : file.errors));

  // Example: 1024-wide RGBA8 rows are 4096 bytes, giving 16 rows per strip, so 1000 rows make 63
  // strips with 8 rows in the last. A row over 64 KiB still gets a strip to itself.
  const std::uint32_t strips = static_cast<std::uint32_t>((std::uint64_t{image.height} + rows_per_strip - 1) / rows_per_strip);
  for (std::uint32_t s = 0; s < strips; ++s) {
    const std::uint64_t first = std::uint64_t{s} * rows_per_strip;
    // The last strip may hold fewer rows than rows_per_strip.
    const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, image.height - first);
    // libtiff takes a non-const pointer but does not change the data when it compresses.
    void* data = const_cast<std::uint8_t*>(frame.data() + first * row_bytes);
    if (TIFFWriteEncodedStrip(tif.get(), s, data, static_cast<tmsize_t>(rows * row_bytes)) < 0) {
      return fail(TextureError::tiff_encoding(file.errors.empty() ? "cannot write a strip" : file.errors));
    }
  }
  // Writes the single image directory after all the strips.
  if (TIFFWriteDirectory(tif.get()) != 1) {
    return fail(TextureError::tiff_encoding(file.errors.empty() ? "cannot write the directory" : file.errors));
  }
  // Closing flushes libtiff's remaining output into file.bytes, so the buffer is complete only
  // after this reset.
  tif.reset();
  if (file.failed) return fail(TextureError::tiff_encoding("out of memory while encoding"));
  // The whole encoded file goes to the writer in one call.
  if (auto r = writer.write(file.bytes); !r) return fail(TextureError::tiff_encoding(r.error().message()));
  return {};
}

// Builds one image of height image.height times n from level 0 of each frame, copied in order,
// then encodes it as a single frame. Example: six 256 x 256 RGBA8 faces are 262144 bytes each and
// make a 256 x 1536 image.
TextureResult<void> save_stacked(const Image& image, ByteWriter& writer) {
  const std::size_t n = std::min(image.frames.size(), MAX_WRITTEN_FRAMES);
  const std::uint64_t height = std::uint64_t{image.height} * n;
  // The stacked height must fit the 32-bit height of an Image.
  if (height > 0xFFFFFFFFu) {
    return fail(TextureError::invalid_dimensions(image.width, 0xFFFFFFFFu));
  }
  auto stacked = Image::create(image.format, image.width, static_cast<std::uint32_t>(height), 1);
  if (!stacked) return fail(std::move(stacked.error()));
  auto made = stacked->create_frame();
  if (!made) return fail(std::move(made.error()));
  ImageFrame& target = **made;
  const std::uint64_t s = image_byte_size_u64(image.format, image.width, image.height);
  std::uint64_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ImageFrame& frame = image.frames[i];
    if (frame.size() < s) {
      return fail(TextureError::unsupported_unpack(
          fmt::format("frame {} holds {} bytes, level 0 needs {}", i, frame.size(), s)));
    }
    // Guards the copy against a target smaller than n times s; the subtraction form cannot
    // overflow.
    if (s > target.size() - pos) return fail(TextureError::write_overrun());
    std::memcpy(target.data() + pos, frame.data(), static_cast<std::size_t>(s));
    pos += s;
  }
  // The stacked image has one frame, so this call takes the single-frame path, including its
  // refusal of unsupported formats.
  return save_tiff(*stacked, writer);
}

}  // namespace

std::span<const std::uint8_t> srgb_icc_profile() noexcept {
  return {vantor_srgb_icc_profile, vantor_srgb_icc_profile_size};
}

TextureResult<void> save_tiff(const Image& image, ByteWriter& writer) {
  // The frame count is checked first, so a multi-frame image is stacked whatever its format.
  if (image.frames.size() >= 2) return save_stacked(image, writer);
  TiffFormat tf{};
  if (image.frames.empty() || !tiff_format(image.format, tf)) {
    // The header is written even for an unsupported format, before the error is returned.
    if (auto r = writer.write(EMPTY_HEADER, sizeof EMPTY_HEADER); !r) {
      return fail(TextureError::tiff_encoding(r.error().message()));
    }
    if (image.frames.empty()) return {};
    return fail(TextureError::unsupported_file_format(ImageFileType::Tiff, image.format));
  }
  return write_single(image, image.frames[0], tf, writer);
}

}  // namespace vantor::texture
