/*
 * Maps Vulkan physical-device types to adapter kinds, ranks the kinds and picks the adapter to
 * use. Lower ranks are preferred, in this order: discrete, integrated, other, virtual, CPU.
 * choose_adapter returns the index of the first adapter with the lowest rank, or no value for an
 * empty list.
 */
#include "vantor/gpu/adapter_ranking.h"

namespace vantor::gpu {

AdapterType adapter_type_from_vk(VkPhysicalDeviceType type) noexcept {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return AdapterType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return AdapterType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return AdapterType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return AdapterType::Cpu;
    default: return AdapterType::Other;
  }
}

std::uint32_t adapter_rank(AdapterType type) noexcept {
  switch (type) {
    case AdapterType::DiscreteGpu: return 1;
    case AdapterType::IntegratedGpu: return 2;
    case AdapterType::Other: return 3;
    case AdapterType::VirtualGpu: return 4;
    case AdapterType::Cpu: return 5;
  }
  // Reached only for a value outside the enum; it is given the same rank as Other.
  return 3;
}

std::optional<std::size_t> choose_adapter(std::span<const AdapterType> adapters) noexcept {
  // A stable sort followed by taking the first is the first adapter of the lowest rank.
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    // The strict comparison keeps the earlier index on ties: {Cpu, IntegratedGpu, IntegratedGpu}
    // gives 1.
    if (!best || adapter_rank(adapters[i]) < adapter_rank(adapters[*best])) best = i;
  }
  return best;
}

}  // namespace vantor::gpu
