/*
 * Tests adapter ranking. Each Vulkan device type maps to a rank, and a lower number is preferred.
 * choose_adapter returns the index of the first adapter with the best rank, or nothing for an
 * empty list. The table test walks mixed lists to pin down both the order between types and the
 * tie-break that keeps the earlier adapter.
 */
#include "vantor/gpu/adapter_ranking.h"

#include <vector>

#include <gtest/gtest.h>

namespace vantor::gpu {
namespace {

using enum AdapterType;

// Virtual GPUs rank below the catch-all Other, and a CPU adapter ranks last, so it is chosen only
// when nothing else is present.
TEST(AdapterRanking, RanksByDeviceType) {
  EXPECT_EQ(adapter_rank(DiscreteGpu), 1u);
  EXPECT_EQ(adapter_rank(IntegratedGpu), 2u);
  EXPECT_EQ(adapter_rank(Other), 3u);
  EXPECT_EQ(adapter_rank(VirtualGpu), 4u);
  EXPECT_EQ(adapter_rank(Cpu), 5u);
  EXPECT_EQ(adapter_type_from_vk(VK_PHYSICAL_DEVICE_TYPE_CPU), Cpu);
  EXPECT_EQ(adapter_type_from_vk(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), DiscreteGpu);
  EXPECT_EQ(adapter_type_from_vk(VK_PHYSICAL_DEVICE_TYPE_OTHER), Other);
  // A device-type value outside the known ones maps to Other, rank 3, rather than being refused.
  EXPECT_EQ(adapter_type_from_vk(static_cast<VkPhysicalDeviceType>(77)), Other);
}

TEST(AdapterRanking, ChoosesTheFirstOfTheBestRank) {
  struct Case {
    std::vector<AdapterType> adapters;
    std::optional<std::size_t> chosen;
  };
  // Example: {Cpu, VirtualGpu, Other} ranks 5, 4, 3, so index 2 wins; {Cpu, Cpu} ties at 5 and
  // index 0 is kept.
  const Case cases[] = {
      {{}, std::nullopt},
      {{Cpu}, 0},
      {{IntegratedGpu, DiscreteGpu}, 1},           // discrete beats integrated
      {{IntegratedGpu}, 0},                        // only an integrated GPU
      {{Cpu, IntegratedGpu}, 1},                   // a GPU beats a software adapter
      {{Cpu, VirtualGpu, Other}, 2},
      {{DiscreteGpu, IntegratedGpu, DiscreteGpu}, 0},  // equal ranks keep the driver's order
      {{Cpu, Cpu}, 0},
      {{VirtualGpu, Cpu}, 0},
  };
  for (const Case& c : cases) {
    // Case carries no label, so the adapter count is printed to tell failing rows apart.
    EXPECT_EQ(choose_adapter(c.adapters), c.chosen) << "with " << c.adapters.size() << " adapters";
  }
}

}  // namespace
}  // namespace vantor::gpu
