#pragma once
// Small private helpers over raw Vulkan results.

#include <string_view>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/gpu_error.h"

namespace vantor::gpu {

// "VK_ERROR_OUT_OF_DEVICE_MEMORY" and the like.
std::string_view vk_result_name(VkResult result) noexcept;

// The GpuError for a failed Vulkan call made while doing `what`.
std::unexpected<GpuError> vk_fail(VkResult result, std::string_view what);

}  // namespace vantor::gpu
