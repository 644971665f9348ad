/*
 * Tests the process-wide GPU instance. Eight threads released together call GpuInstance::get, and
 * all of them must get the same instance, which a later call returns again. The instance holds the
 * converter and preview shader modules with their named entry points. Its limits and name come
 * from the chosen physical device. A last test checks that disable_vulkan_obs_capture sets its
 * environment variable to "1".
 */
#include "vantor/gpu/gpu_instance.h"

#include <cstdlib>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/testing/gpu_test.h"

namespace vantor::gpu {
namespace {

// Each CTest test is a fresh process, so here the eight callers race for the first creation.
TEST(GpuInstanceGet, EightConcurrentFirstCallsGetOneDevice) {
  // Turned on before any thread calls get, so creation itself runs with validation; every message
  // drained at the end fails the test.
  enable_validation(true);
  constexpr int THREADS = 8;
  // The latch holds each thread until all eight have arrived, so the get calls overlap instead of
  // running one after another.
  std::latch start(THREADS);
  // Sized up front so each thread writes only its own slot and no lock is needed.
  std::vector<GpuResult<const GpuInstance*>> results(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = GpuInstance::get();
    });
  }
  for (auto& t : threads) t.join();
  // A set of the returned pointers holds one entry only if every thread got the same instance.
  std::set<const GpuInstance*> seen;
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error().describe();
    seen.insert(*r);
  }
  EXPECT_EQ(seen.size(), 1u);
  // A call after the race must hand back that same instance.
  auto again = GpuInstance::get();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *seen.begin());
  for (const std::string& m : take_validation_errors()) ADD_FAILURE() << m;
}

using GpuInstanceTest = testing::GpuTest;

TEST_F(GpuInstanceTest, HoldsBothShaderModulesWithEveryEntryPoint) {
  const ShaderModule& converter = gpu().converter_shader();
  EXPECT_EQ(converter.label(), "../shaders/gpu_converter.glsl");
  // entry_names gives the entries in this order, so the comparison is order-sensitive.
  EXPECT_EQ(converter.entry_names(), (std::vector<std::string_view>{"vs_main", "fs_main", "fs_rz_main", "fs_sb_main"}));
  const ShaderModule& preview = gpu().preview_shader();
  EXPECT_EQ(preview.label(), "../shaders/gpu_preview.glsl");
  for (std::string_view entry : {"vs_main", "vs_grid_main", "vs_bone_main", "vs_image_main", "fs_main",
                                 "fs_main_nocull", "fs_grid_main", "fs_bone_main", "fs_image_main",
                                 "fs_image_grayscale"}) {
    EXPECT_NE(preview.entry(entry), VK_NULL_HANDLE) << entry;
  }
  // fs_rz_main exists only in the converter module; the preview module answers with a null handle
  // rather than an error.
  EXPECT_EQ(preview.entry("fs_rz_main"), VK_NULL_HANDLE);
}

TEST_F(GpuInstanceTest, UsesTheAdaptersOwnTextureLimits) {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(gpu().physical_device(), &props);
  // The limit is the device's own maxImageDimension2D, not a fixed constant.
  EXPECT_EQ(gpu().limits().max_texture_dimension_2d, props.limits.maxImageDimension2D);
  EXPECT_GE(gpu().limits().max_texture_dimension_2d, 8192u);
  EXPECT_GT(gpu().limits().max_buffer_size, 0u);
  EXPECT_FALSE(gpu().adapter_name().empty());
}

TEST(GpuEnvironment, DisablesObsCapture) {
  ::unsetenv("DISABLE_VULKAN_OBS_CAPTURE");
  disable_vulkan_obs_capture();
  const char* value = std::getenv("DISABLE_VULKAN_OBS_CAPTURE");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "1");
}

}  // namespace
}  // namespace vantor::gpu
