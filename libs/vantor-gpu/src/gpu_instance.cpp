/*
 * Creates the process-wide Vulkan instance, device, queue and shader modules once, on first
 * demand, and hands every later caller the same read-only GpuInstance. GpuInstance::get guards a
 * global slot with a mutex, a condition variable and an atomic pointer, so one thread runs
 * InstanceBuilder::build while the others wait; a failed build leaves the slot empty for a later
 * retry. The builder runs instance creation, adapter choice and checks, device creation and shader
 * module creation in that order, each step reading handles the step before stored. If a step
 * fails, the builder's destructor unwinds whatever exists. Optional validation collects error
 * messages into a list that take_validation_errors drains.
 */
#include "vantor/gpu/gpu_instance.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "vk_util.h"

// SPIR-V of every entry point, embedded at build time (see CMakeLists.txt).
#define VANTOR_SPIRV(name)                        \
  extern const unsigned char name##_spv[];        \
  extern const std::size_t name##_spv_size;
// Each line declares a byte array and its length, both defined outside this file, under the names
// <entry>_spv and <entry>_spv_size.
VANTOR_SPIRV(gpu_converter_vs_main)
VANTOR_SPIRV(gpu_converter_fs_main)
VANTOR_SPIRV(gpu_converter_fs_rz_main)
VANTOR_SPIRV(gpu_converter_fs_sb_main)
VANTOR_SPIRV(gpu_preview_vs_main)
VANTOR_SPIRV(gpu_preview_vs_grid_main)
VANTOR_SPIRV(gpu_preview_vs_bone_main)
VANTOR_SPIRV(gpu_preview_vs_image_main)
VANTOR_SPIRV(gpu_preview_fs_main)
VANTOR_SPIRV(gpu_preview_fs_main_nocull)
VANTOR_SPIRV(gpu_preview_fs_grid_main)
VANTOR_SPIRV(gpu_preview_fs_bone_main)
VANTOR_SPIRV(gpu_preview_fs_image_main)
VANTOR_SPIRV(gpu_preview_fs_image_grayscale)
#undef VANTOR_SPIRV

namespace vantor::gpu {

namespace {

// Ties an entry point's name, as ShaderModule::entry later looks it up, to its SPIR-V bytes and
// byte count.
struct SpirvEntry {
  const char* name;
  const unsigned char* code;
  std::size_t size;
};

// Pastes file and entry into the symbol names declared above but stringizes only the entry, so
// gpu_converter with vs_main gives the name "vs_main" and the data gpu_converter_vs_main_spv.
#define VANTOR_ENTRY(file, name) SpirvEntry{#name, file##_##name##_spv, file##_##name##_spv_size}

// Each table becomes one ShaderModule in build, with one VkShaderModule per row; rows are created
// in this order, and the first refused row stops the rest.
const SpirvEntry CONVERTER_ENTRIES[] = {
    VANTOR_ENTRY(gpu_converter, vs_main),
    VANTOR_ENTRY(gpu_converter, fs_main),
    VANTOR_ENTRY(gpu_converter, fs_rz_main),
    VANTOR_ENTRY(gpu_converter, fs_sb_main),
};

const SpirvEntry PREVIEW_ENTRIES[] = {
    VANTOR_ENTRY(gpu_preview, vs_main),
    VANTOR_ENTRY(gpu_preview, vs_grid_main),
    VANTOR_ENTRY(gpu_preview, vs_bone_main),
    VANTOR_ENTRY(gpu_preview, vs_image_main),
    VANTOR_ENTRY(gpu_preview, fs_main),
    VANTOR_ENTRY(gpu_preview, fs_main_nocull),
    VANTOR_ENTRY(gpu_preview, fs_grid_main),
    VANTOR_ENTRY(gpu_preview, fs_bone_main),
    VANTOR_ENTRY(gpu_preview, fs_image_main),
    VANTOR_ENTRY(gpu_preview, fs_image_grayscale),
};
#undef VANTOR_ENTRY

constexpr const char* VALIDATION_LAYER = "VK_LAYER_KHRONOS_validation";

// Read only while an instance is being built, so a change after the first successful get has no
// effect on the shared instance.
std::atomic<bool> validation_requested{false};
std::mutex validation_mutex;
// Error texts gathered by the validation callback; guarded by validation_mutex because Vulkan
// calls, and so the callback, can come from several threads.
std::vector<std::string> validation_errors;

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT,
    const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  // Warnings are requested from the messenger but dropped here; only error-severity messages are
  // kept, with a placeholder when the text is absent.
  if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
    std::lock_guard lock(validation_mutex);
    validation_errors.emplace_back(data && data->pMessage ? data->pMessage : "(no message)");
  }
  // VK_FALSE tells the layer not to abort the Vulkan call that triggered the message.
  return VK_FALSE;
}

// Two-call enumeration: first the count, then the properties; any failure counts as the layer
// being absent.
bool layer_available(const char* name) {
  std::uint32_t count = 0;
  if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkLayerProperties> layers(count);
  if (vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) return false;
  // Only the first count entries are searched, because the second call may report fewer layers
  // than the first.
  return std::any_of(layers.begin(), layers.begin() + count,
                     [&](const VkLayerProperties& l) { return std::strcmp(l.layerName, name) == 0; });
}

// The global slot: empty (null, not creating), being created, ready (non-null).
std::mutex slot_mutex;
// Waiters block here until the creating thread clears slot_creating; slot_creating is read and
// written only under slot_mutex, while slot is atomic so the ready path in get needs no lock.
std::condition_variable slot_changed;
std::atomic<const GpuInstance*> slot{nullptr};
bool slot_creating = false;

}  // namespace

// Builds a GpuInstance step by step; on any failure its destructor releases what exists.
struct InstanceBuilder {
  // Owns the partly built record until build hands it out; build sets this to null on success, so
  // the destructor then does nothing.
  GpuInstance* made = new GpuInstance();

  // Tears down children before parents: shader modules before their device, the debug messenger
  // before its instance, and the instance last. Each handle is checked because a failed step
  // leaves it null.
  ~InstanceBuilder() {
    if (!made) return;
    if (made->device_) {
      // Each ShaderModule lists only the handles that were actually created, so a partial failure
      // destroys exactly those.
      for (auto* module : {&made->converter_shader_, &made->preview_shader_}) {
        for (auto& [name, handle] : module->entries()) vkDestroyShaderModule(made->device_, handle, nullptr);
      }
      vkDestroyDevice(made->device_, nullptr);
    }
    if (made->messenger_) {
      // The destroy function for the messenger is an extension entry point and has to be fetched
      // through the instance.
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(made->instance_, "vkDestroyDebugUtilsMessengerEXT"));
      if (destroy) destroy(made->instance_, made->messenger_, nullptr);
    }
    if (made->instance_) vkDestroyInstance(made->instance_, nullptr);
    delete made;
  }

  // Runs every creation step; the finished record, or the first step's error.
  static GpuResult<GpuInstance*> build();

  // Makes the VkInstance for API 1.3. When validation is requested and its layer exists, it also
  // adds the layer, the debug-utils extension and a messenger. A messenger that cannot be made
  // does not fail this step; it only leaves validation_active_ false.
  GpuResult<void> create_instance() {
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "talvex";
    app.pEngineName = "vantor";
    app.apiVersion = VK_API_VERSION_1_3;

    std::vector<const char*> layers;
    std::vector<const char*> extensions;
    // Validation is skipped without error when the layer is not installed, so asking for it never
    // makes creation fail.
    bool validation = validation_requested.load() && layer_available(VALIDATION_LAYER);
    VkDebugUtilsMessengerCreateInfoEXT messenger_info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT |
                                     VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messenger_info.pfnUserCallback = on_validation_message;
    if (validation) {
      layers.push_back(VALIDATION_LAYER);
      extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (validation) info.pNext = &messenger_info;  // also covers instance creation itself
    VkResult r = vkCreateInstance(&info, nullptr, &made->instance_);
    if (r != VK_SUCCESS) {
      // Reset on failure so the builder's destructor does not destroy an object that was never
      // made.
      made->instance_ = VK_NULL_HANDLE;
      return gpu_fail(GpuErrorKind::AdapterNotFound, r,
                      fmt::format("no Vulkan driver could make an instance ({})", vk_result_name(r)));
    }
    if (validation) {
      auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(made->instance_, "vkCreateDebugUtilsMessengerEXT"));
      if (create && create(made->instance_, &messenger_info, nullptr, &made->messenger_) == VK_SUCCESS) {
        made->validation_active_ = true;
      }
    }
    return {};
  }

  // Picks an adapter by type through choose_adapter and records its name, type, limits and memory
  // properties. Adapters below Vulkan 1.3 are refused.
  GpuResult<void> choose_adapter_and_check() {
    std::uint32_t count = 0;
    VkResult r = vkEnumeratePhysicalDevices(made->instance_, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    // The second enumeration is skipped when there are no devices, leaving an empty list for
    // choose_adapter.
    if (r == VK_SUCCESS && count > 0) r = vkEnumeratePhysicalDevices(made->instance_, &count, devices.data());
    // VK_INCOMPLETE still means the array was filled, only with fewer devices than exist, so it is
    // accepted.
    if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
      return gpu_fail(GpuErrorKind::AdapterNotFound, r,
                      fmt::format("enumerating adapters failed ({})", vk_result_name(r)));
    }
    // Trims the list to what the second call wrote; types then line up with devices index for
    // index, so *chosen indexes both.
    devices.resize(std::min<std::size_t>(count, devices.size()));
    std::vector<AdapterType> types;
    for (VkPhysicalDevice d : devices) {
      VkPhysicalDeviceProperties p;
      vkGetPhysicalDeviceProperties(d, &p);
      types.push_back(adapter_type_from_vk(p.deviceType));
    }
    auto chosen = choose_adapter(types);
    if (!chosen) return gpu_fail(GpuErrorKind::AdapterNotFound, 0, "no Vulkan adapter found");
    VkPhysicalDevice adapter = devices[*chosen];
    made->physical_device_ = adapter;
    made->adapter_type_ = types[*chosen];

    // maintenance4 is chained into the properties query to read maxBufferSize, which the core
    // limits struct does not carry.
    VkPhysicalDeviceMaintenance4Properties maintenance4{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES};
    VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    props.pNext = &maintenance4;
    vkGetPhysicalDeviceProperties2(adapter, &props);
    made->adapter_name_ = props.properties.deviceName;
    // Versions compare as packed integers, so any 1.3.x or later passes; a 1.2.x adapter fails
    // with "1.2" in the message and the raw version as the code.
    if (props.properties.apiVersion < VK_API_VERSION_1_3) {
      return gpu_fail(GpuErrorKind::DeviceRequestFailed, props.properties.apiVersion,
                      fmt::format("adapter \"{}\" offers Vulkan {}.{}, 1.3 is required", made->adapter_name_,
                                  VK_API_VERSION_MAJOR(props.properties.apiVersion),
                                  VK_API_VERSION_MINOR(props.properties.apiVersion)));
    }
    const VkPhysicalDeviceLimits& l = props.properties.limits;
    made->limits_ = {l.maxImageDimension1D, l.maxImageDimension2D, l.maxImageDimension3D,
                     l.maxImageArrayLayers, maintenance4.maxBufferSize};
    vkGetPhysicalDeviceMemoryProperties(adapter, &made->memory_);
    return {};
  }

  // Refuses the device unless each listed feature and format capability is present. It then
  // creates the device with one queue from the first graphics-capable family and stores the queue
  // and family index.
  GpuResult<void> create_device() {
    VkPhysicalDevice adapter = made->physical_device_;
    VkPhysicalDeviceVulkan13Features has13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 has{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    has.pNext = &has13;
    vkGetPhysicalDeviceFeatures2(adapter, &has);

    // Every refusal is DeviceRequestFailed with code 0, naming the adapter and the missing
    // capability.
    auto refuse = [&](std::string_view what) {
      return gpu_fail(GpuErrorKind::DeviceRequestFailed, 0,
                      fmt::format("adapter \"{}\" lacks {}", made->adapter_name_, what));
    };
    if (!has.features.textureCompressionBC) return refuse("BC texture compression");
    if (!has.features.fillModeNonSolid) return refuse("line polygon mode");
    if (!has13.dynamicRendering) return refuse("dynamic rendering");
    // Linear filtering in optimal tiling is required for the 1-, 2- and 4-channel 32-bit float
    // formats; the first format without it refuses the adapter.
    for (VkFormat f : {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT}) {
      VkFormatProperties fp;
      vkGetPhysicalDeviceFormatProperties(adapter, f, &fp);
      if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)) {
        return refuse("filtering of 32-bit float textures");
      }
    }
    // The 16-bit normalised formats need only be sampleable, not filterable.
    for (VkFormat f : {VK_FORMAT_R16_UNORM, VK_FORMAT_R16_SNORM, VK_FORMAT_R16G16_UNORM,
                       VK_FORMAT_R16G16_SNORM, VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_SNORM}) {
      VkFormatProperties fp;
      vkGetPhysicalDeviceFormatProperties(adapter, f, &fp);
      if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)) {
        return refuse("16-bit normalised texture formats");
      }
    }

    std::uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(adapter, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(adapter, &family_count, families.data());
    // UINT32_MAX marks that no family was found; the first family with the graphics bit wins, even
    // if others have it too.
    std::uint32_t family = UINT32_MAX;
    for (std::uint32_t i = 0; i < family_count; ++i) {
      if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
        family = i;
        break;
      }
    }
    if (family == UINT32_MAX) return refuse("a graphics queue");

    // Only the features checked above are requested; asking for one the adapter lacks would make
    // vkCreateDevice fail.
    VkPhysicalDeviceVulkan13Features want13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    want13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceFeatures2 want{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    want.pNext = &want13;
    want.features.textureCompressionBC = VK_TRUE;
    want.features.fillModeNonSolid = VK_TRUE;
    // Reads through a bad index or offset stay inside the buffer instead of touching memory.
    want.features.robustBufferAccess = has.features.robustBufferAccess;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &want;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue_info;
    VkResult r = vkCreateDevice(adapter, &info, nullptr, &made->device_);
    if (r != VK_SUCCESS) {
      made->device_ = VK_NULL_HANDLE;
      return gpu_fail(GpuErrorKind::DeviceRequestFailed, r,
                      fmt::format("creating the device on \"{}\" failed ({})", made->adapter_name_,
                                  vk_result_name(r)));
    }
    // Family and queue are recorded only after success, so a failed device leaves them unset.
    made->queue_family_ = family;
    vkGetDeviceQueue(made->device_, family, 0, &made->queue_);
    return {};
  }

  // Creates one VkShaderModule per entry and stops at the first refusal. It always stores what was
  // created into out under label, so teardown can find it. Returns the first error, or success.
  GpuResult<void> create_shaders(ShaderModule& out, std::string label, std::span<const SpirvEntry> entries) {
    std::vector<std::pair<std::string, VkShaderModule>> modules;
    GpuResult<void> result;
    for (const SpirvEntry& e : entries) {
      VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
      info.codeSize = e.size;
      info.pCode = reinterpret_cast<const std::uint32_t*>(e.code);  // embedded 16-byte aligned
      VkShaderModule module = VK_NULL_HANDLE;
      // A SPIR-V size must be a non-zero multiple of 4 bytes; any other size is refused here
      // without calling the driver, e.g. 6 bytes gives VK_ERROR_INVALID_SHADER_NV.
      VkResult r = (e.size % 4 == 0 && e.size > 0)
                       ? vkCreateShaderModule(made->device_, &info, nullptr, &module)
                       : VK_ERROR_INVALID_SHADER_NV;
      if (r != VK_SUCCESS) {
        result = gpu_fail(GpuErrorKind::ShaderModuleFailed, r,
                          fmt::format("{}: entry point {} was refused ({})", label, e.name, vk_result_name(r)));
        break;
      }
      modules.emplace_back(e.name, module);
    }
    // Kept even on failure, so the builder releases what was made.
    out = ShaderModule(std::move(label), std::move(modules));
    return result;
  }
};

// Linear search by name. An unknown name gives VK_NULL_HANDLE, which RenderPipeline::create checks
// for; with duplicate names the first match wins.
VkShaderModule ShaderModule::entry(std::string_view name) const noexcept {
  for (const auto& [entry_name, handle] : entries_) {
    if (entry_name == name) return handle;
  }
  return VK_NULL_HANDLE;
}

// The views point into entries_, so they stay valid only while this ShaderModule lives unchanged.
std::vector<std::string_view> ShaderModule::entry_names() const {
  std::vector<std::string_view> names;
  for (const auto& e : entries_) names.push_back(e.first);
  return names;
}

// Order matters, because each step uses handles stored by the step before. On any error the local
// builder's destructor releases everything made so far; on success, exchange nulls made so the
// record survives.
GpuResult<GpuInstance*> InstanceBuilder::build() {
  InstanceBuilder b;
  if (auto r = b.create_instance(); !r) return std::unexpected(r.error());
  if (auto r = b.choose_adapter_and_check(); !r) return std::unexpected(r.error());
  if (auto r = b.create_device(); !r) return std::unexpected(r.error());
  // The label appears in refusal messages and is kept as the module's label.
  if (auto r = b.create_shaders(b.made->converter_shader_, "../shaders/gpu_converter.glsl", CONVERTER_ENTRIES); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = b.create_shaders(b.made->preview_shader_, "../shaders/gpu_preview.glsl", PREVIEW_ENTRIES); !r) {
    return std::unexpected(r.error());
  }
  return std::exchange(b.made, nullptr);
}

// Returns the one shared instance, creating it on first use. A failed creation is not cached: the
// slot stays empty and the next call tries again.
GpuResult<const GpuInstance*> GpuInstance::get() {
  // Lock-free fast path; the acquire load pairs with the release store below, so a thread that
  // sees the pointer also sees the finished record.
  if (const GpuInstance* ready = slot.load(std::memory_order_acquire)) return ready;
  std::unique_lock lock(slot_mutex);
  // If another thread is building, this waits for it; that build may have succeeded, hence the
  // second check.
  slot_changed.wait(lock, [] { return !slot_creating; });
  if (const GpuInstance* ready = slot.load(std::memory_order_acquire)) return ready;
  // Claims creation and then drops the lock, so the build runs without holding the mutex while
  // other callers wait on slot_changed.
  slot_creating = true;
  lock.unlock();

  // Preset to an out-of-memory error, so an allocation failure inside build still reaches the code
  // that clears slot_creating.
  GpuResult<GpuInstance*> made = gpu_fail(GpuErrorKind::OutOfMemory, 0, "out of memory while creating the GPU device");
  try {
    made = InstanceBuilder::build();
  } catch (const std::bad_alloc&) {
    // Falls through with the error above: the slot must never stay "being created".
  }

  lock.lock();
  slot_creating = false;
  // The record is never destroyed: it lives until the process ends.
  if (made) slot.store(*made, std::memory_order_release);
  lock.unlock();
  // Wakes every waiter; each rechecks the slot and either returns the record or, after a failure,
  // one of them starts a new build.
  slot_changed.notify_all();
  if (!made) return std::unexpected(made.error());
  return *made;
}

// Submits one command buffer and blocks until the GPU has finished it, using a fresh fence for
// each call. Once created, the fence is destroyed on every path, including a failed submit or
// wait.
GpuResult<void> GpuInstance::submit(VkCommandBuffer commands) const {
  VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  VkFence fence = VK_NULL_HANDLE;
  VkResult r = vkCreateFence(device_, &fence_info, nullptr, &fence);
  if (r != VK_SUCCESS) return vk_fail(r, "creating a fence");
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  {
    // Vulkan requires access to a queue to be externally synchronised, and all callers share this
    // queue. The lock covers only the submit; the wait runs after it is released, so other threads
    // can submit meanwhile.
    std::lock_guard lock(queue_mutex_);
    r = vkQueueSubmit(queue_, 1, &submit, fence);
  }
  // The wait is skipped if the submit failed. UINT64_MAX means no timeout, so this returns only
  // when the work completes or an error such as device loss is reported, which vk_fail maps to
  // DeviceLost.
  if (r == VK_SUCCESS) r = vkWaitForFences(device_, 1, &fence, VK_TRUE, UINT64_MAX);
  vkDestroyFence(device_, fence, nullptr);
  if (r != VK_SUCCESS) return vk_fail(r, "submitting GPU work");
  return {};
}

// Returns the first type allowed by type_bits that has all required flags and all preferred flags.
// Failing that, it returns the first allowed type with the required flags, and otherwise
// UINT32_MAX. Example: with bits 0b0110, type 1 meeting only required and type 2 meeting both, the
// result is 2; if type 2 lacked a preferred flag, it would be 1.
std::uint32_t GpuInstance::find_memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags required,
                                            VkMemoryPropertyFlags preferred) const noexcept {
  std::uint32_t fallback = UINT32_MAX;
  for (std::uint32_t i = 0; i < memory_.memoryTypeCount; ++i) {
    if (!(type_bits & (1u << i))) continue;
    VkMemoryPropertyFlags flags = memory_.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return i;
    if (fallback == UINT32_MAX) fallback = i;
  }
  return fallback;
}

// An out-of-range index, including UINT32_MAX from find_memory_type, reads as not coherent.
bool GpuInstance::memory_type_coherent(std::uint32_t type) const noexcept {
  return type < memory_.memoryTypeCount &&
         (memory_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
}

// Reports optimal-tiling features only; linear-tiling support is not consulted.
VkFormatFeatureFlags GpuInstance::format_features(VkFormat format) const noexcept {
  VkFormatProperties props;
  vkGetPhysicalDeviceFormatProperties(physical_device_, format, &props);
  return props.optimalTilingFeatures;
}

// Read only while an instance is built, so this must be set before the first successful get to
// have any effect.
void enable_validation(bool on) noexcept { validation_requested.store(on); }

// Hands over every collected error and leaves the list empty, so each message is returned only
// once.
std::vector<std::string> take_validation_errors() {
  std::lock_guard lock(validation_mutex);
  return std::exchange(validation_errors, {});
}

// The final argument makes this replace any existing value of the variable in the process
// environment.
void disable_vulkan_obs_capture() { ::setenv("DISABLE_VULKAN_OBS_CAPTURE", "1", 1); }

}  // namespace vantor::gpu
