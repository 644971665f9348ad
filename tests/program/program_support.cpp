/*
 * Helpers for tests that run the built program under an X display and compare what it shows
 * against a frame drawn in process. A test starts the program with its own home and runtime
 * folder, waits for its splash and main window, and drives it with xdotool; write_image_install
 * and write_settings prepare the fake install and settings it reads. Expected runs the same App
 * over a test backend, and its rectangle accessors walk fixed child paths of that layout, so they
 * must change with the view's structure. differing_pixels then compares screen captures with that
 * frame region by region.
 */
#include "program_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "vantor/app/components/preview.h"
#include "vantor/app/theme.h"
#include "vantor/app/view.h"
#include "app_description.h"
#include "export_fixture.h"
#include "fake_game.h"
#include "vantor/testing/xvfb.h"

namespace vantor::testing {

std::unique_ptr<ChildProcess> start_program(const std::string& display, const std::filesystem::path& home,
                                            const std::vector<int>& ignored_signals) {
  const std::filesystem::path runtime = home / ".run";
  std::error_code ec;
  std::filesystem::create_directories(runtime, ec);
  // The runtime folder is limited to its owner; errors from both calls stay in ec and are ignored,
  // so a failure shows only once the program runs.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
  auto env = XvfbSession::environment(home, runtime);
  // The display and the SDL x11 video driver are added to the Xvfb session's environment.
  env.insert(env.end(), {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}});
  return std::make_unique<ChildProcess>(std::vector<std::string>{TALVEX_PATH}, env, ignored_signals);
}

bool wait_for_splash_frame(XClient& x, const XWindow& splash, std::chrono::milliseconds timeout) {
  // Polls the splash's left edge, halfway down, until that pixel shows SPLASH_ACCENT or the
  // timeout passes.
  return eventually([&] { return x.pixel(splash.x, splash.y + splash.height / 2) == SPLASH_ACCENT; }, timeout);
}

void report_end(ChildProcess& program) {
  static std::set<pid_t> reported;
  // The static set lasts across calls and tests, so an ended program is reported once per pid; a
  // running one is never reported.
  if (program.running() || !reported.insert(program.pid()).second) return;
  // A zero wait reads the exit status without blocking; -1 stands in when none is available.
  ADD_FAILURE() << "the program has ended, with status " << program.wait(std::chrono::milliseconds(0)).value_or(-1);
}

std::optional<XWindow> wait_for_main_window(XClient& x, std::chrono::milliseconds timeout) {
  std::optional<XWindow> main;
  eventually(
      [&] {
        auto shown = x.shown_windows(TALVEX_TITLE);
        // The main window must be the only shown window with the title and 980 wide, the width
        // Expected opens its window with.
        if (shown.size() == 1 && shown[0].width == 980) main = shown[0];
        return main.has_value();
      },
      timeout);
  return main;
}

std::filesystem::path write_image_install(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  using namespace duskreaver::testing;
  FakeIndex index;
  for (std::size_t i = 0; i < names.size(); ++i)
    index.assets.push_back(rgba_image_asset(static_cast<std::uint32_t>(i + 1), names[i], 8, static_cast<std::uint8_t>(i)));
  FakeGame game;
  game.indices = {index};
  WrittenGame written = write_fake_game(folder, game);
  // An empty path when no index file was written.
  return written.indices.empty() ? std::filesystem::path() : written.indices.front();
}

std::filesystem::path write_settings(const std::filesystem::path& home, const app::Settings& settings) {
  // The output folder is made first, so the program finds it in place.
  if (settings.output_directory) std::filesystem::create_directories(*settings.output_directory);
  const std::filesystem::path file = app::settings_file_path(app::config_dir_under(home / ".config"), "talvex");
  EXPECT_TRUE(app::save_settings_file(file, settings));
  return file;
}

Expected::Expected(app::AppState state, const std::function<void(app::App&)>& setup) {
  // Sets the backend clock to 24 hours past the real current time.
  backend.advance(ui::Clock::now() - backend.now() + std::chrono::hours(24));
  ui::Program<app::Message> p;
  // The state is moved into a mutable lambda so it can be moved once more into the App at boot;
  // setup runs before the open task is returned.
  p.boot = [&, state = std::move(state)]() mutable {
    ui::WindowSettings s;
    s.size = {980, 625};
    auto [id, open] = ui::window_action::open<app::Message>(s);
    main = id;
    app = std::make_unique<app::App>(std::move(state), id, ui::WindowId::unique());
    setup(*app);
    return std::move(open);
  };
  // The viewport's input reaches the preview's controller as the preview update hands it over
  // (else the viewport would ask for its first size again on every event); nothing else changes.
  p.update = [this](app::Message m) {
    auto* preview = std::get_if<app::Message::Preview>(&m.payload);
    auto* input = preview ? std::get_if<app::PreviewMessage::Viewport>(&preview->message.payload) : nullptr;
    if (input && app->main_window.component.preview)
      app->main_window.component.preview->controller.update(input->message, 10000.0f, PreviewControls::Maya);
    // No message produces a task, so run_until_idle stops once the boot work is done.
    return ui::Task<app::Message>::none();
  };
  p.view = [this](ui::WindowId id) { return app::view(*app, id); };
  p.theme = [](ui::WindowId) { return app::VANTOR_THEME; };
  runtime = std::make_unique<ui::Runtime<app::Message>>(backend, std::move(p));
  EXPECT_TRUE(runtime->start().has_value());
  // Processes everything pending, so layout accessors read the first settled frame.
  runtime->run_until_idle();
}

ui::Rectangle Expected::count_text() const {
  // The row holding the search box as child 0; its last child is the count text.
  ui::Layout row = root().child(0).child(1).child(0);
  return row.child(row.child_count() - 1).bounds();
}

ui::Rectangle Expected::search_box() const { return root().child(0).child(1).child(0).child(0).bounds(); }

ui::Rectangle Expected::body() const { return root().child(0).child(2).child(0).child(0).child(1).bounds(); }

ui::Rectangle Expected::row(std::size_t r) const {
  // Child 0 of that column is skipped, so table row r is child r + 1.
  return root().child(0).child(2).child(0).child(0).child(1).child(0).child(0).child(0).child(r + 1).bounds();
}

ui::Rectangle Expected::footer_button(std::size_t i) const {
  return root().child(0).child(3).child(0).child(i).bounds();
}

ui::Rectangle Expected::settings_toggle() const {
  return root().child(0).child(0).child(0).child(0).child(2).child(0).child(2).bounds();
}

namespace {

// The settings panel: tabs, then the page's scrollable column.
ui::Layout settings_page(const ui::Layout& root) { return root.child(0).child(1).child(1).child(0).child(0); }

}  // namespace

ui::Rectangle Expected::settings_page_top() const { return settings_page(root()).child(0).bounds(); }

std::optional<ui::Rectangle> Expected::browse_button() const {
  // The folder row holds the folder text (475 wide), "Browse" and "Open".
  ui::Layout page = settings_page(root());
  for (std::size_t i = 0; i < page.child_count(); ++i)
    if (page.child(i).child_count() == 3 && page.child(i).child(0).bounds().width == 475)
      return page.child(i).child(1).bounds();
  return std::nullopt;
}

app::AppState described(std::shared_ptr<app::AssetManager> manager) {
  app::AppState s = duskreaver::describe_application();
  s.first_row = 0;
  // Read before the manager is moved into the state; with fewer shown rows than VISIBLE_ROWS,
  // end_row is the shown count.
  s.end_row = std::min<std::uint64_t>(manager->shown_count(), app::VISIBLE_ROWS);
  s.asset_manager = std::move(manager);
  return s;
}

int differing_pixels(XClient& x, const XWindow& w, const ui::Renderer& frame, ui::Rectangle region, int tolerance) {
  int left = static_cast<int>(region.x), top = static_cast<int>(region.y);
  int width = static_cast<int>(region.width), height = static_cast<int>(region.height);
  auto screen = x.capture(w.x + left, w.y + top, width, height);
  // A capture of the wrong size counts as every pixel differing.
  if (screen.size() != static_cast<std::size_t>(width * height)) return width * height;
  int differing = 0;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      auto s = screen[static_cast<std::size_t>(row * width + col)];
      auto f = frame.pixel(left + col, top + row);
      // Each channel is compared on its own: with tolerance 2, a screen red of 100 against a frame
      // red of 103 counts.
      if (std::abs(s.r - f.r) > tolerance || std::abs(s.g - f.g) > tolerance || std::abs(s.b - f.b) > tolerance)
        ++differing;
    }
  }
  return differing;
}

bool save_capture(const std::vector<Rgb>& pixels, int width, int height, const std::filesystem::path& png_path) {
  // Sizes that are not positive, or a pixel count other than width * height, are refused before
  // any drawing.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (const Rgb& p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, 255});
  auto image = ui::ImageHandle::from_rgba(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                          std::move(rgba));
  if (!image) return false;
  ui::TextEngine text;
  ui::Renderer renderer(text, width, height);
  // The image is drawn at its own size with nearest filtering, so each captured pixel lands
  // unchanged in the PNG.
  renderer.draw_image(*image, {0, 0, static_cast<float>(width), static_cast<float>(height)}, ui::FilterMethod::Nearest);
  return renderer.save_png(png_path).has_value();
}

Result<std::vector<EntryBelow>> entries_below(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // Removed, or replaced by a file, since it was listed (or never there: the top folder).
  const auto gone = [](const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
  };
  std::vector<EntryBelow> out;
  // Each folder is listed on its own (not by a recursive iterator, whose walk ends at the first
  // folder it cannot open), relative to `folder`.
  std::vector<fs::path> folders{fs::path()};
  while (!folders.empty()) {
    // A stack, so the walk goes depth first; the sort at the end makes its order irrelevant.
    const fs::path below = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    for (fs::directory_iterator it(folder / below, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      // symlink_status does not follow links, so a link to a folder is listed but never entered.
      const fs::file_type type = it->symlink_status(type_ec).type();
      if (type_ec) {
        if (gone(type_ec)) continue;
        return fail_io(type_ec.value(), it->path().string());
      }
      const fs::path relative = below / it->path().filename();
      // A folder is queued for its own listing and also appears as an entry itself.
      if (type == fs::file_type::directory) folders.push_back(relative);
      out.push_back({relative.generic_string(), type});
    }
    // A folder that is gone gives no entries and no error, so a missing top folder yields an empty
    // list.
    if (ec && !gone(ec)) return fail_io(ec.value(), (folder / below).string());
  }
  // Sorted by generic path text: '.' sorts before '/', so "a.txt" comes before "a/b".
  std::sort(out.begin(), out.end(), [](const EntryBelow& a, const EntryBelow& b) { return a.path < b.path; });
  return out;
}

std::vector<std::string> files_below(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  const auto entries = entries_below(folder);
  // A listing error fails the current test and gives an empty list.
  if (!entries) {
    ADD_FAILURE() << "listing " << folder << ": " << entries.error().message();
    return out;
  }
  for (const EntryBelow& e : *entries)
    if (e.type == std::filesystem::file_type::regular) out.push_back(e.path);
  return out;
}

// xdotool arguments that move the pointer to (x, y).
std::vector<std::string> move_to(int x, int y) { return {"mousemove", std::to_string(x), std::to_string(y)}; }

bool click(const std::string& display, int x, int y, const std::string& button, const std::string& modifier) {
  std::vector<std::string> args;
  // The modifier is held down across the move and the click and released after it.
  if (!modifier.empty()) args.insert(args.end(), {"keydown", modifier});
  args.insert(args.end(), {"mousemove", std::to_string(x), std::to_string(y), "click", button});
  if (!modifier.empty()) args.insert(args.end(), {"keyup", modifier});
  return xdotool(display, args);
}

}  // namespace vantor::testing
