// A window icon set on a real SDL window under Xvfb, read back with xprop.

#include <X11/Xlib.h>
#undef None
#undef Status
#undef Bool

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
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = ui::SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();
  auto id = ui::WindowId::unique();
  ASSERT_TRUE((*backend)->open_window(id, {}, "icon").has_value());
  auto handle = (*backend)->native_handle(id);
  ASSERT_EQ(handle.kind, ui::NativeHandle::Kind::X11);

  // Red, green, blue, and white at half alpha, rows top first.
  auto picture = ui::ImageHandle::from_rgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
  ASSERT_TRUE(picture.has_value());
  ASSERT_TRUE(set_window_icon_image(handle, *picture).has_value());
  // Done by the server before xprop asks (the property was set on the program's connection).
  XSync(static_cast<Display*>(handle.display), False);
  auto prop = vantor::testing::run_command(
      {"xprop", "-display", server.display(), "-id", std::to_string(handle.window), "-notype", "-f", "_NET_WM_ICON",
       "32c", " = $0+\n", "_NET_WM_ICON"},
      vantor::testing::TOOL_TIMEOUT);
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
