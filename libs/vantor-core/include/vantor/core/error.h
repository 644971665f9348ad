#pragma once
// The error value shared by the writers and readers of every library.
//
// Failures are values: functions return `Result<T>` (std::expected<T, Error>). An Error has one
// kind per cause and carries the offending value (a size, a count, an offset, a format number)
// and, where there is one, the file or member it concerns.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vantor {

enum class ErrorKind : std::uint8_t {
  Io,                 // the operating system refused a read or write; `os_error` holds errno
  UnexpectedEof,      // the data ended before a field it promises; `value` is the offset
  UnsupportedFormat,  // a valid format this program does not handle; `value` is its number
  InvalidFormat,      // the data breaks its own format's rules; `value` is the offending number
  BadDimensions,      // a width, height, depth or count out of range; `value` is it
  MissingMember,      // a named member file is absent from its archive
  BadHeader,          // a magic number or header field is wrong; `value` is what was found
  TooLarge,           // a size does not fit the format's field or the address space; `value` is it
  OutOfMemory,        // an allocation failed; `value` is the requested byte count
  InvalidArgument,    // a caller passed a value outside the contract; `value` is it
  Unavailable,        // the system does not offer what was asked (an unset folder variable, a
                      // missing helper program); `context` names it
};

// The kind's name as shown in messages ("I/O error", "unexpected end of data", ...).
std::string_view error_kind_name(ErrorKind kind) noexcept;

struct Error {
  ErrorKind kind = ErrorKind::Io;
  std::uint64_t value = 0;  // the offending value, meaning per kind (see ErrorKind)
  int os_error = 0;         // errno for ErrorKind::Io, else 0
  std::string context;      // the path, member or field concerned; may be empty

  // A one-line description for logs and message boxes.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// Builds an unexpected Error in one expression: `return fail(ErrorKind::TooLarge, n, "faces");`
inline std::unexpected<Error> fail(ErrorKind kind, std::uint64_t value = 0, std::string context = {}) {
  return std::unexpected<Error>(Error{kind, value, 0, std::move(context)});
}

// An Io error from errno `os_error` about `context`.
inline std::unexpected<Error> fail_io(int os_error, std::string context = {}) {
  return std::unexpected<Error>(Error{ErrorKind::Io, 0, os_error, std::move(context)});
}

}  // namespace vantor
