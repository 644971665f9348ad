#pragma once
// The error value of the game layer's readers: one kind per cause, carrying the offending value.

#include <cstdint>
#include <expected>
#include <string>

#include <vantor/core/error.h>
#include <vantor/texture/texture_error.h>

namespace duskreaver {

enum class ReaderErrorKind : std::uint8_t {
  Io,             // an input/output error; `io_kind` says which
  Decompression,  // the GDeflate decoder could not be set up or reported a failure (`value`)
  MissingMember,  // no member file of the requested name (`context`)
  InvalidData,    // a value the format does not allow (`value`, `context`)
  Image,          // the image record refused the image's format or size (`texture`)
  NoFileName,     // an export name with no last component to name a file after (`context`)
  CreateFolder,   // an output folder could not be created (`cause`: the system's refusal)
  ImageExport,    // converting or writing an image failed (`texture`)
  ModelWriter,    // a model writer failed (`cause`)
  AnimationWriter,  // an animation writer failed (`cause`)
};

// What kind of input/output error a ReaderErrorKind::Io is.
enum class IoErrorKind : std::uint8_t {
  Os,             // the platform refused an open, seek or read; `os_error` holds errno
  UnexpectedEof,  // the data ended early ("failed to fill whole buffer"); `value`: bytes wanted
  InvalidData,    // text that is not UTF-8; `value`: the offset of the text
  OutOfMemory,    // a buffer could not be allocated; `value`: its size in bytes
  WriteZero,      // a destination with no room left ("failed to write whole buffer")
};

struct ReaderError {
  ReaderErrorKind kind = ReaderErrorKind::Io;
  IoErrorKind io_kind = IoErrorKind::Os;
  int os_error = 0;
  std::uint64_t value = 0;
  std::string context;
  vantor::texture::TextureError texture{};  // Image, ImageExport
  vantor::Error cause{};                    // CreateFolder, ModelWriter, AnimationWriter

  static ReaderError os(int os_error, std::string context = {});
  static ReaderError unexpected_eof(std::uint64_t value = 0, std::string context = {});
  static ReaderError invalid_text(std::uint64_t offset = 0, std::string context = {});
  static ReaderError out_of_memory(std::uint64_t size);
  static ReaderError decompression(std::uint64_t result);
  static ReaderError missing_member(std::string name);
  static ReaderError invalid_data(std::uint64_t value, std::string context);
  static ReaderError write_zero(std::uint64_t value, std::string context = {});
  static ReaderError image(vantor::texture::TextureError error);
  static ReaderError no_file_name(std::string name);
  static ReaderError create_folder(vantor::Error cause);
  static ReaderError image_export(vantor::texture::TextureError error);
  static ReaderError model_writer(vantor::Error cause);
  static ReaderError animation_writer(vantor::Error cause);

  bool is_unexpected_eof() const {
    return kind == ReaderErrorKind::Io && io_kind == IoErrorKind::UnexpectedEof;
  }

  // A one-line description for logs and message boxes.
  std::string message() const;

  friend bool operator==(const ReaderError&, const ReaderError&) = default;
};

template <class T>
using ReaderResult = std::expected<T, ReaderError>;

inline std::unexpected<ReaderError> fail(ReaderError error) {
  return std::unexpected<ReaderError>(std::move(error));
}

}  // namespace duskreaver
