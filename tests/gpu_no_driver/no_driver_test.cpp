// Run with an empty Vulkan driver list (see CMakeLists.txt).
#include <vector>

#include <gtest/gtest.h>

#include "vantor/gpu/gpu_instance.h"
#include "vantor/texture/image.h"

namespace {

using vantor::gpu::GpuErrorKind;
using vantor::gpu::GpuInstance;
using vantor::texture::ImageFormat;
using vantor::texture::TextureErrorKind;

// Three calls in a row must each fail the same way, so a failure is reported again on every call,
// not only the first.
TEST(GpuNoDriver, EveryCallReportsAdapterNotFound) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto gpu = GpuInstance::get();
    // The adapter name is read only when the assertion fails, which is when a device was made.
    ASSERT_FALSE(gpu) << "a device was made on " << (*gpu)->adapter_name();
    EXPECT_EQ(gpu.error().kind, GpuErrorKind::AdapterNotFound) << gpu.error().describe();
    EXPECT_FALSE(gpu.error().message.empty());
  }
}

// An image of one frame in the given format; creation failures are recorded but the test goes on.
vantor::texture::Image image_of(ImageFormat format, std::uint32_t width, std::uint32_t height) {
  auto image = vantor::texture::Image::create(format, width, height, 1);
  EXPECT_TRUE(image);
  EXPECT_TRUE(image->create_frame());
  return std::move(*image);
}

// BC7 to RGBA needs the GPU and fails as an unsupported format naming the target; RGBA to BGRA
// must still succeed.
TEST(GpuNoDriver, GpuConversionsFailInOrderAndCpuRoutesStillWork) {
  auto bc7 = image_of(ImageFormat::BC7_UNORM, 8, 8);
  auto converted = bc7.convert(ImageFormat::R8G8B8A8_UNORM);
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().kind, TextureErrorKind::UnsupportedFormat) << converted.error().message();
  EXPECT_EQ(converted.error().format, ImageFormat::R8G8B8A8_UNORM);

  auto rgba = image_of(ImageFormat::R8G8B8A8_UNORM, 2, 2);
  EXPECT_TRUE(rgba.convert(ImageFormat::B8G8R8A8_UNORM));  // a byte swizzle, no GPU needed
}

}  // namespace
