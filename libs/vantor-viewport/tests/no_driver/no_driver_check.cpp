// Without any Vulkan driver the preview cannot be made: creating a controller reports a
// GpuFailure carrying AdapterNotFound, every time, and nothing crashes.

#include <gtest/gtest.h>

#include "vantor/gpu/gpu_error.h"
#include "vantor/viewport/preview_controller.h"

namespace vantor::viewport {
namespace {

TEST(ViewportNoDriver, ControllerCreationFailsInAnOrderlyWay) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto controller = PreviewController::create();
    ASSERT_FALSE(controller);
    EXPECT_EQ(controller.error().kind, RenderErrorKind::GpuFailure);
    EXPECT_EQ(controller.error().value, static_cast<std::int64_t>(gpu::GpuErrorKind::AdapterNotFound));
    EXPECT_FALSE(controller.error().describe().empty());
  }
}

}  // namespace
}  // namespace vantor::viewport
