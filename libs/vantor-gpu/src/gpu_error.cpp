/*
 * Turns error kinds and Vulkan result codes into readable text, and folds a failed VkResult into a
 * GpuError whose kind separates memory exhaustion and device loss from other failures.
 */
#include "vantor/gpu/gpu_error.h"

#include <fmt/format.h>

#include "vk_util.h"

namespace vantor::gpu {

std::string_view gpu_error_kind_name(GpuErrorKind kind) noexcept {
  switch (kind) {
    case GpuErrorKind::AdapterNotFound: return "adapter not found";
    case GpuErrorKind::DeviceRequestFailed: return "device request failed";
    case GpuErrorKind::ShaderModuleFailed: return "shader module failed";
    case GpuErrorKind::UnsupportedFormat: return "unsupported texture format";
    case GpuErrorKind::InvalidArgument: return "invalid argument";
    case GpuErrorKind::OutOfMemory: return "out of memory";
    case GpuErrorKind::DeviceLost: return "device lost";
    case GpuErrorKind::OperationFailed: return "GPU operation failed";
  }
  // Reached only for a value outside the named enumerators, such as one cast from a bad integer.
  return "GPU error";
}

// An empty message gives just the kind name; otherwise the message follows it, e.g. "device lost:
// submitting GPU work (VK_ERROR_DEVICE_LOST)".
std::string GpuError::describe() const {
  return message.empty() ? std::string(gpu_error_kind_name(kind))
                         : fmt::format("{}: {}", gpu_error_kind_name(kind), message);
}

std::string_view vk_result_name(VkResult result) noexcept {
  switch (result) {
#define VANTOR_CASE(x) \
  case x: return #x;
    VANTOR_CASE(VK_SUCCESS)
    VANTOR_CASE(VK_NOT_READY)
    VANTOR_CASE(VK_TIMEOUT)
    VANTOR_CASE(VK_INCOMPLETE)
    VANTOR_CASE(VK_ERROR_OUT_OF_HOST_MEMORY)
    VANTOR_CASE(VK_ERROR_OUT_OF_DEVICE_MEMORY)
    VANTOR_CASE(VK_ERROR_INITIALIZATION_FAILED)
    VANTOR_CASE(VK_ERROR_DEVICE_LOST)
    VANTOR_CASE(VK_ERROR_MEMORY_MAP_FAILED)
    VANTOR_CASE(VK_ERROR_LAYER_NOT_PRESENT)
    VANTOR_CASE(VK_ERROR_EXTENSION_NOT_PRESENT)
    VANTOR_CASE(VK_ERROR_FEATURE_NOT_PRESENT)
    VANTOR_CASE(VK_ERROR_INCOMPATIBLE_DRIVER)
    VANTOR_CASE(VK_ERROR_TOO_MANY_OBJECTS)
    VANTOR_CASE(VK_ERROR_FORMAT_NOT_SUPPORTED)
    VANTOR_CASE(VK_ERROR_FRAGMENTED_POOL)
    VANTOR_CASE(VK_ERROR_OUT_OF_POOL_MEMORY)
    VANTOR_CASE(VK_ERROR_INVALID_SHADER_NV)
#undef VANTOR_CASE
    default: return "VkResult";
  }
}

std::unexpected<GpuError> vk_fail(VkResult result, std::string_view what) {
  GpuErrorKind kind = GpuErrorKind::OperationFailed;
  // Pool exhaustion and too many objects count as OutOfMemory too, so every exhausted-resource
  // case has one kind; only device loss gets its own kind, and any other code is OperationFailed.
  if (result == VK_ERROR_OUT_OF_HOST_MEMORY || result == VK_ERROR_OUT_OF_DEVICE_MEMORY ||
      result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_TOO_MANY_OBJECTS) {
    kind = GpuErrorKind::OutOfMemory;
  } else if (result == VK_ERROR_DEVICE_LOST) {
    kind = GpuErrorKind::DeviceLost;
  }
  // The raw result is passed to gpu_fail along with text naming both the step and the code, e.g.
  // "creating a fence (VK_ERROR_OUT_OF_HOST_MEMORY)".
  return gpu_fail(kind, result, fmt::format("{} ({})", what, vk_result_name(result)));
}

}  // namespace vantor::gpu
