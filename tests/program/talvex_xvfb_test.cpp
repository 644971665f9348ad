// The program itself on an Xvfb server the test starts, driven as a user would (xdotool), with a
// temporary HOME holding a settings file that names an export folder, and a fake `zenity` first
// on PATH that answers the file dialog with a fixture install and then the folder picker:
//
// the undecorated 865 x 570 splash gives way to the main window after about 3.1 s (the exact
// time is the splash logo's, checked headless; here: not at once); "Load File"
// loads the fixture and the count text shows its assets; typing a search narrows the list; the
// settings panel's "Browse" picks another export folder (the picker starts in the one the
// settings file named); a right click on a row opens the popup and its "Export" entry writes that
// asset's files there; E with a shift-selected range exports the range; closing the main window
// ends the program with status 0.
//
// Texts are checked against the same view drawn headless from the same state: the toolkit draws
// on the CPU with its own fonts, so a region of the real window matches the headless frame. A
// screenshot of every step stays in the test's output folder.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_description.h"
#include "duskreaver.h"
#include "export_fixture.h"
#include "fake_game.h"
#include "program_support.h"
#include "vantor/app/app_state.h"
#include "vantor/app/components/preview.h"
#include "vantor/app/settings.h"
#include "vantor/app/theme.h"
#include "vantor/app/view.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"
#include "vantor/threads/thread_pool.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"

namespace {

using namespace std::chrono_literals;
using vantor::testing::XWindow;
using vantor::testing::described;
using vantor::testing::Expected;
using vantor::testing::files_below;
using vantor::testing::move_to;
using vantor::testing::start_program;
using vantor::testing::wait_for_main_window;
using vantor::testing::click;
using vantor::testing::differing_pixels;
using vantor::testing::eventually_while_running;
using vantor::testing::STEP_TIMEOUT;
namespace fs = std::filesystem;
namespace app = vantor::app;
namespace ui = vantor::ui;

constexpr int ASSETS = 8;
const char* const NAMES[ASSETS] = {"textures/hero_arm", "textures/hero_body", "textures/hero_head",
                                   "textures/rock_01",  "textures/rock_02",   "textures/sky",
                                   "textures/tree_bark", "textures/water"};

// The install: eight 8 x 8 RGBA images in one index; the path of that index.
fs::path write_install(const fs::path& folder) {
  return vantor::testing::write_image_install(folder, std::vector<std::string>(NAMES, NAMES + ASSETS));
}

// Whether an exported PNG file's path holds `name` and ImageMagick reads it as an 8 x 8 image.
bool exported_png(const fs::path& folder, const std::string& name) {
  for (const auto& f : files_below(folder)) {
    if (f.find(name) == std::string::npos || !f.ends_with(".png")) continue;
    auto r = vantor::testing::run_command({"identify", "-format", "%m %w %h", (folder / f).string()});
    if (r.status == 0 && r.output == "PNG 8 8") return true;
  }
  return false;
}

// Writes a settings file for the program under `home` whose export folder is `folder`.
fs::path write_settings(const fs::path& home, const fs::path& folder) {
  app::Settings settings;
  settings.output_directory = folder.string();
  return vantor::testing::write_settings(home, settings);
}

TEST(TalvexUnderXvfb, SplashLoadSearchExportAndClose) {
  vantor::testing::Xvfb server(1280, 1024);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  const std::string& display = server.display();
  const fs::path out = vantor::testing::test_output_dir();
  const fs::path home = out / "home";
  const fs::path first_folder = out / "exported-first";
  const fs::path exports = out / "exported";
  const fs::path index = write_install(out / "game");
  ASSERT_FALSE(index.empty());
  // The settings file names the export folder; the rest are the defaults.
  const fs::path settings_file = write_settings(home, first_folder);
  const app::Settings settings = *app::read_settings_file(settings_file);

  vantor::testing::EnvGuard env;
  vantor::testing::FakeProgram zenity(out, "zenity", env);
  zenity.answer(index.string() + "\n");
  auto shot = [&](const std::string& name) {
    EXPECT_TRUE(vantor::testing::screenshot(display, (out / name).string())) << name;
  };

  const auto started = std::chrono::steady_clock::now();
  auto program = start_program(display, home);
  vantor::testing::ChildProcess& talvex = *program;
  ASSERT_TRUE(talvex.running());
  vantor::testing::XClient x(display);
  ASSERT_TRUE(x.connected());
  // Each step waits for what the program shows or writes when it has done the one before.
  auto wait = [&](const std::function<bool()>& done) { return eventually_while_running(talvex, done); };

  // The splash: 865 x 570, centred, no title bar, no taskbar button. It appeared after the
  // start of the last look that did not find it.
  std::optional<XWindow> splash;
  auto before_splash = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait([&] {
    const auto look = std::chrono::steady_clock::now();
    if ((splash = x.wait_for_window(vantor::testing::TALVEX_TITLE, 0ms))) return true;
    before_splash = look;
    return false;
  })) << "no splash window";
  const auto splash_seen = std::chrono::steady_clock::now();
  EXPECT_EQ(splash->width, 865);
  EXPECT_EQ(splash->height, 570);
  EXPECT_EQ(splash->x, (1280 - 865) / 2);
  EXPECT_EQ(splash->y, (1024 - 570) / 2);
  EXPECT_TRUE(x.undecorated(splash->id));
  EXPECT_TRUE(x.skips_taskbar(splash->id));
  ASSERT_TRUE(vantor::testing::wait_for_splash_frame(x, *splash)) << "the splash never drew";
  shot("01-splash.png");

  // After about 3.1 s the main window replaces it. From the last look without the splash to the
  // first look at the main window is longer than the splash was up, however late this test
  // looks on a busy machine: a splash that gave way at once would show here as less than 2.8 s.
  std::optional<XWindow> main;
  ASSERT_TRUE(wait([&] { return (main = wait_for_main_window(x, 0ms)).has_value(); })) << "no main window";
  const auto main_seen = std::chrono::steady_clock::now();
  const double splash_seconds = std::chrono::duration<double>(main_seen - splash_seen).count();
  EXPECT_GE(std::chrono::duration<double>(main_seen - before_splash).count(), 2.8);
  EXPECT_EQ(main->height, 625);
  EXPECT_FALSE(x.undecorated(main->id));
  EXPECT_FALSE(x.skips_taskbar(main->id));
  RecordProperty("splash_seconds", fmt::format("{:.2f}", splash_seconds));
  RecordProperty("start_to_main_seconds",
                 fmt::format("{:.2f}", std::chrono::duration<double>(main_seen - started).count()));

  // What the window should show, drawn headless from the same install.
  vantor::threads::init_thread_pool();
  auto loaded_manager = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(loaded_manager->load_files(settings, {index}), std::nullopt);
  ASSERT_EQ(loaded_manager->total_count(), static_cast<std::uint64_t>(ASSETS));
  Expected loaded(described(loaded_manager), [](app::App&) {});
  auto searched_manager = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(searched_manager->load_files(settings, {index}), std::nullopt);
  searched_manager->apply_search(app::parse_search_query("hero"));
  ASSERT_EQ(searched_manager->shown_count(), 3u);
  Expected searched(described(searched_manager), [](app::App& a) { a.main_window.search_text = "hero"; });
  auto screen_at = [&](ui::Rectangle r) {
    return std::pair{main->x + static_cast<int>(r.center().x), main->y + static_cast<int>(r.center().y)};
  };
  auto matches = [&](const Expected& e, ui::Rectangle region) {
    return vantor::testing::differing_pixels(x, *main, e.frame(), region) == 0;
  };
  Expected unloaded(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
  ASSERT_TRUE(wait([&] { return matches(unloaded, unloaded.count_text()); })) << "the main window drawn";
  shot("02-main-window.png");

  // "Load File": the fake dialog answers the fixture; the count text and the rows show it.
  auto [load_x, load_y] = screen_at(loaded.footer_button(0));
  ASSERT_TRUE(vantor::testing::click(display, load_x, load_y));
  EXPECT_FALSE(zenity.arguments(STEP_TIMEOUT).empty());
  // Park the pointer where it highlights nothing.
  ASSERT_TRUE(vantor::testing::xdotool(display, move_to(main->x + 700, main->y + 598)));
  EXPECT_TRUE(wait([&] { return matches(loaded, loaded.count_text()); })) << "count text after the load";
  EXPECT_TRUE(wait([&] { return matches(loaded, loaded.body()); })) << "rows after the load";
  shot("03-loaded.png");

  // Typing a search narrows the list at once.
  ui::Rectangle box = loaded.search_box();
  auto [box_x, box_y] = screen_at(box);
  ASSERT_TRUE(vantor::testing::click(display, box_x, box_y));
  ASSERT_TRUE(vantor::testing::xdotool(display, {"type", "--delay", "50", "hero"}));
  ASSERT_TRUE(vantor::testing::xdotool(display, move_to(main->x + 700, main->y + 598)));
  EXPECT_TRUE(wait([&] { return matches(searched, searched.count_text()); })) << "count text of the search";
  EXPECT_TRUE(wait([&] { return matches(searched, searched.body()); })) << "rows of the search";
  shot("04-searched.png");

  // Settings, "Browse": the picker starts in the folder of the settings file and its answer
  // becomes the export folder, saved at once.
  Expected settings_open(described(loaded_manager), [](app::App& a) { a.main_window.settings_open = true; });
  auto [settings_x, settings_y] = screen_at(loaded.settings_toggle());
  ASSERT_TRUE(click(display, settings_x, settings_y));
  ASSERT_TRUE(wait([&] { return matches(settings_open, settings_open.settings_page_top()); })) << "the settings panel";
  shot("05-settings.png");
  std::optional<ui::Rectangle> browse = settings_open.browse_button();
  ASSERT_TRUE(browse) << "no folder row in the settings panel";
  zenity.answer(exports.string() + "\n");
  auto [browse_x, browse_y] = screen_at(*browse);
  ASSERT_TRUE(click(display, browse_x, browse_y));
  EXPECT_TRUE(wait([&] {
    auto saved = app::read_settings_file(settings_file);
    return saved && saved->output_directory == exports.string();
  })) << "the picked folder saved";
  auto picker = zenity.arguments();
  EXPECT_NE(std::find(picker.begin(), picker.end(), "--directory"), picker.end());
  EXPECT_NE(std::find(picker.begin(), picker.end(), "--filename=" + first_folder.string() + "/"), picker.end());
  ASSERT_TRUE(click(display, settings_x, settings_y));
  ASSERT_TRUE(vantor::testing::xdotool(display, move_to(main->x + 700, main->y + 598)));
  EXPECT_TRUE(wait([&] { return matches(searched, searched.body()); })) << "the table again";

  // A right click on the second row opens the popup; its "Export" entry writes the asset.
  auto [row_x, row_y] = screen_at(searched.row(1));
  ASSERT_TRUE(vantor::testing::click(display, row_x, row_y, "3"));
  std::optional<XWindow> popup;
  ASSERT_TRUE(wait([&] { return (popup = x.wait_for_window("popup menu 0", 0ms)).has_value(); })) << "no popup menu";
  EXPECT_EQ(popup->x, row_x);
  shot("06-popup.png");
  ASSERT_TRUE(click(display, popup->x + 30, popup->y + 17));
  EXPECT_TRUE(wait([&] { return x.shown_windows("popup menu 0").empty(); })) << "the popup stays";
  EXPECT_TRUE(wait([&] { return exported_png(exports, "hero_body"); })) << "the row's export";
  EXPECT_FALSE(exported_png(exports, "hero_arm"));
  shot("07-exported-one.png");

  // Click the first row, shift-click the third, press E: the three are exported. (The popup
  // gave the keyboard focus back to the main window when it closed.)
  auto [first_x, first_y] = screen_at(searched.row(0));
  auto [third_x, third_y] = screen_at(searched.row(2));
  // Presses on two different rows: never a double click, however close together they arrive.
  ASSERT_TRUE(vantor::testing::click(display, first_x, first_y));
  ASSERT_TRUE(vantor::testing::click(display, third_x, third_y, "1", "shift"));
  ASSERT_TRUE(vantor::testing::xdotool(display, {"key", "e"}));
  EXPECT_TRUE(wait([&] { return exported_png(exports, "hero_arm") && exported_png(exports, "hero_head"); }))
      << "the range's export";
  EXPECT_FALSE(exported_png(exports, "rock_01"));
  shot("08-exported-range.png");
  RecordProperty("exported_files", fmt::format("{}", fmt::join(files_below(exports), ", ")));
  EXPECT_TRUE(files_below(first_folder).empty());

  // Closing the main window ends the program with status 0.
  vantor::testing::send_close_request(display, main->id);
  EXPECT_EQ(talvex.wait(STEP_TIMEOUT), std::optional<int>(0));
}

// Closing the main window while an export runs ends the program at once with status 0; the
// files it wrote are whole (each PNG decodes), the rest never appear.
TEST(TalvexUnderXvfb, ClosingDuringAnExportEndsWithStatusZero) {
  vantor::testing::Xvfb server(1280, 1024);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  const std::string& display = server.display();
  const fs::path out = vantor::testing::test_output_dir();
  const fs::path home = out / "home";
  const fs::path exports = out / "exported";
  write_settings(home, exports);
  duskreaver::testing::WrittenGame game =
      duskreaver::testing::write_fake_game(out / "game", duskreaver::testing::mixed_export_game(1500));
  ASSERT_FALSE(game.indices.empty());
  vantor::testing::EnvGuard env;
  vantor::testing::FakeProgram zenity(out, "zenity", env);
  zenity.answer(game.indices.front().string() + "\n");
  auto talvex = start_program(display, home);
  vantor::testing::XClient x(display);
  auto wait = [&](const std::function<bool()>& done) { return eventually_while_running(*talvex, done); };
  std::optional<XWindow> main;
  ASSERT_TRUE(wait([&] { return (main = wait_for_main_window(x, 0ms)).has_value(); })) << "no main window";
  // "Load File", then "Export All" once the load has enabled it, then close at once.
  Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
  ui::Rectangle load = idle.footer_button(0);
  ui::Rectangle all = idle.footer_button(2);
  ASSERT_TRUE(click(display, main->x + static_cast<int>(load.center().x), main->y + static_cast<int>(load.center().y)));
  // The load is done when the table's first row shows (the empty text is gone).
  ui::Rectangle first_row{idle.body().x, idle.body().y, idle.body().width, 28};
  ASSERT_TRUE(wait([&] { return differing_pixels(x, *main, *idle.runtime->frame(idle.main), first_row) > 50; }));
  // "Export All" no longer looks disabled.
  ASSERT_TRUE(wait([&] { return differing_pixels(x, *main, *idle.runtime->frame(idle.main), all) > 0; }));
  ASSERT_TRUE(click(display, main->x + static_cast<int>(all.center().x), main->y + static_cast<int>(all.center().y)));
  ASSERT_TRUE(wait([&] { return !files_below(exports).empty(); })) << "the export never started";
  vantor::testing::send_close_request(display, main->id);
  const auto closed = std::chrono::steady_clock::now();
  EXPECT_EQ(talvex->wait(STEP_TIMEOUT), std::optional<int>(0));
  RecordProperty("exit_seconds",
                 fmt::format("{:.2f}", std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count()));
  // Every entry is a finished file or a folder of the output tree: no temporary (hidden) file or
  // staging folder is left, and every PNG reads whole.
  std::size_t pngs = 0;
  const auto entries = vantor::testing::entries_below(exports);
  ASSERT_TRUE(entries.has_value()) << entries.error().message();
  for (const auto& [f, type] : *entries) {
    EXPECT_FALSE(fs::path(f).filename().string().starts_with(".")) << f;
    if (type == fs::file_type::directory) continue;
    EXPECT_TRUE(f.ends_with(".png") || f.ends_with(".cast") || f.ends_with(".bin")) << f;
    if (!f.ends_with(".png")) continue;
    ++pngs;
    EXPECT_EQ(vantor::testing::run_command({"identify", "-format", "%m", (exports / f).string()}).output, "PNG") << f;
  }
  RecordProperty("png_files", std::to_string(pngs));
}

}  // namespace

namespace {

// The program's windows come and go while a test walks the window tree: a request about a window
// that is already gone fails for the caller instead of ending the test process.
TEST(XClientUnderXvfb, ARequestAboutAWindowThatIsGoneFails) {
  vantor::testing::Xvfb server(320, 240);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  vantor::testing::XClient x(server.display());
  ASSERT_TRUE(x.connected());
  constexpr std::uint64_t GONE = 0x3fffff;  // an id no client of this server was given
  EXPECT_FALSE(x.undecorated(GONE));
  EXPECT_FALSE(x.skips_taskbar(GONE));
  EXPECT_TRUE(x.shown_windows("anything").empty());
}

}  // namespace
