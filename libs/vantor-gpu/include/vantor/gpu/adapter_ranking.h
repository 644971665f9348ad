#pragma once
// Which Vulkan adapter the device is made on: adapters are ranked by type (discrete GPU first,
// then integrated, other, virtual, CPU), the sort is stable so equal ranks keep the driver's
// order, and the first one is taken. No setting or environment variable changes the choice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <vulkan/vulkan_core.h>

namespace vantor::gpu {

enum class AdapterType : std::uint8_t { DiscreteGpu, IntegratedGpu, Other, VirtualGpu, Cpu };

// The Vulkan device type as an AdapterType (unknown values count as Other).
AdapterType adapter_type_from_vk(VkPhysicalDeviceType type) noexcept;

// Rank of a type, 1 (best) to 5: discrete 1, integrated 2, other 3, virtual 4, CPU 5.
std::uint32_t adapter_rank(AdapterType type) noexcept;

// Index of the adapter to use among `adapters` (in the driver's order), or none when empty.
std::optional<std::size_t> choose_adapter(std::span<const AdapterType> adapters) noexcept;

}  // namespace vantor::gpu
