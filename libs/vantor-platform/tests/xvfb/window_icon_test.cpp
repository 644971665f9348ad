// A window icon set on a real SDL window under Xvfb, read back with xprop.

#include <gtest/gtest.h>

#include <chrono>

#include "vantor/platform/icon.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"

namespace vantor::platform {
namespace {

using namespace std::chrono_literals;

TEST(WindowIconUnderXvfb, PictureBecomesTheWindowsNetWmIcon) {
  vantor::testing::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  auto backend = ui::SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();
  auto id = ui::WindowId::unique();
  ASSERT_TRUE((*backend)->open_window(id, {}, "icon").has_value());
  (*backend)->wait((*backend)->now() + 100ms);
  auto handle = (*backend)->native_handle(id);
  ASSERT_EQ(handle.kind, ui::NativeHandle::Kind::X11);

  // Red, green, blue, and white at half alpha, rows top first.
  auto picture = ui::ImageHandle::from_rgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
  ASSERT_TRUE(picture.has_value());
  ASSERT_TRUE(set_window_icon_image(handle, *picture).has_value());
  auto prop = vantor::testing::run_command(
      {"xprop", "-display", server.display(), "-id", std::to_string(handle.window), "-notype", "-f", "_NET_WM_ICON",
       "32c", " = $0+\n", "_NET_WM_ICON"});
  EXPECT_EQ(prop.output, "_NET_WM_ICON = 2, 2, 4294901760, 4278255360, 4278190335, 2164260863\n");

  auto too_wide = ui::ImageHandle::from_rgba(MAX_ICON_SIDE + 1, 1, std::vector<std::uint8_t>((MAX_ICON_SIDE + 1) * 4));
  ASSERT_TRUE(too_wide.has_value());
  auto r = set_window_icon_image(handle, *too_wide);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::BadDimensions);
  EXPECT_EQ(r.error().value, MAX_ICON_SIDE + 1);
  auto empty = set_window_icon_image(handle, ui::ImageHandle());
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, ErrorKind::BadDimensions);
}

}  // namespace
}  // namespace vantor::platform
