#pragma once
// For test programs only. A GoogleTest fixture for tests that use the GPU: the device is made with the Khronos
// validation layer and every validation error reported during a test fails that test.
// CTest runs each test in a process of its own, so validation is switched on before the
// process's first GpuInstance::get.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/gpu_instance.h"

// The Vulkan driver (lavapipe) and the validation layer keep allocations that LeakSanitizer
// cannot see referenced (the device is never destroyed, and their caches live in memory it does
// not scan); test programs that include this header leave leaks inside those libraries alone.
extern "C" [[gnu::used]] inline const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\nleak:libVkLayer_khronos_validation.so\nleak:libLLVM\n";
}

namespace vantor::gpu::testing {

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enable_validation(true);
    auto gpu = GpuInstance::get();
    ASSERT_TRUE(gpu) << gpu.error().describe();
    gpu_ = *gpu;
    EXPECT_TRUE(gpu_->validation_active()) << "the Khronos validation layer is not installed";
    take_validation_errors();
  }

  void TearDown() override {
    for (const std::string& message : take_validation_errors()) ADD_FAILURE() << "validation: " << message;
  }

  const GpuInstance& gpu() const { return *gpu_; }

 private:
  const GpuInstance* gpu_ = nullptr;
};

}  // namespace vantor::gpu::testing
