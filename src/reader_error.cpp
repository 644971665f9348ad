/*
 * Builds ReaderError values and renders them as one line of text. The factories fill the fields in
 * declaration order (kind, io_kind, os_error, value, context); the image, image-export and writer
 * kinds instead start from a default error and set only kind plus texture or cause. Kinds other
 * than Io leave io_kind at Os, which message() does not look at for them. message() picks a text
 * by kind, and for Io by io_kind, then appends the context in brackets.
 */
#include "reader_error.h"

#include <fmt/format.h>

#include <cstring>

namespace duskreaver {

// The errno value goes in os_error; message() turns it into text with strerror.
ReaderError ReaderError::os(int os_error, std::string context) {
  return {ReaderErrorKind::Io, IoErrorKind::Os, os_error, 0, std::move(context)};
}

// The number of bytes wanted is kept in value, but message() prints only the fixed text and the
// context.
ReaderError ReaderError::unexpected_eof(std::uint64_t value, std::string context) {
  return {ReaderErrorKind::Io, IoErrorKind::UnexpectedEof, 0, value, std::move(context)};
}

// This is an Io error with the IoErrorKind InvalidData, which is distinct from
// ReaderErrorKind::InvalidData built by invalid_data.
ReaderError ReaderError::invalid_text(std::uint64_t offset, std::string context) {
  return {ReaderErrorKind::Io, IoErrorKind::InvalidData, 0, offset, std::move(context)};
}

// It carries no context, so the message is only the size, e.g. "out of memory (4096 bytes)".
ReaderError ReaderError::out_of_memory(std::uint64_t size) {
  return {ReaderErrorKind::Io, IoErrorKind::OutOfMemory, 0, size, {}};
}

ReaderError ReaderError::decompression(std::uint64_t result) {
  return {ReaderErrorKind::Decompression, IoErrorKind::Os, 0, result, {}};
}

// The member's name is stored as context, so it prints as "missing member file [name]".
ReaderError ReaderError::missing_member(std::string name) {
  return {ReaderErrorKind::MissingMember, IoErrorKind::Os, 0, 0, std::move(name)};
}

ReaderError ReaderError::invalid_data(std::uint64_t value, std::string context) {
  return {ReaderErrorKind::InvalidData, IoErrorKind::Os, 0, value, std::move(context)};
}

ReaderError ReaderError::write_zero(std::uint64_t value, std::string context) {
  return {ReaderErrorKind::Io, IoErrorKind::WriteZero, 0, value, std::move(context)};
}

ReaderError ReaderError::image(vantor::texture::TextureError error) {
  ReaderError e;
  e.kind = ReaderErrorKind::Image;
  e.texture = std::move(error);
  return e;
}

ReaderError ReaderError::no_file_name(std::string name) {
  return {ReaderErrorKind::NoFileName, IoErrorKind::Os, 0, 0, std::move(name)};
}

ReaderError ReaderError::create_folder(vantor::Error cause) {
  ReaderError e;
  e.kind = ReaderErrorKind::CreateFolder;
  e.cause = std::move(cause);
  return e;
}

ReaderError ReaderError::image_export(vantor::texture::TextureError error) {
  ReaderError e;
  e.kind = ReaderErrorKind::ImageExport;
  e.texture = std::move(error);
  return e;
}

ReaderError ReaderError::model_writer(vantor::Error cause) {
  ReaderError e;
  e.kind = ReaderErrorKind::ModelWriter;
  e.cause = std::move(cause);
  return e;
}

ReaderError ReaderError::animation_writer(vantor::Error cause) {
  ReaderError e;
  e.kind = ReaderErrorKind::AnimationWriter;
  e.cause = std::move(cause);
  return e;
}

// For example, invalid_data(7, "bone") renders as "invalid data (7) [bone]", and os(2) renders as
// "I/O error: " followed by strerror's text for 2, with nothing appended.
std::string ReaderError::message() const {
  std::string out;
  switch (kind) {
    case ReaderErrorKind::Io:
      // The inner switch is reached only for Io errors; the other kinds print the same text
      // whatever io_kind holds.
      switch (io_kind) {
        case IoErrorKind::Os:
          out = fmt::format("I/O error: {}", std::strerror(os_error));
          break;
        case IoErrorKind::UnexpectedEof:
          out = "failed to fill whole buffer";
          break;
        case IoErrorKind::InvalidData:
          out = "stream did not contain valid UTF-8";
          break;
        case IoErrorKind::OutOfMemory:
          out = fmt::format("out of memory ({} bytes)", value);
          break;
        case IoErrorKind::WriteZero:
          out = "failed to write whole buffer";
          break;
      }
      break;
    case ReaderErrorKind::Decompression:
      out = fmt::format("decompression failed ({})", value);
      break;
    case ReaderErrorKind::MissingMember:
      out = "missing member file";
      break;
    case ReaderErrorKind::InvalidData:
      out = fmt::format("invalid data ({})", value);
      break;
    case ReaderErrorKind::Image:
      out = fmt::format("image error: {}", texture.message());
      break;
    case ReaderErrorKind::NoFileName:
      out = "no file name";
      break;
    case ReaderErrorKind::CreateFolder:
      out = fmt::format("failed to create a folder: {}", cause.message());
      break;
    case ReaderErrorKind::ImageExport:
      out = fmt::format("image export failed: {}", texture.message());
      break;
    case ReaderErrorKind::ModelWriter:
      out = fmt::format("model writer failed: {}", cause.message());
      break;
    case ReaderErrorKind::AnimationWriter:
      out = fmt::format("animation writer failed: {}", cause.message());
      break;
  }
  // The bracketed suffix is added only when context is non-empty, for every kind.
  if (!context.empty()) fmt::format_to(std::back_inserter(out), " [{}]", context);
  return out;
}

}  // namespace duskreaver
