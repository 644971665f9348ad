// A text input in a real SDL window under Xvfb: text typed with xdotool arrives with its case,
// and Ctrl+A, Ctrl+C put the input's text on the X clipboard, where xclip reads it back.

#include <X11/Xlib.h>
#undef None
#undef Status
#undef Bool

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>
#include <string>

#include "vantor/testing/test_output.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"
#include "vantor/ui/ui.h"

namespace vantor::ui {
namespace {

using namespace std::chrono_literals;

struct InputMsg {
  std::string text;
};

TEST(TextInputUnderXvfb, TypedTextAndCopyReachTheXClipboard) {
  vantor::testing::XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();

  WindowId id;
  WidgetId input = WidgetId::unique();
  std::string value = "copied from ";
  Program<InputMsg> p;
  p.boot = [&] {
    WindowSettings s;
    s.size = {320, 80};
    auto [w, open] = window_action::open<InputMsg>(s);
    id = w;
    return std::move(open);
  };
  p.update = [&](InputMsg m) {
    value = std::move(m.text);
    return Task<InputMsg>::none();
  };
  p.view = [&](WindowId) -> Element<InputMsg> {
    return container<InputMsg>(text_input<InputMsg>("Search for assets...", value).id(input).on_input([](std::string s) {
             return InputMsg{std::move(s)};
           }))
        .padding(10);
  };
  Runtime<InputMsg> runtime(**backend, std::move(p));
  ASSERT_TRUE(runtime.start().has_value());
  // Runs the loop until `done` holds, or for a time only a hang reaches.
  auto pump_until = [&](auto done) {
    auto until = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < until) runtime.step(std::chrono::steady_clock::now() + 10ms);
    return done();
  };
  ASSERT_TRUE(pump_until([&] { return runtime.frame(id) != nullptr; }));

  // The focus change reaches the window before the input sent after it (one server, in order).
  auto win = static_cast<::Window>((*backend)->native_handle(id).window);
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XCloseDisplay(dpy);

  // Outside tools run on a thread of their own while this thread keeps the event loop turning
  // (the window serves the clipboard it owns).
  auto run_beside = [&](std::vector<std::string> argv) {
    auto result = std::async(std::launch::async,
                             [argv] { return vantor::testing::run_command(argv, vantor::testing::TOOL_TIMEOUT); });
    while (result.wait_for(0ms) != std::future_status::ready) runtime.step(std::chrono::steady_clock::now() + 10ms);
    return result.get();
  };
  // A click focuses the input; the typed text goes to its end.
  auto clicked = run_beside({"xdotool", "mousemove", "--window", std::to_string(win), "60", "30", "click", "1"});
  ASSERT_EQ(clicked.status, 0) << clicked.output;
  auto typed = run_beside({"xdotool", "key", "End", "type", "--delay", "20", "Talvex"});
  ASSERT_EQ(typed.status, 0) << typed.output;
  ASSERT_TRUE(pump_until([&] { return value == "copied from Talvex"; })) << value;

  auto keys = run_beside({"xdotool", "key", "--delay", "20", "ctrl+a", "ctrl+c"});
  ASSERT_EQ(keys.status, 0) << keys.output;
  // Asked until the program has handled the keys and owns the clipboard with the text.
  vantor::testing::CommandResult clip;
  EXPECT_TRUE(pump_until([&] {
    clip = run_beside({"xclip", "-o", "-selection", "clipboard"});
    return clip.status == 0 && clip.output == "copied from Talvex";
  })) << clip.status << ": " << clip.output;
  EXPECT_EQ(value, "copied from Talvex") << "copying changes nothing";
}

}  // namespace
}  // namespace vantor::ui
