#pragma once
// Why preview content could not be built. A value, never thrown.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vantor::viewport {

enum class RenderErrorKind : std::uint8_t {
  UnsupportedFormat,  // integer, depth or unmapped image format, or an image the GPU cannot
                      // take (too large, partial compressed blocks); `value`: the ImageFormat
  MissingFrames,      // the image has no frame; `value`: 0
  OutOfMemory,        // the grey fallback or a mesh's GPU data could not be made; `value`: bytes
  InvalidIndex,       // a face corner, bone parent or influence outside its list; `value`: it
  FrameTooShort,      // an image's first frame holds fewer bytes than its level 0; `value`: length
  GpuFailure,         // the GPU device could not be made or refused an object; `value`: GpuErrorKind
};

// The kind's name ("unsupported format", ...).
std::string_view render_error_kind_name(RenderErrorKind kind) noexcept;

struct RenderError {
  RenderErrorKind kind = RenderErrorKind::GpuFailure;
  std::int64_t value = 0;
  std::string message;

  // "<kind name>: <message>".
  std::string describe() const;
};

template <class T>
using RenderResult = std::expected<T, RenderError>;

inline std::unexpected<RenderError> render_fail(RenderErrorKind kind, std::int64_t value, std::string message) {
  return std::unexpected<RenderError>(RenderError{kind, value, std::move(message)});
}

}  // namespace vantor::viewport
