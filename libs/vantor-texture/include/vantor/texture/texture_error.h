#pragma once
// The one error of the image subsystem: every image operation, conversion and writer returns
// its failures as a TextureError value with one kind per cause and the offending value.

#include <cstdint>
#include <expected>
#include <string>

#include "vantor/core/error.h"

namespace vantor::texture {

enum class ImageFormat : std::uint32_t;
enum class ImageFileType : std::uint8_t;

enum class TextureErrorKind : std::uint8_t {
  InvalidFormatChange,    // `format`: the format that cannot be taken on
  UnsupportedFormat,      // `format`: the format this operation cannot handle
  InvalidDimensions,      // `width`, `height`: the refused sizes
  InvalidMipmaps,         // a mip count of 0
  UnsupportedFileFormat,  // `file_type`, `format`: a writer given a format it does not store
  UnsupportedUnpack,      // no widening rule, a frame shorter than its level 0, a failed read-back
  UnsupportedFileType,    // a file type without a writer
  Io,                     // `io`: a failed write or an overrun of an in-memory copy
  PngEncoding,            // `detail`: the PNG encoder's error
  AllocationFailed,       // `requested`: the byte count that could not be reserved
  TiffEncoding,           // `detail`: the TIFF encoder's error
};

struct TextureError {
  TextureErrorKind kind = TextureErrorKind::Io;
  ImageFormat format{};
  ImageFileType file_type{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t requested = 0;
  vantor::Error io;    // for Io: the writer's error (kind and message)
  std::string detail;  // the encoder's message, or a note on why the operation failed

  static TextureError invalid_format_change(ImageFormat format);
  static TextureError unsupported_format(ImageFormat format, std::string detail = {});
  static TextureError invalid_dimensions(std::uint32_t width, std::uint32_t height);
  static TextureError invalid_mipmaps();
  static TextureError unsupported_file_format(ImageFileType file_type, ImageFormat format);
  static TextureError unsupported_unpack(std::string detail = {});
  static TextureError unsupported_file_type();
  static TextureError io_error(vantor::Error error);
  // The overrun of an in-memory copy while reading ("failed to fill whole buffer").
  static TextureError read_overrun();
  // The overrun of an in-memory copy while writing ("failed to write whole buffer").
  static TextureError write_overrun();
  static TextureError png_encoding(std::string detail);
  static TextureError allocation_failed(std::uint64_t requested);
  static TextureError tiff_encoding(std::string detail);

  // A one-line description for logs and message boxes.
  std::string message() const;

  friend bool operator==(const TextureError&, const TextureError&) = default;
};

template <class T>
using TextureResult = std::expected<T, TextureError>;

inline std::unexpected<TextureError> fail(TextureError error) {
  return std::unexpected<TextureError>(std::move(error));
}

}  // namespace vantor::texture
