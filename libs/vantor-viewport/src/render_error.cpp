/*
 * Gives each RenderErrorKind a readable name and formats an error as that name, a colon and the
 * message.
 */
#include "vantor/viewport/render_error.h"

#include <fmt/format.h>

namespace vantor::viewport {

std::string_view render_error_kind_name(RenderErrorKind kind) noexcept {
  switch (kind) {
    case RenderErrorKind::UnsupportedFormat: return "unsupported format";
    case RenderErrorKind::MissingFrames: return "missing frames";
    case RenderErrorKind::OutOfMemory: return "out of memory";
    case RenderErrorKind::InvalidIndex: return "invalid index";
    case RenderErrorKind::FrameTooShort: return "frame too short";
    case RenderErrorKind::GpuFailure: return "GPU failure";
  }
  // Values outside the listed kinds are named unknown instead of falling off the switch.
  return "unknown";
}

std::string RenderError::describe() const {
  return fmt::format("{}: {}", render_error_kind_name(kind), message);
}

}  // namespace vantor::viewport
