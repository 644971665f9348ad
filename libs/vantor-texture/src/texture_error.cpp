/*
 * Builds texture errors and renders them as text. Each factory default-constructs a TextureError
 * and sets its kind and the fields for that kind. message() formats those fields, then appends any
 * detail after a colon.
 */
#include "vantor/texture/texture_error.h"

#include <fmt/format.h>

#include "vantor/texture/image_format.h"

namespace vantor::texture {

TextureError TextureError::invalid_format_change(ImageFormat format) {
  TextureError e;
  e.kind = TextureErrorKind::InvalidFormatChange;
  e.format = format;
  return e;
}

TextureError TextureError::unsupported_format(ImageFormat format, std::string detail) {
  TextureError e;
  e.kind = TextureErrorKind::UnsupportedFormat;
  e.format = format;
  e.detail = std::move(detail);
  return e;
}

TextureError TextureError::invalid_dimensions(std::uint32_t width, std::uint32_t height) {
  TextureError e;
  e.kind = TextureErrorKind::InvalidDimensions;
  e.width = width;
  e.height = height;
  return e;
}

TextureError TextureError::invalid_mipmaps() {
  TextureError e;
  e.kind = TextureErrorKind::InvalidMipmaps;
  return e;
}

// Both the file type and the pixel format appear in the message.
TextureError TextureError::unsupported_file_format(ImageFileType file_type, ImageFormat format) {
  TextureError e;
  e.kind = TextureErrorKind::UnsupportedFileFormat;
  e.file_type = file_type;
  e.format = format;
  return e;
}

TextureError TextureError::unsupported_unpack(std::string detail) {
  TextureError e;
  e.kind = TextureErrorKind::UnsupportedUnpack;
  e.detail = std::move(detail);
  return e;
}

// Leaves file_type at its default; the caller sets it afterwards, as Image::save does, because the
// message names the file type.
TextureError TextureError::unsupported_file_type() {
  TextureError e;
  e.kind = TextureErrorKind::UnsupportedFileType;
  return e;
}

TextureError TextureError::io_error(vantor::Error error) {
  TextureError e;
  e.kind = TextureErrorKind::Io;
  e.io = std::move(error);
  return e;
}

// An Io error wrapping an UnexpectedEof core error, so message() takes its text from the wrapped
// error.
TextureError TextureError::read_overrun() {
  return io_error(vantor::Error{vantor::ErrorKind::UnexpectedEof, 0, 0, "failed to fill whole buffer"});
}

// Same shape as read_overrun, with TooLarge as the core error kind.
TextureError TextureError::write_overrun() {
  return io_error(vantor::Error{vantor::ErrorKind::TooLarge, 0, 0, "failed to write whole buffer"});
}

TextureError TextureError::png_encoding(std::string detail) {
  TextureError e;
  e.kind = TextureErrorKind::PngEncoding;
  e.detail = std::move(detail);
  return e;
}

// requested is a byte count, and the message reports it as bytes.
TextureError TextureError::allocation_failed(std::uint64_t requested) {
  TextureError e;
  e.kind = TextureErrorKind::AllocationFailed;
  e.requested = requested;
  return e;
}

TextureError TextureError::tiff_encoding(std::string detail) {
  TextureError e;
  e.kind = TextureErrorKind::TiffEncoding;
  e.detail = std::move(detail);
  return e;
}

namespace {
// Prints the format's name with its number, or only the number when image_format_name returns
// empty: an unnamed value 7 prints as format 7.
std::string format_text(ImageFormat format) {
  const std::string_view name = image_format_name(format);
  const auto n = static_cast<std::uint32_t>(format);
  if (name.empty()) return fmt::format("format {}", n);
  return fmt::format("{} ({})", name, n);
}
}  // namespace

// Builds the text from the kind and the fields its factory set; a detail is appended for any kind,
// not only for kinds whose factories take one.
std::string TextureError::message() const {
  std::string text;
  switch (kind) {
    case TextureErrorKind::InvalidFormatChange:
      text = fmt::format("invalid format change to {}", format_text(format));
      break;
    case TextureErrorKind::UnsupportedFormat:
      text = fmt::format("unsupported format {}", format_text(format));
      break;
    case TextureErrorKind::InvalidDimensions:
      text = fmt::format("invalid image dimensions {} x {}", width, height);
      break;
    case TextureErrorKind::InvalidMipmaps:
      text = "invalid mip level count 0";
      break;
    case TextureErrorKind::UnsupportedFileFormat:
      text = fmt::format("{} files cannot store {}", image_file_type_text(file_type), format_text(format));
      break;
    case TextureErrorKind::UnsupportedUnpack:
      text = "image data cannot be unpacked";
      break;
    case TextureErrorKind::UnsupportedFileType:
      text = fmt::format("no writer for {} files", image_file_type_text(file_type));
      break;
    // Io errors take the wrapped error's message as the whole text, before any detail.
    case TextureErrorKind::Io:
      text = io.message();
      break;
    // Fixed text; the reason given to png_encoding arrives only through detail.
    case TextureErrorKind::PngEncoding:
      text = "PNG encoding failed";
      break;
    case TextureErrorKind::AllocationFailed:
      text = fmt::format("could not allocate {} bytes", requested);
      break;
    case TextureErrorKind::TiffEncoding:
      text = "TIFF encoding failed";
      break;
  }
  // For example, unsupported_format with an unnamed value 7 and detail x yields unsupported format
  // format 7: x.
  if (!detail.empty()) text += fmt::format(": {}", detail);
  return text;
}

}  // namespace vantor::texture
