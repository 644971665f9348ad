#pragma once
// Small private helpers over raw Vulkan results.

#include <string_view>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/gpu_error.h"
#include "vantor/gpu/texture_format.h"

namespace vantor::gpu {

// "VK_ERROR_OUT_OF_DEVICE_MEMORY" and the like.
std::string_view vk_result_name(VkResult result) noexcept;

// The GpuError for a failed Vulkan call made while doing `what`.
std::unexpected<GpuError> vk_fail(VkResult result, std::string_view what);

// The aspects of an image of `format`: depth and stencil as it has them, else colour.
inline VkImageAspectFlags aspect_of(TextureFormat format) {
  VkImageAspectFlags aspect = 0;
  if (texture_format_has_depth(format)) aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (texture_format_has_stencil(format)) aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
  return aspect ? aspect : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
}

}  // namespace vantor::gpu
