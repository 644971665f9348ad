/*
 * Turns an Error into one line of text: a fixed name for its kind, then the OS error text for Io,
 * the numeric value in parentheses for most other kinds, and any context in square brackets.
 */
#include "vantor/core/error.h"

#include <cstring>

#include <fmt/format.h>

namespace vantor {

std::string_view error_kind_name(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::Io: return "I/O error";
    case ErrorKind::UnexpectedEof: return "unexpected end of data";
    case ErrorKind::UnsupportedFormat: return "unsupported format";
    case ErrorKind::InvalidFormat: return "invalid format";
    case ErrorKind::BadDimensions: return "bad dimensions";
    case ErrorKind::MissingMember: return "missing member file";
    case ErrorKind::BadHeader: return "bad header";
    case ErrorKind::TooLarge: return "too large";
    case ErrorKind::OutOfMemory: return "out of memory";
    case ErrorKind::InvalidArgument: return "invalid argument";
    case ErrorKind::Unavailable: return "not available";
  }
  // Reached only for a value that matches none of the named kinds, since each named kind returns
  // above.
  return "unknown error";
}

std::string Error::message() const {
  std::string out(error_kind_name(kind));
  if (kind == ErrorKind::Io) {
    // An Io error whose os_error is 0 gets no suffix after its name.
    if (os_error != 0) fmt::format_to(std::back_inserter(out), ": {}", std::strerror(os_error));
  } else if (kind != ErrorKind::MissingMember && kind != ErrorKind::Unavailable) {
    fmt::format_to(std::back_inserter(out), " ({})", value);
  }
  if (!context.empty()) fmt::format_to(std::back_inserter(out), " [{}]", context);
  return out;
}

}  // namespace vantor
