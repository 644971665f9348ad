#pragma once
// The one process-wide GPU context: a Vulkan 1.3 instance, one logical device with one queue,
// and the converter and preview shader modules compiled from the embedded SPIR-V.
//
// Nothing is created at start-up: the first `GpuInstance::get` creates it (other callers wait),
// and it then lives until the process ends. A failed creation is not remembered; the next call
// tries again. Once made, the record is read-only and shared by every thread; the only shared
// mutable part is the queue, whose submissions are serialised by a lock inside `submit`.
//
// Required of the adapter: BC texture compression, linear filtering of r32float, rg32float and
// rgba32float, sampling of the 16-bit normalised formats, line polygon mode and dynamic
// rendering. Robust buffer access is enabled where offered. The largest texture side is the
// adapter's own maxImageDimension2D.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/adapter_ranking.h"
#include "vantor/gpu/gpu_error.h"

namespace vantor::gpu {

// One shader file's compiled entry points, each its own Vulkan module whose SPIR-V entry is
// "main". Pipelines pick an entry point by the name the shader file gives it ("fs_rz_main").
class ShaderModule {
 public:
  ShaderModule() = default;
  ShaderModule(std::string label, std::vector<std::pair<std::string, VkShaderModule>> entries)
      : label_(std::move(label)), entries_(std::move(entries)) {}

  // The source path the module was compiled from ("../shaders/gpu_converter.glsl").
  const std::string& label() const noexcept { return label_; }
  // The Vulkan module of an entry point, or VK_NULL_HANDLE when the file has no such entry.
  VkShaderModule entry(std::string_view name) const noexcept;
  // The names of every entry point, in the order they were compiled.
  std::vector<std::string_view> entry_names() const;

  const std::vector<std::pair<std::string, VkShaderModule>>& entries() const noexcept { return entries_; }

 private:
  std::string label_;
  std::vector<std::pair<std::string, VkShaderModule>> entries_;
};

// The adapter values that bound what may be created.
struct DeviceLimits {
  std::uint32_t max_texture_dimension_1d = 0;
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_dimension_3d = 0;
  std::uint32_t max_texture_array_layers = 0;
  std::uint64_t max_buffer_size = 0;
};

class GpuInstance {
 public:
  // The shared context, created by the first call; concurrent first calls wait for the one
  // that creates it. On failure returns the error and leaves the slot empty. Never null.
  static GpuResult<const GpuInstance*> get();

  GpuInstance(const GpuInstance&) = delete;
  GpuInstance& operator=(const GpuInstance&) = delete;

  VkInstance instance() const noexcept { return instance_; }
  VkPhysicalDevice physical_device() const noexcept { return physical_device_; }
  VkDevice device() const noexcept { return device_; }
  VkQueue queue() const noexcept { return queue_; }
  std::uint32_t queue_family() const noexcept { return queue_family_; }
  const ShaderModule& converter_shader() const noexcept { return converter_shader_; }
  const ShaderModule& preview_shader() const noexcept { return preview_shader_; }
  const DeviceLimits& limits() const noexcept { return limits_; }
  const std::string& adapter_name() const noexcept { return adapter_name_; }
  AdapterType adapter_type() const noexcept { return adapter_type_; }
  // True when the instance was made with the Khronos validation layer (see enable_validation).
  bool validation_active() const noexcept { return validation_active_; }

  // Submits one recorded command buffer and blocks until the GPU has finished it (a fence of
  // its own; other threads' work is not waited for). Safe from any thread.
  GpuResult<void> submit(VkCommandBuffer commands) const;

  // A memory type among `type_bits` with all `required` properties, preferring one that also
  // has `preferred`; UINT32_MAX when none has the required ones.
  std::uint32_t find_memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags required,
                                 VkMemoryPropertyFlags preferred) const noexcept;
  bool memory_type_coherent(std::uint32_t type) const noexcept;
  // The device's optimal-tiling features for a Vulkan format.
  VkFormatFeatureFlags format_features(VkFormat format) const noexcept;

 private:
  GpuInstance() = default;
  ~GpuInstance() = default;
  friend struct InstanceBuilder;

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  std::uint32_t queue_family_ = 0;
  ShaderModule converter_shader_;
  ShaderModule preview_shader_;
  DeviceLimits limits_;
  std::string adapter_name_;
  AdapterType adapter_type_ = AdapterType::Other;
  bool validation_active_ = false;
  VkPhysicalDeviceMemoryProperties memory_{};
  mutable std::mutex queue_mutex_;
};

// Debug option: when set before the first `GpuInstance::get`, the instance is made with the
// Khronos validation layer (when installed) and a messenger that records every validation
// error; tests use it to fail on any error. Off by default.
void enable_validation(bool on) noexcept;
// Returns and forgets the validation errors recorded so far.
std::vector<std::string> take_validation_errors();

// Sets DISABLE_VULKAN_OBS_CAPTURE=1 for the process, so a screen-capture layer never hooks the
// offscreen device. Call at start-up, before any thread or GPU device exists.
void disable_vulkan_obs_capture();

}  // namespace vantor::gpu
