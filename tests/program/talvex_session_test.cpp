// A whole session of the program on an Xvfb server the test starts, driven as a user would
// (xdotool), with a temporary HOME and fake `zenity` and `xdg-open` first on PATH:
//
// the splash, then the main window; "Load File" loads a fixture install (an image of one colour,
// a model with materials and textures, materials, an animation, a text file); P shows the
// preview and a click on the image previews it (the frame's centre has the image's colour, the
// information rows its name and size); the preview pops out into its own window and comes back;
// the model is orbited and zoomed with the mouse and drawn as wireframe and without bones by
// their keys (the frames change each time); the text file shows in the Text mode, then as hex
// rows in the Binary mode; Ctrl+C puts the selected names on the clipboard (read back with
// xclip); one setting is changed in every tab of the settings panel and the settings file then
// holds exactly that change; "Open" shows the export folder (the fake xdg-open records one
// argument, that folder); E exports a shift-selected range, the footer shows the export running
// and the rows their statuses; the exported PNG decodes to the fixture's colour and the model
// files open in assimp; closing the main window ends the program with status 0.
//
// What the window shows is checked against the same views drawn headless from the same state:
// the toolkit draws on the CPU with its own fonts, so a region of the real window matches the
// headless frame. A screenshot of every step stays in the test's output folder.

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_description.h"
#include "duskreaver.h"
#include "export_fixture.h"
#include "fake_game.h"
#include "fake_members.h"
#include "program_support.h"
#include "vantor/app/app_state.h"
#include "vantor/app/components/asset_preview_view.h"
#include "vantor/app/components/preview.h"
#include "vantor/app/controller.h"
#include "vantor/app/search.h"
#include "vantor/app/settings.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"
#include "vantor/threads/thread_pool.h"

namespace {

using namespace std::chrono_literals;
using vantor::testing::described;
using vantor::testing::eventually;
using vantor::testing::Expected;
using vantor::testing::files_below;
using vantor::testing::XWindow;
namespace fs = std::filesystem;
namespace app = vantor::app;
namespace ui = vantor::ui;

// The fixture's image: 64 x 64 of one colour.
constexpr std::array<std::uint8_t, 4> BANNER = {200, 60, 40, 255};
constexpr std::uint32_t BANNER_SIDE = 64;
constexpr std::uint32_t BANNER_KEY = 100;
constexpr std::uint32_t README_KEY = 101;
constexpr std::uint32_t SKY_KEY = 102;
constexpr std::uint32_t SKY_SIDE = 2048;
const std::string README_TEXT = "Duskreaver 4 modding notes\r\nline two\r\nline three\r\n";

// The sample install of the export tests plus the one-colour image "tex/hero_banner" and the
// text file "docs/readme"; the path of its index.
fs::path write_install(const fs::path& folder) {
  using namespace duskreaver::testing;
  FakeGame game = sample_export_game();
  Bytes pixels;
  for (std::uint32_t i = 0; i < BANNER_SIDE * BANNER_SIDE; ++i) pixels.insert(pixels.end(), BANNER.begin(), BANNER.end());
  game.indices[0].assets.push_back(
      fake_asset(BANNER_KEY, "tex/hero_banner", "Texture",
                 {FakeMember{"Image.img", image_header(FakeImage{28, BANNER_SIDE, BANNER_SIDE, 1})},
                  FakeMember{"mip0.img", pixels}}));
  // A large image of varied pixels, so that the export takes long enough to be seen running.
  Bytes sky;
  sky.reserve(4ull * SKY_SIDE * SKY_SIDE);
  for (std::uint32_t i = 0; i < 4 * SKY_SIDE * SKY_SIDE; ++i) sky.push_back(static_cast<std::uint8_t>((i * 7919u) >> 5));
  game.indices[0].assets.push_back(fake_asset(SKY_KEY, "tex/hero_sky", "Texture",
                                              {FakeMember{"Image.img", image_header(FakeImage{28, SKY_SIDE, SKY_SIDE, 1})},
                                               FakeMember{"mip0.img", std::move(sky)}}));
  FakeAsset readme = fake_asset(README_KEY, "docs/readme", "Document",
                                {FakeMember{"readme.txt", Bytes(README_TEXT.begin(), README_TEXT.end())}});
  readme.path_piece = "docs";
  game.indices[0].assets.push_back(std::move(readme));
  WrittenGame written = write_fake_game(folder, game);
  return written.indices.empty() ? fs::path() : written.indices.front();
}

vantor::texture::Image banner_image() {
  auto image = vantor::texture::Image::create(vantor::texture::ImageFormat::R8G8B8A8_UNORM, BANNER_SIDE, BANNER_SIDE, 1);
  auto frame = image->create_frame();
  for (std::size_t i = 0; i < (*frame)->size(); ++i) (**frame)[i] = BANNER[i % 4];
  return std::move(*image);
}

// A fresh preview for a headless window.
app::PreviewState fresh_preview() {
  auto preview = app::PreviewState::create();
  EXPECT_TRUE(preview.has_value());
  return std::move(*preview);
}

// The main window's parts in the layout of `view` (see the window views).
ui::Layout section(const Expected& e, std::size_t i) { return e.root().child(0).child(i); }
ui::Layout preview_part(const Expected& e, std::size_t i) { return section(e, 2).child(0).child(1).child(0).child(i); }
ui::Rectangle preview_panel(const Expected& e) { return section(e, 2).child(0).child(1).bounds(); }
// The content area of the preview panel (embedded: after the header strip).
ui::Rectangle preview_content(const Expected& e) { return preview_part(e, 1).bounds(); }
// The information box's rows inside the Viewport mode.
ui::Rectangle info_box(const Expected& e) { return preview_part(e, 1).child(0).child(1).child(0).child(0).bounds(); }
ui::Rectangle settings_toggle(const Expected& e) {
  return section(e, 0).child(0).child(0).child(2).child(0).child(2).bounds();
}
ui::Rectangle search_clear(const Expected& e) { return section(e, 1).child(0).child(1).bounds(); }
ui::Layout settings_tab(const Expected& e, std::size_t i) { return section(e, 1).child(0).child(0).child(i); }
ui::Layout settings_item(const Expected& e, std::size_t i) {
  return section(e, 1).child(1).child(0).child(0).child(i);
}
// The table's header strip (over the body).
ui::Rectangle table_header(const Expected& e) { return section(e, 2).child(0).child(0).child(0).bounds(); }

// Whether the exported PNG `file` decodes (Pillow) to `rgba` at its centre.
bool png_has_colour(const fs::path& file, std::array<std::uint8_t, 4> rgba) {
  auto r = vantor::testing::run_command(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
       "print(*im.size, *im.getpixel((im.size[0] // 2, im.size[1] // 2)))",
       file.string()});
  return r.status == 0 &&
         r.output == fmt::format("{} {} {} {} {} {}\n", BANNER_SIDE, BANNER_SIDE, rgba[0], rgba[1], rgba[2], rgba[3]);
}

TEST(TalvexSession, EveryStepOfAUsersSession) {
  using vantor::testing::STEP_TIMEOUT;
  const auto started = std::chrono::steady_clock::now();
  vantor::testing::Xvfb server(1280, 1024);
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  const std::string& display = server.display();
  const fs::path out = vantor::testing::test_output_dir();
  const fs::path home = out / "home";
  const fs::path exports = fs::absolute(out / "exported");
  const fs::path index = write_install(out / "game");
  ASSERT_FALSE(index.empty());
  // The settings file names the export folder and lists raw files too; the rest are defaults.
  app::Settings settings;
  settings.output_directory = exports.string();
  settings.load_settings |= app::LoadSettings::LOAD_RAW_FILES;
  const fs::path settings_file = vantor::testing::write_settings(home, settings);

  vantor::testing::EnvGuard env;
  vantor::testing::FakeProgram zenity(out, "zenity", env);
  vantor::testing::FakeProgram xdg_open(out, "xdg-open", env);
  zenity.answer(index.string() + "\n");
  int step = 0;
  auto shot = [&](const std::string& name) {
    EXPECT_TRUE(vantor::testing::screenshot(display, (out / fmt::format("{:02}-{}.png", ++step, name)).string()))
        << name;
    std::fprintf(stderr, "%6.2f s  %s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), name.c_str());
  };
  auto xdo = [&](const std::vector<std::string>& args) { return vantor::testing::xdotool(display, args); };

  auto program = vantor::testing::start_program(display, home);
  vantor::testing::ChildProcess& talvex = *program;
  ASSERT_TRUE(talvex.running());
  vantor::testing::XClient x(display);
  ASSERT_TRUE(x.connected());
  // Every step waits for what the program shows or writes when it has done the step before;
  // a program that has ended fails the wait at once.
  auto wait = [&](const std::function<bool()>& done) {
    return vantor::testing::eventually_while_running(talvex, done);
  };

  // --- Splash, then the main window.
  std::optional<XWindow> splash;
  ASSERT_TRUE(wait([&] { return (splash = x.wait_for_window(vantor::testing::TALVEX_TITLE, 0ms)).has_value(); }))
      << "no splash window";
  ASSERT_TRUE(vantor::testing::wait_for_splash_frame(x, *splash)) << "the splash never drew";
  shot("splash");
  std::optional<XWindow> main;
  ASSERT_TRUE(wait([&] { return (main = vantor::testing::wait_for_main_window(x, 0ms)).has_value(); }))
      << "no main window";

  // What the window should show, drawn headless from the same install.
  vantor::threads::init_thread_pool();
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(manager->load_files(settings, {index}), std::nullopt);
  auto screen_at = [&](ui::Rectangle r) {
    return std::pair{main->x + static_cast<int>(r.center().x), main->y + static_cast<int>(r.center().y)};
  };
  auto click_at = [&](ui::Rectangle r, const std::string& button = "1", const std::string& modifier = "") {
    auto [px, py] = screen_at(r);
    return vantor::testing::click(display, px, py, button, modifier);
  };
  auto park = [&] { return xdo(vantor::testing::move_to(main->x + 5, main->y + 620)); };
  auto matches = [&](const Expected& e, ui::Rectangle region) {
    return vantor::testing::differing_pixels(x, *main, e.frame(), region) == 0;
  };
  auto capture = [&](ui::Rectangle r) {
    return x.capture(main->x + static_cast<int>(r.x), main->y + static_cast<int>(r.y), static_cast<int>(r.width),
                     static_cast<int>(r.height));
  };
  Expected unloaded(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
  ASSERT_TRUE(wait([&] { return matches(unloaded, section(unloaded, 3).bounds()); })) << "the main window's footer";
  shot("main-window");

  // The window after a search for `text` (over an install loaded with `with`).
  auto searched = [&](const std::string& text, const app::Settings& with) {
    auto found = std::make_shared<duskreaver::GameAssetManager>();
    EXPECT_EQ(found->load_files(with, {index}), std::nullopt);
    found->apply_search(app::parse_search_query(text));
    return Expected(described(found), [text](app::App& a) { a.main_window.search_text = text; });
  };
  // Searches for `text` through the search box, cleared first (the empty box shows the clear
  // was handled), then presses the count text so that the box gives up the keyboard focus (the
  // viewport's keys and E go to the window again); done when the box shows the whole text and
  // the count text the search's count (`result`).
  Expected loaded(described(manager), [](app::App&) {});
  auto search = [&](const Expected& result, const std::string& text) {
    x.focus(main->id);
    ASSERT_TRUE(click_at(search_clear(loaded)));
    ASSERT_TRUE(park());
    ASSERT_TRUE(wait([&] { return matches(loaded, loaded.search_box()); })) << "the cleared search box";
    ASSERT_TRUE(click_at(loaded.search_box()));
    ASSERT_TRUE(xdo({"type", "--delay", "30", text}));
    ASSERT_TRUE(click_at(loaded.count_text()));
    ASSERT_TRUE(park());
    ASSERT_TRUE(wait([&] { return matches(result, result.search_box()) && matches(result, result.count_text()); }))
        << "the search for " << text;
  };

  // --- Load File: the fake dialog answers the fixture.
  ASSERT_TRUE(click_at(loaded.footer_button(0)));
  EXPECT_FALSE(zenity.arguments(STEP_TIMEOUT).empty());
  ASSERT_TRUE(park());
  ASSERT_TRUE(wait([&] { return matches(loaded, loaded.count_text()); })) << "count text after the load";
  shot("loaded");

  // --- P shows the preview; a click on the image previews it.
  const auto with_preview = [](app::App& a) { a.main_window.component.preview = fresh_preview(); };
  Expected previewing(described(manager), with_preview);
  search(searched("hero_banner", settings), "hero_banner");
  x.focus(main->id);
  ASSERT_TRUE(xdo({"key", "p"}));
  ASSERT_TRUE(wait([&] { return matches(previewing, preview_part(previewing, 0).bounds()); })) << "the preview panel";
  ASSERT_TRUE(click_at(previewing.row(0)));
  ASSERT_TRUE(park());
  Expected image_shown(described(manager), [&](app::App& a) {
    with_preview(a);
    ASSERT_TRUE(a.main_window.component.preview->controller.renderer().set_image("hero_banner", banner_image()));
  });
  const ui::Rectangle content = preview_content(image_shown);
  auto centre_is_banner = [&] {
    auto [cx, cy] = screen_at(content);
    auto p = x.pixel(cx, cy);
    return std::abs(p.r - BANNER[0]) <= 3 && std::abs(p.g - BANNER[1]) <= 3 && std::abs(p.b - BANNER[2]) <= 3;
  };
  EXPECT_TRUE(wait(centre_is_banner)) << "the image in the viewport";
  EXPECT_TRUE(wait([&] { return matches(image_shown, info_box(image_shown)); }))
      << "information rows: name, width, height, scale";
  shot("image-preview");

  // --- Pop the preview out into its own window, then back.
  const std::string preview_title = "Talvex | Asset Preview";
  ASSERT_TRUE(click_at(preview_part(image_shown, 0).child(0).child(1).bounds()));
  std::optional<XWindow> pop_out;
  ASSERT_TRUE(wait([&] { return (pop_out = x.wait_for_window(preview_title, 0ms)).has_value(); }))
      << "no pop-out window";
  EXPECT_TRUE(wait([&] {
    auto p = x.pixel(pop_out->x + pop_out->width / 2, pop_out->y + (pop_out->height - 30) / 2);
    return std::abs(p.r - BANNER[0]) <= 3 && std::abs(p.g - BANNER[1]) <= 3 && std::abs(p.b - BANNER[2]) <= 3;
  })) << "the image in the pop-out window";
  shot("popped-out");
  vantor::testing::send_close_request(display, pop_out->id);
  ASSERT_TRUE(wait([&] { return x.shown_windows(preview_title).empty(); })) << "the pop-out window stays";
  // The main window shows the table alone: the preview went with the pop-out window.
  auto banner_search = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(banner_search->load_files(settings, {index}), std::nullopt);
  banner_search->apply_search(app::parse_search_query("hero_banner"));
  Expected table_alone(described(banner_search), [](app::App& a) {
    a.main_window.search_text = "hero_banner";
    a.state.selection = {0};
  });
  ui::Rectangle first_row = table_alone.row(0);
  first_row.width = 500;
  EXPECT_TRUE(wait([&] { return matches(table_alone, first_row) && matches(table_alone, table_alone.count_text()); }))
      << "the table alone in the main window";
  shot("pop-out-closed");
  x.focus(main->id);
  ASSERT_TRUE(xdo({"key", "p"}));
  EXPECT_TRUE(wait(centre_is_banner)) << "the image back in the main window";
  shot("preview-back");

  // --- The model: orbit (Alt + left drag), zoom (wheel), wireframe (W), bones (B).
  search(searched("body.mdl", settings), "body.mdl");
  ASSERT_TRUE(click_at(previewing.row(0)));
  ASSERT_TRUE(park());
  // The model has replaced the image: its information rows and its frame are shown (the
  // viewport draws only on a change, so that frame stays until the next key or drag).
  EXPECT_TRUE(wait([&] { return !matches(image_shown, info_box(image_shown)) && !centre_is_banner(); }))
      << "the model in the viewport";
  shot("model-preview");
  // The whole content area: the overlay boxes stay as they are, only the frame under them
  // changes. Each step makes one new frame, so the one it waits for is that step's.
  const ui::Rectangle viewport = content;
  auto changes = [&](const std::function<bool()>& act, const std::string& what) {
    const std::vector<vantor::testing::Rgb> before = capture(viewport);
    ASSERT_FALSE(before.empty()) << what;
    ASSERT_TRUE(act()) << what;
    EXPECT_TRUE(wait([&] { return capture(viewport) != before; })) << what << ": the frame did not change";
    shot(what);
  };
  x.focus(main->id);
  changes([&] { return xdo({"key", "w"}); }, "model-wireframe");
  changes([&] { return xdo({"key", "b"}); }, "model-without-bones");
  auto [vx, vy] = screen_at(viewport);
  // One drag movement with the button held (moving there first sends no drag: no button).
  changes([&] {
    return xdo({"mousemove", std::to_string(vx), std::to_string(vy), "keydown", "alt", "mousedown", "1", "mousemove",
                std::to_string(vx + 80), std::to_string(vy + 30), "mouseup", "1", "keyup", "alt"});
  }, "model-orbited");
  changes([&] { return xdo({"mousemove", std::to_string(vx), std::to_string(vy), "click", "4", "click", "4"}); },
          "model-zoomed");
  ASSERT_TRUE(park());

  // --- The text file: Text mode, then Binary.
  search(searched("readme", settings), "readme");
  ASSERT_TRUE(click_at(previewing.row(0)));
  ASSERT_TRUE(park());
  const std::vector<std::uint8_t> readme(README_TEXT.begin(), README_TEXT.end());
  auto raw_shown = [&](app::DisplayMode mode) {
    return Expected(described(manager), [&, mode](app::App& a) {
      with_preview(a);
      app::PreviewState& p = *a.main_window.component.preview;
      p.name = "readme";
      p.raw_bytes = readme;
      p.content = ui::editor::Content::with_text(README_TEXT);
      p.display_mode = mode;
    });
  };
  Expected text_shown = raw_shown(app::DisplayMode::Text);
  EXPECT_TRUE(wait([&] { return matches(text_shown, preview_panel(text_shown)); })) << "the Text mode";
  shot("text-mode");
  Expected binary_shown = raw_shown(app::DisplayMode::Binary);
  const std::size_t mode_row = 3;  // header, content, status line, mode buttons
  ASSERT_TRUE(click_at(preview_part(text_shown, mode_row).child(2).bounds()));
  ASSERT_TRUE(park());
  EXPECT_TRUE(wait([&] { return matches(binary_shown, preview_panel(binary_shown)); })) << "the Binary mode";
  shot("binary-mode");

  // --- Ctrl+C: the names of a shift-selected range, one per line.
  search(searched("mtl/", settings), "mtl/");
  auto material_manager = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(material_manager->load_files(settings, {index}), std::nullopt);
  material_manager->apply_search(app::parse_search_query("mtl/"));
  ASSERT_EQ(material_manager->shown_count(), 3u);
  std::string names;
  for (std::uint64_t r = 0; r < 3; ++r) names += (r ? "\n" : "") + material_manager->row_cells(r)[0].text;
  // Presses on two different rows: never a double click, however close together they arrive.
  ASSERT_TRUE(click_at(previewing.row(0)));
  ASSERT_TRUE(click_at(previewing.row(2), "1", "shift"));
  x.focus(main->id);
  ASSERT_TRUE(xdo({"key", "ctrl+c"}));
  std::string clipboard;
  EXPECT_TRUE(wait([&] {
    clipboard = vantor::testing::run_command({"env", "DISPLAY=" + display, "xclip", "-o", "-selection", "clipboard"},
                                             vantor::testing::TOOL_TIMEOUT)
                    .output;
    return clipboard == names;
  })) << "clipboard: " << clipboard;
  shot("copied-names");

  // --- One setting changed in every tab: the file holds exactly that change each time.
  ASSERT_TRUE(click_at(settings_toggle(loaded)));
  auto settings_at = [&](app::SettingsTab tab) {
    return Expected(described(manager), [tab](app::App& a) {
      a.main_window.settings_open = true;
      a.main_window.settings_page.tab = tab;
    });
  };
  auto stored = [&] { return app::read_settings_file(settings_file); };
  auto change = [&](app::SettingsTab tab, const std::function<void()>& act,
                    const std::function<void(app::Settings&)>& expected, const std::string& what) {
    Expected page = settings_at(tab);
    ASSERT_TRUE(click_at(settings_tab(page, static_cast<std::size_t>(tab)).bounds())) << what;
    ASSERT_TRUE(park());
    ASSERT_TRUE(wait([&] { return matches(page, settings_item(page, 0).bounds()); })) << what;
    auto previous = stored();
    ASSERT_TRUE(previous) << what;
    act();
    std::optional<app::Settings> now;
    EXPECT_TRUE(wait([&] {
      now = stored();
      return now && *now != *previous;
    })) << what << ": the file did not change";
    app::Settings want = *previous;
    expected(want);
    if (now) {
      EXPECT_EQ(app::settings_to_json(*now), app::settings_to_json(want)) << what;
    }
    ASSERT_TRUE(park());
    shot("settings-" + what);
  };
  auto click_item = [&](app::SettingsTab tab, std::size_t item, std::optional<std::size_t> child = std::nullopt) {
    Expected page = settings_at(tab);
    ui::Layout l = settings_item(page, item);
    EXPECT_TRUE(click_at(child ? l.child(*child).bounds() : l.bounds()));
  };
  // Opens the pick list of `item` and, once its menu is drawn over the page, picks `option`.
  auto choose_option = [&](app::SettingsTab tab, std::size_t item, std::size_t option) {
    Expected page = settings_at(tab);
    ui::Rectangle b = settings_item(page, item).bounds();
    ui::Rectangle entry{b.x, b.y + b.height * static_cast<float>(option + 1), b.width, b.height};
    EXPECT_TRUE(wait([&] { return matches(page, entry); })) << "the page under the pick list";
    EXPECT_TRUE(click_at(b));
    EXPECT_TRUE(wait([&] { return vantor::testing::differing_pixels(x, *main, page.frame(), entry) > 0; }))
        << "the pick list's menu";
    EXPECT_TRUE(click_at(entry));
  };
  using Tab = app::SettingsTab;
  change(Tab::General, [&] { click_item(Tab::General, 16); }, [](app::Settings& s) { s.auto_scale = false; },
         "general-auto-scale");
  change(Tab::Models, [&] { click_item(Tab::Models, 5); },
         [](app::Settings& s) { s.model_settings |= app::ModelSettings::EXPORT_OBJ; }, "models-obj");
  change(Tab::Models, [&] { click_item(Tab::Models, 10); },
         [](app::Settings& s) { s.model_settings |= app::ModelSettings::EXPORT_FBX; }, "models-fbx");
  change(Tab::Images, [&] { choose_option(Tab::Images, 10, 2); },
         [](app::Settings& s) { s.image_normal_map_processing = vantor::ImageNormalMapProcessing::DirectX; },
         "images-normal-map");
  change(Tab::Animations, [&] { click_item(Tab::Animations, 4); },
         [](app::Settings& s) { s.anim_settings &= ~app::AnimSettings::EXPORT_CAST; }, "animations-cast-off");
  change(Tab::Animations, [&] { click_item(Tab::Animations, 4); },
         [](app::Settings& s) { s.anim_settings |= app::AnimSettings::EXPORT_CAST; }, "animations-cast-on");
  {
    // The far clip slider, pressed at its middle: 500000 or 510000 (the nearest step).
    Expected page = settings_at(Tab::Preview);
    ui::Rectangle slider = settings_item(page, 16).child(0).bounds();
    change(Tab::Preview, [&] { EXPECT_TRUE(click_at(slider)); },
           [&](app::Settings& s) {
             auto now = stored();
             s.far_clip = now ? now->far_clip : 0;
           },
           "preview-far-clip");
    auto now = stored();
    ASSERT_TRUE(now);
    EXPECT_GE(now->far_clip, 490000u);
    EXPECT_LE(now->far_clip, 510000u);
    EXPECT_EQ(now->far_clip % 10000, 0u);
  }
  change(Tab::Advanced, [&] { click_item(Tab::Advanced, 4); },
         [](app::Settings& s) { s.load_settings |= app::LoadSettings::RAW_FILES_ONLY; }, "advanced-raw-only-on");
  change(Tab::Advanced, [&] { click_item(Tab::Advanced, 4); },
         [](app::Settings& s) { s.load_settings &= ~app::LoadSettings::RAW_FILES_ONLY; }, "advanced-raw-only-off");

  // --- "Open" shows the export folder: one argument, the folder.
  {
    Expected page = settings_at(Tab::General);
    ASSERT_TRUE(click_at(settings_tab(page, 0).bounds()));
    ASSERT_TRUE(park());
    ASSERT_TRUE(wait([&] { return matches(page, settings_item(page, 0).bounds()); }));
    click_item(Tab::General, 12, 2);
    auto args = xdg_open.arguments(STEP_TIMEOUT);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(fs::path(args[0]), fs::canonical(exports));
    shot("opened-export-folder");
  }
  ASSERT_TRUE(click_at(settings_toggle(loaded)));  // closing the panel reloads (the raw-only change)
  ASSERT_TRUE(park());

  // --- E exports a shift-selected range: the footer shows the export, the rows their statuses.
  app::Settings export_settings = *stored();
  auto hero = std::make_shared<duskreaver::GameAssetManager>();
  ASSERT_EQ(hero->load_files(export_settings, {index}), std::nullopt);
  hero->apply_search(app::parse_search_query("hero"));
  const std::uint64_t hero_rows = hero->shown_count();
  ASSERT_EQ(hero_rows, 8u);
  // P hides the preview, so that the table shows every column, the statuses too: its header
  // then spans the place the preview had.
  auto hero_state = [&](app::App& a) {
    a.main_window.search_text = "hero";
    for (std::uint64_t r = 0; r < hero_rows; ++r) a.state.selection.insert(r);
  };
  Expected hero_idle(described(hero), hero_state);
  ui::Rectangle header = table_header(hero_idle);
  header.width = 870;
  x.focus(main->id);
  ASSERT_TRUE(xdo({"key", "p"}));
  ASSERT_TRUE(wait([&] { return matches(hero_idle, header); })) << "the table without the preview";
  search(hero_idle, "hero");
  // Presses on two different rows: never a double click, however close together they arrive.
  ASSERT_TRUE(click_at(hero_idle.row(0)));
  ASSERT_TRUE(click_at(hero_idle.row(hero_rows - 1), "1", "shift"));
  ASSERT_TRUE(park());
  const ui::Rectangle footer = section(hero_idle, 3).bounds();
  ASSERT_TRUE(wait([&] { return matches(hero_idle, footer); })) << "the footer at rest";
  x.focus(main->id);
  ASSERT_TRUE(xdo({"key", "e"}));
  // The footer differs from the one at rest while the export runs, and is at rest again after.
  bool saw_export_running = false;
  EXPECT_TRUE(wait([&] {
    if (matches(hero_idle, footer)) return saw_export_running;
    if (!saw_export_running) {
      // The window as it is now (a screenshot by another program would come too late).
      auto now = capture({0, 0, 980, 625});
      EXPECT_TRUE(vantor::testing::save_capture(now, 980, 625, out / fmt::format("{:02}-export-running.png", ++step)));
    }
    saw_export_running = true;
    return false;
  })) << "the export's end";
  EXPECT_TRUE(saw_export_running) << "the footer never showed the export";
  // The same rows exported headless: their statuses, the selection over all of them.
  {
    app::Settings elsewhere = export_settings;
    elsewhere.output_directory = (out / "exported-headless").string();
    std::vector<std::uint64_t> rows(hero_rows);
    for (std::uint64_t r = 0; r < hero_rows; ++r) rows[r] = r;
    hero->export_assets(elsewhere, rows, app::Controller());
  }
  Expected hero_exported(described(hero), hero_state);
  // The rows up to the end of the Info column (the rows' full width follows the body's last
  // reported size, which the headless window never hands to an update).
  ui::Rectangle rows = hero_exported.body();
  rows.width = 870;
  rows.height = 28.0f * static_cast<float>(hero_rows);
  EXPECT_TRUE(wait([&] { return matches(hero_exported, rows); })) << "the rows' statuses";
  EXPECT_TRUE(wait([&] { return matches(hero_exported, footer); })) << "the footer after the export";
  shot("exported");

  // The exported files: the image as a PNG of the fixture's colour, the model as files assimp opens.
  std::vector<std::string> files = files_below(exports);
  RecordProperty("exported_files", fmt::format("{}", fmt::join(files, ", ")));
  auto find = [&](const std::string& part, const std::string& extension) -> std::optional<fs::path> {
    for (const auto& f : files)
      if (f.find(part) != std::string::npos && f.ends_with(extension)) return exports / f;
    return std::nullopt;
  };
  auto banner_png = find("hero_banner", ".png");
  ASSERT_TRUE(banner_png) << "no PNG of the banner";
  EXPECT_TRUE(png_has_colour(*banner_png, BANNER));
  for (const char* extension : {".obj", ".fbx"}) {
    auto model = find("body", extension);
    ASSERT_TRUE(model) << "no " << extension << " of the model";
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(model->string(), 0);
    ASSERT_TRUE(scene) << *model << ": " << importer.GetErrorString();
    EXPECT_GE(scene->mNumMeshes, 1u) << *model;
  }
  EXPECT_TRUE(find("body", ".cast"));
  EXPECT_TRUE(find("walk", ".cast"));

  // --- Closing the main window ends the program with status 0.
  vantor::testing::send_close_request(display, main->id);
  EXPECT_EQ(talvex.wait(STEP_TIMEOUT), std::optional<int>(0));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("session_seconds", fmt::format("{:.1f}", seconds));
}

}  // namespace
