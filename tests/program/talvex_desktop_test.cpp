// The program on an Xvfb server as on a real desktop, where it differs from a bare test server:
//
// - keyboard layouts: on a German layout "Grüße" typed key by key, and "€@[]" typed with AltGr,
//   reach the search box whole and filter the table; on a French layout so does "où"; with a row
//   selected, AltGr+E ("€") and Shift+E ("E") export nothing, where E exports the selection;
// - a drag that ends outside the window: after the row menu has been used, a column resizer
//   dragged out of the window and released there ends its drag (moving the pointer back in
//   changes no column width);
// - a window manager (openbox): the main and the pop-out window carry their minimum size in
//   WM_NORMAL_HINTS, and a resize request below it leaves them at it;
// - a file picker is a process beside the window, not modal to it: while one is open, "Load
//   File" and the settings' "Browse" open no other; once it has gone, "Load File" opens one.
//
// What the window shows is checked against the same view drawn headless from the same state; a
// screenshot of every step stays in the test's output folder.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "duskreaver.h"
#include "export_fixture.h"
#include "fake_game.h"
#include "program_support.h"
#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/app/search.h"
#include "vantor/app/settings.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"
#include "vantor/threads/thread_pool.h"

namespace {

using vantor::testing::ChildProcess;
using vantor::testing::described;
using vantor::testing::eventually;
using vantor::testing::Expected;
using vantor::testing::STEP_TIMEOUT;
using vantor::testing::XClient;
using vantor::testing::XWindow;
namespace fs = std::filesystem;
namespace app = vantor::app;
namespace ui = vantor::ui;

// Asset names with the characters the layouts type, and near misses that a search for them
// must leave out.
const std::vector<std::string> LAYOUT_NAMES = {
    "textures/Grüße_wand", "textures/grusse_wand", "misc/tag_€@[]", "misc/tag_e@", "fr/où_est", "fr/ou_est",
};


// The install's assets as the program loads them, searched for `query` (none: all of them).
std::shared_ptr<duskreaver::GameAssetManager> loaded(const fs::path& index, const std::string& query = "") {
  vantor::threads::init_thread_pool();
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  EXPECT_EQ(manager->load_files(app::Settings{}, {index}), std::nullopt);
  if (!query.empty()) manager->apply_search(app::parse_search_query(query));
  return manager;
}

// One program under its own X server, with its own HOME and output folder, the fake file
// dialog answering the install, and (when asked) a window manager.
class Desktop {
 public:
  explicit Desktop(bool window_manager = false, std::optional<std::string> layout = std::nullopt,
                   app::Settings settings = {})
      : server_(1280, 1024), out_(vantor::testing::test_output_dir()), home_(out_ / "home") {
    if (display().empty()) return;
    // Connected first: the server goes back to its default keyboard layout whenever its last
    // client leaves.
    x_ = std::make_unique<XClient>(display());
    if (layout) {
      auto r = vantor::testing::run_command({"setxkbmap", "-display", display(), *layout});
      EXPECT_EQ(r.status, 0) << r.output;
      auto query = vantor::testing::run_command({"setxkbmap", "-display", display(), "-query"});
      EXPECT_NE(query.output.find("layout:     " + *layout + "\n"), std::string::npos) << query.output;
    }
    if (window_manager) start_window_manager();
    index_ = vantor::testing::write_image_install(out_ / "game", LAYOUT_NAMES);
    settings.output_directory = exports().string();
    vantor::testing::write_settings(home_, settings);
    zenity_ = std::make_unique<vantor::testing::FakeProgram>(out_, "zenity", env_);
    zenity_->answer(index_.string() + "\n");
    program_ = vantor::testing::start_program(display(), home_);
    main_ = vantor::testing::wait_for_main_window(*x_, STEP_TIMEOUT);
  }

  const std::string& display() const { return server_.display(); }
  const fs::path& index() const { return index_; }
  // The export folder the settings file names.
  fs::path exports() const { return out_ / "exported"; }
  XClient& x() { return *x_; }
  const std::optional<XWindow>& main() const { return main_; }
  ChildProcess& program() { return *program_; }
  vantor::testing::FakeProgram& zenity() { return *zenity_; }

  // The screen point of a point of the main window.
  std::pair<int, int> at(ui::Point p) const {
    return {main_->x + static_cast<int>(p.x), main_->y + static_cast<int>(p.y)};
  }
  bool xdo(const std::vector<std::string>& args) { return vantor::testing::xdotool(display(), args); }
  // Moves the pointer where it highlights nothing.
  bool park() { return xdo(vantor::testing::move_to(main_->x + 700, main_->y + 598)); }
  bool click(ui::Rectangle r, const std::string& button = "1") {
    auto [px, py] = at(r.center());
    return vantor::testing::click(display(), px, py, button);
  }
  bool matches(const Expected& e, ui::Rectangle region) {
    return vantor::testing::differing_pixels(*x_, *main_, e.frame(), region) == 0;
  }
  void shot(const std::string& name) {
    EXPECT_TRUE(vantor::testing::screenshot(display(), (out_ / (name + ".png")).string())) << name;
  }
  // "Load File"; true once the table shows the install.
  bool load() {
    Expected all(described(loaded(index_)), [](app::App&) {});
    if (!click(all.footer_button(0))) return false;
    zenity_->arguments(STEP_TIMEOUT);
    return park() && eventually([&] { return matches(all, all.body()); }, STEP_TIMEOUT);
  }

 private:
  void start_window_manager() {
    wm_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", display()}, {"HOME", home_.string()}});
    // Ready once it names itself on the root window.
    EXPECT_TRUE(eventually(
        [&] {
          auto r = vantor::testing::run_command(
              {"xprop", "-display", display(), "-root", "_NET_SUPPORTING_WM_CHECK"});
          return r.status == 0 && r.output.find("window id") != std::string::npos;
        },
        STEP_TIMEOUT))
        << "openbox did not start";
  }

  vantor::testing::Xvfb server_;
  fs::path out_, home_, index_;
  vantor::testing::EnvGuard env_;
  std::unique_ptr<ChildProcess> wm_;
  std::unique_ptr<vantor::testing::FakeProgram> zenity_;
  std::unique_ptr<ChildProcess> program_;
  std::unique_ptr<XClient> x_;
  std::optional<XWindow> main_;
};

// Types into the search box (`keys`: xdotool's arguments), leaves it with Escape, and waits until
// the box shows `text` and the table the assets that match it.
void search_by_typing(Desktop& d, const std::vector<std::string>& keys, const std::string& text,
                      const std::string& step) {
  SCOPED_TRACE(step);
  Expected empty_box(described(loaded(d.index())), [](app::App&) {});
  ASSERT_TRUE(d.click(empty_box.search_box()));
  ASSERT_TRUE(d.xdo({"key", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(d.xdo(keys));
  ASSERT_TRUE(d.xdo({"key", "Escape"}));
  ASSERT_TRUE(d.park());
  auto manager = loaded(d.index(), text);
  ASSERT_EQ(manager->shown_count(), 1u) << "the search finds one asset";
  Expected searched(described(manager), [&](app::App& a) { a.main_window.search_text = text; });
  EXPECT_TRUE(eventually([&] { return d.matches(searched, searched.search_box()); }, STEP_TIMEOUT)) << "the search box";
  EXPECT_TRUE(eventually([&] { return d.matches(searched, searched.body()); }, STEP_TIMEOUT)) << "the table";
  EXPECT_TRUE(d.matches(searched, searched.count_text())) << "the count text";
  d.shot(step);
}

TEST(TalvexDesktop, GermanLayoutTypesUmlautsAndAltGrCharacters) {
  Desktop d(false, "de");
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  ASSERT_TRUE(d.load());
  search_by_typing(d, {"type", "--delay", "60", "Grüße"}, "Grüße", "typed-umlauts");
  search_by_typing(d,
                   {"key", "--delay", "60", "ISO_Level3_Shift+e", "ISO_Level3_Shift+q", "ISO_Level3_Shift+8",
                    "ISO_Level3_Shift+9"},
                   "€@[]", "typed-altgr");
  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

TEST(TalvexDesktop, FrenchLayoutTypesItsAccentedKey) {
  Desktop d(false, "fr");
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  ASSERT_TRUE(d.load());
  search_by_typing(d, {"type", "--delay", "60", "où"}, "où", "typed-grave");
  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

// The first row selected, AltGr+E types "€" and Shift+E "E": neither is the E that exports the
// selection. Down then selects the second row; once the window shows it (so the keys before it
// were handled) the export folder is still empty and no export shows. A plain E then exports the
// second row, and only it.
TEST(TalvexDesktop, GermanLayoutAltGrAndShiftEExportNothing) {
  Desktop d(false, "de");
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  ASSERT_TRUE(d.load());
  auto manager = loaded(d.index());
  const std::string second = manager->row_cells(1).front().text;
  Expected first_selected(described(manager), [](app::App&) {});
  ASSERT_TRUE(d.click(first_selected.row(0)));
  ASSERT_TRUE(d.park());
  d.x().focus(d.main()->id);
  ASSERT_TRUE(d.xdo({"key", "--delay", "60", "ISO_Level3_Shift+e", "shift+e", "Down"}));

  // Rows 0 and 1 without their right ends: the rows drawn here before the table's width is known
  // end (rounded, when selected) where the real ones go on.
  Expected second_selected(described(manager), [](app::App& a) { a.state.selection = {1}; });
  auto cells = [&](std::size_t r) {
    ui::Rectangle row = second_selected.row(r);
    row.width -= 8;
    return row;
  };
  EXPECT_TRUE(vantor::testing::eventually_while_running(d.program(), [&] {
    return d.matches(second_selected, cells(0)) && d.matches(second_selected, cells(1)) &&
           d.matches(second_selected, second_selected.footer_button(0)) &&
           d.matches(second_selected, second_selected.footer_button(1));
  })) << "the second row selected, no export shown";
  EXPECT_EQ(vantor::testing::files_below(d.exports()), std::vector<std::string>{});
  d.shot("01-altgr-and-shift-e");

  ASSERT_TRUE(d.xdo({"key", "e"}));
  EXPECT_TRUE(vantor::testing::eventually_while_running(d.program(), [&] {
    return d.matches(second_selected, second_selected.footer_button(0)) &&
           !vantor::testing::files_below(d.exports()).empty();
  })) << "E exports the selected row";
  d.shot("02-e");
  // Base names: the export folder keeps the names' folders or not, as the settings say.
  const std::string base = fs::path(second).filename().string();
  for (const std::string& file : vantor::testing::files_below(d.exports()))
    EXPECT_NE(file.find(base), std::string::npos) << file << " is not of " << second;
  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

// The row menu first: without a window manager its window took the main window's keyboard focus
// (and with it SDL's capture of the mouse for drags); then a column resizer dragged 40 px right,
// out of the window, and released there. The drag ends with the release: the column is 40 px
// wider (SDL reports no movement outside the window without a capture) or 80 px (with one), and
// moving the pointer back in over the header changes it no further.
TEST(TalvexDesktop, ADragReleasedOutsideTheWindowEndsThere) {
  Desktop d;
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  ASSERT_TRUE(d.load());
  auto manager = loaded(d.index());
  Expected before(described(manager), [](app::App&) {});

  ASSERT_TRUE(d.click(before.row(1), "3"));
  ASSERT_TRUE(d.x().wait_for_window("popup menu 0", STEP_TIMEOUT)) << "no popup menu";
  d.shot("01-row-menu");
  ASSERT_TRUE(d.xdo({"key", "Escape"}));
  ASSERT_TRUE(d.x().wait_until_gone("popup menu 0", STEP_TIMEOUT));

  // The table's header strip: a cell, then the resizer of column 0.
  ui::Layout header = before.root().child(0).child(2).child(0).child(0).child(0);
  ui::Rectangle resizer = header.child(0).child(0).child(1).bounds();
  ASSERT_EQ(resizer.width, 4);
  ASSERT_EQ(resizer.height, 26);
  auto [rx, ry] = d.at(resizer.center());
  const int outside_y = d.main()->y + d.main()->height + 60;
  ASSERT_TRUE(d.xdo({"mousemove", std::to_string(rx), std::to_string(ry), "sleep", "0.2", "mousedown", "1", "sleep",
                     "0.2", "mousemove", std::to_string(rx + 40), std::to_string(ry), "sleep", "0.2", "mousemove",
                     std::to_string(rx + 80), std::to_string(outside_y), "sleep", "0.2", "mouseup", "1", "sleep",
                     "0.2", "mousemove", std::to_string(rx + 120), std::to_string(ry), "sleep", "0.2", "mousemove",
                     std::to_string(rx + 160), std::to_string(ry)}));
  ASSERT_TRUE(d.park());
  auto widened = [&](float by) {
    return std::make_unique<Expected>(described(manager), [by](app::App& a) { a.state.columns[0].width += by; });
  };
  auto by_40 = widened(40), by_80 = widened(80);
  const ui::Rectangle strip = header.bounds();
  EXPECT_TRUE(eventually([&] { return d.matches(*by_40, strip) || d.matches(*by_80, strip); }, STEP_TIMEOUT))
      << "the column follows the pointer after the release";
  d.shot("02-after-the-drag");
  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

TEST(TalvexDesktop, OnePickerAtATime) {
  Desktop d;
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  vantor::testing::FakeProgram& zenity = d.zenity();
  zenity.hold();
  Expected idle(described(std::make_shared<duskreaver::GameAssetManager>()), [](app::App&) {});
  Expected settings_open(described(std::make_shared<duskreaver::GameAssetManager>()),
                         [](app::App& a) { a.main_window.settings_open = true; });
  const std::optional<ui::Rectangle> browse = settings_open.browse_button();
  ASSERT_TRUE(browse) << "no folder row in the settings panel";

  ASSERT_TRUE(d.click(idle.footer_button(0)));
  const std::optional<pid_t> first = zenity.held_process(STEP_TIMEOUT);
  ASSERT_TRUE(first) << "the file picker never opened";
  // With it open: "Load File" again, then the settings panel's "Browse".
  ASSERT_TRUE(d.click(idle.footer_button(0)));
  ASSERT_TRUE(d.click(idle.settings_toggle()));
  ASSERT_TRUE(d.park());
  ASSERT_TRUE(eventually([&] { return d.matches(settings_open, settings_open.settings_page_top()); }, STEP_TIMEOUT))
      << "the settings panel";
  ASSERT_TRUE(d.click(*browse));
  d.shot("01-second-presses");
  // The program has handled both presses once it has closed the panel again.
  ASSERT_TRUE(d.click(idle.settings_toggle()));
  ASSERT_TRUE(d.park());
  ASSERT_TRUE(eventually([&] { return d.matches(idle, idle.body()); }, STEP_TIMEOUT)) << "the table again";
  EXPECT_EQ(zenity.runs(), 1);
  const auto arguments = zenity.arguments();
  EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "--directory"), arguments.end());

  // The picker goes without a choice; a press handled after that opens the next one (presses
  // that arrive before the program has seen it go open nothing).
  ASSERT_EQ(::kill(*first, SIGTERM), 0);
  EXPECT_TRUE(vantor::testing::eventually_while_running(d.program(), [&] {
    if (zenity.runs() < 2) (void)d.click(idle.footer_button(0));
    return zenity.runs() >= 2;
  })) << "no picker after the first one went";
  EXPECT_TRUE(eventually(
      [&] {
        const std::optional<pid_t> held = zenity.held_process();
        return held && *held != *first;
      },
      STEP_TIMEOUT))
      << "the second picker is not held open";
  EXPECT_EQ(zenity.runs(), 2);

  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

// The minimum size of a window's WM_NORMAL_HINTS as xprop reads it ("W by H"), empty without one.
std::string minimum_size(const std::string& display, std::uint64_t window) {
  auto r = vantor::testing::run_command({"xprop", "-display", display, "-id", std::to_string(window), "WM_NORMAL_HINTS"});
  const std::string label = "program specified minimum size: ";
  auto at = r.output.find(label);
  if (at == std::string::npos) return {};
  at += label.size();
  return r.output.substr(at, r.output.find('\n', at) - at);
}

// Asks for `window` to be resized to 1100 x 700 (allowed), then to 600 x 400 (below the
// minimum); the size it has after the second request.
std::optional<std::pair<int, int>> size_after_shrinking(Desktop& d, const std::string& title, std::uint64_t window) {
  auto size_of = [&]() -> std::optional<std::pair<int, int>> {
    for (const XWindow& w : d.x().shown_windows(title))
      if (w.id == window) return std::pair{w.width, w.height};
    return std::nullopt;
  };
  const std::pair<int, int> grown{1100, 700};
  if (!d.xdo({"windowsize", std::to_string(window), "1100", "700"})) return std::nullopt;
  if (!eventually([&] { return size_of() == grown; }, STEP_TIMEOUT)) {
    ADD_FAILURE() << title << ": the window did not grow";
    return std::nullopt;
  }
  if (!d.xdo({"windowsize", std::to_string(window), "600", "400"})) return std::nullopt;
  if (!eventually([&] { return size_of() && size_of() != grown; }, STEP_TIMEOUT)) {
    ADD_FAILURE() << title << ": the window kept its size";
    return std::nullopt;
  }
  return size_of();
}

TEST(TalvexDesktop, WindowsKeepTheirMinimumSizeUnderAWindowManager) {
  app::Settings settings;
  settings.preview_window = true;  // P opens the pop-out preview window
  Desktop d(true, std::nullopt, settings);
  ASSERT_FALSE(d.display().empty()) << "no Xvfb";
  ASSERT_TRUE(d.main()) << "no main window";
  const std::pair<int, int> minimum{980, 625};

  EXPECT_EQ(minimum_size(d.display(), d.main()->id), "980 by 625") << "main window";
  EXPECT_EQ(size_after_shrinking(d, vantor::testing::TALVEX_TITLE, d.main()->id), minimum) << "main window";
  d.shot("01-main-window-shrunk");

  const std::string preview_title = "Talvex | Asset Preview";
  d.x().focus(d.main()->id);
  ASSERT_TRUE(d.xdo({"key", "p"}));
  auto pop_out = d.x().wait_for_window(preview_title, STEP_TIMEOUT);
  ASSERT_TRUE(pop_out) << "no pop-out window";
  EXPECT_EQ(minimum_size(d.display(), pop_out->id), "980 by 625") << "pop-out window";
  EXPECT_EQ(size_after_shrinking(d, preview_title, pop_out->id), minimum) << "pop-out window";
  d.shot("02-pop-out-shrunk");

  vantor::testing::send_close_request(d.display(), d.main()->id);
  EXPECT_EQ(d.program().wait(STEP_TIMEOUT), std::optional<int>(0));
}

}  // namespace
