/*
 * Checks the Linux icon calls: exe_icon is 0 on every call, applying it leaves the window alone,
 * and setting an image fails with Unavailable for every handle kind.
 */
#include "vantor/platform/icon.h"

#include <gtest/gtest.h>

namespace vantor::platform {
namespace {

TEST(WindowIcon, LinuxExecutablesCarryNoIconAndOtherHandlesAreLeftAlone) {
  EXPECT_EQ(exe_icon(), 0u);
  EXPECT_EQ(exe_icon(), exe_icon());
  apply_window_icon({ui::NativeHandle::Kind::X11, 5, nullptr}, exe_icon());  // the system default stays
  auto picture = ui::ImageHandle::from_rgba(1, 1, {1, 2, 3, 4});
  ASSERT_TRUE(picture.has_value());
  for (auto kind : {ui::NativeHandle::Kind::None, ui::NativeHandle::Kind::Headless, ui::NativeHandle::Kind::Wayland,
                    ui::NativeHandle::Kind::Win32, ui::NativeHandle::Kind::X11}) {
    // The 1x1 image itself is valid, so each refusal comes from the handle.
    auto r = set_window_icon_image({kind, 5, nullptr}, *picture);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, ErrorKind::Unavailable);
  }
}

}  // namespace
}  // namespace vantor::platform
