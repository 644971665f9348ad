// Real windows through SDL under an Xvfb server that the test starts itself: a window opened
// hidden and shown later, a borderless window, a screenshot (ImageMagick's import) whose pixels
// match the frame the runtime drew, and a close request that ends the event loop with 0.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef None
#undef Status
#undef Bool

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <numbers>
#include <string>

#include "vantor/testing/test_output.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"
#include "vantor/ui/ui.h"

namespace vantor::ui {
namespace {

using namespace std::chrono_literals;

// Messages are told apart only by `name`: update reacts to "show", "main-closed" and "timeout",
// and the second test records every name it sees.
struct Msg {
  std::string name;
};
using E = Element<Msg>;

using vantor::testing::XvfbSession;

// How long a step may take before the test calls it a hang.
constexpr auto HANG = 60s;

// What xwininfo says of a window's map state ("IsViewable", "IsUnMapped", ...).
std::string map_state(const std::string& display, std::uintptr_t window) {
  // Runs xwininfo on the test's display and takes the text after "Map State: ", which is 11
  // characters long. For example, "  Map State: IsViewable\n" gives "IsViewable". If the label is
  // missing, "?" comes back, which matches no expected state, so the check fails rather than
  // throwing.
  auto r = vantor::testing::run_command({"xwininfo", "-display", display, "-id", std::to_string(window)});
  auto at = r.output.find("Map State: ");
  if (at == std::string::npos) return "?";
  auto end = r.output.find('\n', at);
  return r.output.substr(at + 11, end - at - 11);
}

// The borderless window's content: a 2-pixel border in (39, 155, 212), a bold title, a glyph line
// in the "vantor" family, and a 20-pixel-high bar with a vertical gradient. The screen probe and
// the check at (0, 80) both depend on that border colour.
E splash_view() {
  ContainerStyle frame;
  frame.background = Color::grey(0.0667f);
  frame.border = {Color::rgb8(39, 155, 212), 2, Radius{0, 12, 0, 12}};
  ContainerStyle rim;
  rim.background = LinearGradient{std::numbers::pi_v<float> / 2, {{0, Color::rgb8(35, 206, 107)}, {1, Color::rgb8(18, 105, 54)}}};
  return container<Msg>(column<Msg>(text<Msg>("DUSKREAVER").size(28).font(Font::bold()),
                                    text<Msg>("\uF1B2\uE801").font(Font::with_family("vantor")).size(24),
                                    container<Msg>(space<Msg>(Length::fill(), Length::fixed(20)))
                                        .width(Length::fill())
                                        .style([rim](const Theme&) { return rim; }))
                            .spacing(6)
                            .padding(12))
      .width(Length::fill())
      .height(Length::fill())
      .style([frame](const Theme&) { return frame; });
}

TEST(SdlUnderXvfb, HiddenThenShownBorderlessScreenshotAndCloseRequest) {
  XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();

  WindowId main_id, splash_id;
  bool timed_out = false;
  // The sender stays with the test. The receiver goes into a shared_ptr so the subscription's
  // lambda can hold it however often the runtime copies it.
  auto [control_tx, control_rx] = channel<Msg>();
  auto shared_rx = std::make_shared<Receiver<Msg>>(std::move(control_rx));
  Program<Msg> p;
  // Opens both windows in one batch. The ids are written through references so that update, view,
  // title and the subscription can compare against them later. The main window starts hidden, and
  // its minimum size equals its size.
  p.boot = [&] {
    WindowSettings main;
    main.size = {220, 140};
    main.min_size = main.size;
    main.visible = false;
    auto [m, open_main] = window_action::open<Msg>(main);
    WindowSettings splash;
    splash.size = {240, 160};
    splash.resizable = false;
    splash.decorations = false;
    splash.skip_taskbar = true;
    splash.accepts_dropped_files = false;
    auto [s, open_splash] = window_action::open<Msg>(splash);
    main_id = m;
    splash_id = s;
    return Task<Msg>::batch_of(std::move(open_main), std::move(open_splash));
  };
  p.update = [&](Msg m) -> Task<Msg> {
    if (m.name == "show") return window_action::set_mode<Msg>(main_id, WindowMode::Windowed);
    if (m.name == "main-closed") return exit<Msg>();
    if (m.name == "timeout") {
      timed_out = true;
      return exit<Msg>();
    }
    return Task<Msg>::none();
  };
  p.view = [&](WindowId id) -> E {
    if (id == splash_id) return splash_view();
    return container<Msg>(text<Msg>("main")).padding(10);
  };
  p.title = [&](WindowId id) { return std::string(id == main_id ? "talvex-main" : "talvex-splash"); };
  p.theme = [](WindowId) { return Theme::custom("Vantor", {Color::rgb8(17, 17, 17), Color::white(), Color::rgb8(39, 155, 212),
                                                          Color::rgb8(18, 102, 79), Color::rgb8(183, 126, 51),
                                                          Color::rgb8(195, 66, 63)}); };
  // Two sources feed the program. A Closed event of the main window becomes "main-closed", which
  // exits. The "control" worker forwards whatever the test sends.
  p.subscription = [&] {
    return Subscription<Msg>::batch(
        {Subscription<Msg>::listen_with([&](const Event& e, Status, WindowId id) -> std::optional<Msg> {
           if (window_event<window::Closed>(e) && id == main_id) return Msg{"main-closed"};
           return std::nullopt;
         }),
         Subscription<Msg>::run("control", 100, [shared_rx](Sender<Msg> out, std::stop_token stop) {
           // After 2 * HANG (120 s) the worker sends "timeout" and returns, so a lost close
           // request cannot leave run_loop blocked forever. timed_out records that this path ran.
           auto deadline = std::chrono::steady_clock::now() + 2 * HANG;
           while (!stop.stop_requested()) {
             if (auto m = shared_rx->try_recv()) {
               // Queued messages are drained before the deadline is checked again.
               out.send(std::move(*m), stop);
               continue;
             }
             if (std::chrono::steady_clock::now() > deadline) {
               out.send({"timeout"}, stop);
               return;
             }
             std::this_thread::sleep_for(5ms);
           }
         })});
  };
  Runtime<Msg> runtime(**backend, std::move(p));
  ASSERT_TRUE(runtime.start().has_value());
  // Steps the runtime in 20 ms slices until `done` holds or HANG passes. The final call
  // re-evaluates `done`, so success on the last step still counts.
  auto pump = [&](auto done) {
    auto until = std::chrono::steady_clock::now() + HANG;
    while (!done() && std::chrono::steady_clock::now() < until) runtime.step(std::chrono::steady_clock::now() + 20ms);
    return done();
  };
  // Native handles and map states are read only after both windows have drawn a frame.
  ASSERT_TRUE(pump([&] { return runtime.frame(main_id) && runtime.frame(splash_id); }));
  NativeHandle main_handle = (*backend)->native_handle(main_id);
  NativeHandle splash_handle = (*backend)->native_handle(splash_id);
  ASSERT_EQ(main_handle.kind, NativeHandle::Kind::X11);
  ASSERT_EQ(splash_handle.kind, NativeHandle::Kind::X11);

  // Opened hidden; the borderless window is shown at once.
  EXPECT_EQ(map_state(server.display(), main_handle.window), "IsUnMapped");
  EXPECT_EQ(map_state(server.display(), splash_handle.window), "IsViewable");
  EXPECT_FALSE((*backend)->is_decorated(splash_id));
  EXPECT_TRUE((*backend)->is_decorated(main_id));

  // Screenshot: probed pixels match the frame the runtime drew for the borderless window, once
  // the frame is on the screen (its left border, in the accent colour).
  Point origin = (*backend)->window_position(splash_id);
  // (640 - 240) / 2 = 200 and (480 - 160) / 2 = 160 put the 240x160 splash window in the middle of
  // a 640x480 screen.
  EXPECT_EQ(origin, (Point{(640 - 240) / 2, (480 - 160) / 2}));  // centred on the screen
  Display* probe = XOpenDisplay(server.display().c_str());
  ASSERT_NE(probe, nullptr);
  // Reads one root-window pixel and takes red, green and blue from bits 16–23, 8–15 and 0–7. A
  // failed XGetImage gives a default Rgba8, which never equals the accent colour, so the pump
  // keeps trying.
  auto screen_probe = [&](int x, int y) {
    XImage* image = XGetImage(probe, DefaultRootWindow(probe), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Rgba8{};
    unsigned long v = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Rgba8{static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                 static_cast<std::uint8_t>(v & 0xFF), 255};
  };
  EXPECT_TRUE(pump([&] {
    // Column origin.x at height 80 lies in the left border, halfway down the 160-pixel window.
    return screen_probe(static_cast<int>(origin.x), static_cast<int>(origin.y) + 80) == (Rgba8{39, 155, 212, 255});
  })) << "the splash frame never reached the screen";
  XCloseDisplay(probe);
  auto shot = vantor::testing::test_output_dir() / "screen.png";
  auto frame_png = vantor::testing::test_output_dir() / "splash-frame.png";
  const Renderer* frame = runtime.frame(splash_id);
  ASSERT_TRUE(frame->save_png(frame_png).has_value());
  // import writes the whole root window to screen.png in the test output directory, next to the
  // frame saved as splash-frame.png.
  auto imp = vantor::testing::run_command({"import", "-display", server.display(), "-window", "root", shot.string()});
  ASSERT_EQ(imp.status, 0) << imp.output;
  cairo_surface_t* screen = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
  // cairo wants a flush before its pixel data is read. The surface is 32 bits per pixel, addressed
  // as y * stride + x * 4, with the same channel layout as screen_probe.
  auto screen_pixel = [&](int x, int y) {
    cairo_surface_flush(screen);
    const unsigned char* data = cairo_image_surface_get_data(screen);
    int stride = cairo_image_surface_get_stride(screen);
    std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4);
    return Rgba8{static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                 static_cast<std::uint8_t>(v & 0xFF), 255};
  };
  // The grid steps 7 rows and 9 columns: y = 0..154 gives 23 rows and x = 0..234 gives 27 columns,
  // so 621 probes. Each mismatch is reported, and once more than five probes have differed, the
  // rest of the current row is skipped.
  int probes = 0, matches = 0;
  for (int y = 0; y < 160; y += 7)
    for (int x = 0; x < 240; x += 9) {
      ++probes;
      Rgba8 want = frame->pixel(x, y);
      Rgba8 got = screen_pixel(static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y);
      if (want == got) ++matches;
      else ADD_FAILURE() << "pixel " << x << "," << y << " differs";
      if (probes - matches > 5) break;
    }
  EXPECT_EQ(matches, probes);
  // The probes cover what matters: border, gradient rim and glyphs are all in the frame.
  EXPECT_EQ(frame->pixel(0, 80), (Rgba8{39, 155, 212, 255}));
  cairo_surface_destroy(screen);

  // Shown later.
  control_tx.send({"show"});
  // "show" travels through the channel, the control worker and update into set_mode(Windowed).
  // Only after that does xwininfo report the main window as IsViewable.
  EXPECT_TRUE(pump([&] { return map_state(server.display(), main_handle.window) == "IsViewable"; }));

  // A close request closes the main window and the loop ends with 0.
  vantor::testing::send_close_request(server.display(), main_handle.window);
  // The close request arrives as a Closed event, which becomes "main-closed" and then exit, and
  // run_loop returns 0. timed_out being false shows the exit did not come from the control
  // worker's deadline.
  auto code = runtime.run_loop();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(timed_out);
  EXPECT_TRUE(runtime.exited());
  EXPECT_FALSE(runtime.has_window(main_id));
}

// Keys and buttons sent to a real window arrive as the toolkit's events, with modifiers.
TEST(SdlUnderXvfb, KeyboardAndMouseInputReachTheProgram) {
  XvfbSession server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  auto backend = SdlBackend::create();
  ASSERT_TRUE(backend.has_value()) << backend.error().message();
  WindowId id;
  std::vector<std::string> seen;
  Program<Msg> p;
  p.boot = [&] {
    WindowSettings s;
    s.size = {200, 120};
    auto [w, open] = window_action::open<Msg>(s);
    id = w;
    return std::move(open);
  };
  p.update = [&](Msg m) {
    seen.push_back(m.name);
    return Task<Msg>::none();
  };
  p.view = [&](WindowId) -> E {
    // A mouse_area fills the whole window, so a press inside it produces "area-press" and the raw
    // press is reported with Status::Captured.
    return mouse_area<Msg>(space<Msg>(Length::fill(), Length::fill())).on_press({"area-press"});
  };
  p.subscription = [&] {
    return Subscription<Msg>::listen_with([](const Event& e, Status status, WindowId) -> std::optional<Msg> {
      // Builds names such as "key:e+ctrl" from the key's character and the control modifier.
      // ModifiersChanged gives "mods:ctrl" or "mods:none".
      if (auto* k = keyboard_event<keyboard::KeyPressed>(e))
        return Msg{"key:" + k->key.character + (k->modifiers.control ? "+ctrl" : "") +
                   (k->key.named == keyboard::Named::ArrowDown ? "down" : "")};
      if (auto* m = keyboard_event<keyboard::ModifiersChanged>(e))
        return Msg{std::string("mods:") + (m->modifiers.control ? "ctrl" : "none")};
      if (mouse_event<mouse::ButtonPressed>(e))
        return Msg{std::string("press:") + (status == Status::Captured ? "captured" : "free")};
      return std::nullopt;
    });
  };
  Runtime<Msg> runtime(**backend, std::move(p));
  ASSERT_TRUE(runtime.start().has_value());
  auto pump = [&](auto done) {
    auto until = std::chrono::steady_clock::now() + HANG;
    while (!done() && std::chrono::steady_clock::now() < until) runtime.step(std::chrono::steady_clock::now() + 20ms);
    return done();
  };
  ASSERT_TRUE(pump([&] { return runtime.frame(id) != nullptr; }));
  auto win = static_cast<::Window>((*backend)->native_handle(id).window);
  // The focus change reaches the window before the events sent after it (one connection, in
  // order).
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XFlush(dpy);
  // Synthesizes a key event on the test's own connection. The keycode comes from the keysym on
  // this display, and `state` carries ControlMask so the backend sees Control held. Each event is
  // flushed at once, so the server receives them in call order.
  auto key = [&](KeySym sym, bool press, unsigned state) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = dpy;
    ev.xkey.window = win;
    ev.xkey.root = DefaultRootWindow(dpy);
    ev.xkey.time = CurrentTime;
    ev.xkey.x = ev.xkey.y = ev.xkey.x_root = ev.xkey.y_root = 5;
    ev.xkey.same_screen = 1;
    ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
    ev.xkey.state = state;
    XSendEvent(dpy, win, 1, press ? KeyPressMask : KeyReleaseMask, &ev);
    XFlush(dpy);
  };
  // Expected in order: Control down gives "mods:ctrl", Ctrl+E gives "key:e+ctrl", Control up gives
  // "mods:none", and then "key:p".
  key(XK_Control_L, true, 0);
  key(XK_e, true, ControlMask);
  key(XK_e, false, ControlMask);
  key(XK_Control_L, false, ControlMask);
  key(XK_p, true, 0);
  key(XK_Down, true, 0);
  XEvent bev{};
  bev.xbutton.type = ButtonPress;
  bev.xbutton.display = dpy;
  bev.xbutton.window = win;
  bev.xbutton.root = DefaultRootWindow(dpy);
  bev.xbutton.time = CurrentTime;
  bev.xbutton.x = bev.xbutton.y = 30;
  bev.xbutton.same_screen = 1;
  bev.xbutton.button = Button1;
  // The motion event is copied from the button event and given the MotionNotify type. Sending it
  // first puts the cursor at (30, 30), over the mouse area, before the press arrives.
  XEvent motion = bev;
  motion.xmotion.type = MotionNotify;
  motion.xmotion.x = motion.xmotion.y = 30;
  XSendEvent(dpy, win, 1, PointerMotionMask, &motion);
  XSendEvent(dpy, win, 1, ButtonPressMask, &bev);
  XFlush(dpy);
  // A linear search over everything update has received so far.
  auto has = [&](const std::string& what) { return std::find(seen.begin(), seen.end(), what) != seen.end(); };
  // The press was sent last: once it is there, everything before it is too.
  EXPECT_TRUE(pump([&] { return has("press:captured"); }));
  XCloseDisplay(dpy);
  EXPECT_TRUE(has("mods:ctrl"));
  EXPECT_TRUE(has("key:e+ctrl"));
  EXPECT_TRUE(has("mods:none"));
  EXPECT_TRUE(has("key:p"));
  EXPECT_TRUE(has("area-press"));
  EXPECT_TRUE(has("press:captured"));
  std::string all;
  for (auto& m : seen) all += m + " ";
  SCOPED_TRACE(all);
}

}  // namespace
}  // namespace vantor::ui
