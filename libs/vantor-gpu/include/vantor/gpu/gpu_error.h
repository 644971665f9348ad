#pragma once
// Why a GPU operation failed: creating the process-wide device (the first three kinds) or
// creating, recording, submitting or reading back GPU objects afterwards (the others).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vantor::gpu {

enum class GpuErrorKind : std::uint8_t {
  AdapterNotFound,      // no Vulkan adapter (no driver, or the instance could not be made)
  DeviceRequestFailed,  // the chosen adapter lacks a required feature, or device creation failed
  ShaderModuleFailed,   // an embedded shader module was refused by the driver
  UnsupportedFormat,    // the device cannot use this texture format so; `value` is the format
  InvalidArgument,      // a size, count or binding outside the contract; `value` is it
  OutOfMemory,          // memory ran out; `value` is the requested byte count, or the VkResult
  DeviceLost,           // the device stopped working; every later submission fails too
  OperationFailed,      // any other Vulkan failure; `value` is the VkResult
};

// The kind's name ("adapter not found", ...).
std::string_view gpu_error_kind_name(GpuErrorKind kind) noexcept;

struct GpuError {
  GpuErrorKind kind = GpuErrorKind::OperationFailed;
  std::int64_t value = 0;  // the offending value, meaning per kind (see GpuErrorKind)
  std::string message;     // what the driver or this layer said about it

  // "<kind name>: <message>" for logs and message boxes.
  std::string describe() const;

  friend bool operator==(const GpuError&, const GpuError&) = default;
};

template <class T>
using GpuResult = std::expected<T, GpuError>;

inline std::unexpected<GpuError> gpu_fail(GpuErrorKind kind, std::int64_t value, std::string message) {
  return std::unexpected<GpuError>(GpuError{kind, value, std::move(message)});
}

}  // namespace vantor::gpu
