// Run with an empty Vulkan driver list (see CMakeLists.txt): the device cannot be made, every
// call says so, and every call tries again.
#include <gtest/gtest.h>

#include "vantor/gpu/gpu_instance.h"

namespace vantor::gpu {
namespace {

TEST(GpuNoDriver, EveryCallReportsAdapterNotFound) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto gpu = GpuInstance::get();
    ASSERT_FALSE(gpu) << "a device was made on " << (*gpu)->adapter_name();
    EXPECT_EQ(gpu.error().kind, GpuErrorKind::AdapterNotFound) << gpu.error().describe();
    EXPECT_FALSE(gpu.error().message.empty());
  }
}

}  // namespace
}  // namespace vantor::gpu
