// The popup menu for real, under an Xvfb server the test starts itself: an SDL owner window,
// the menu shown at the pointer, and xdotool moving, clicking and typing from another thread
// while the menu's own loop runs on this one. Each step waits for what the menu shows when it
// has handled the step before (a window, a highlighted entry).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "linux/popup_layout.h"
#include "support.h"
#include "vantor/platform/menu.h"
#include "vantor/testing/test_output.h"
#include "vantor/testing/x_session.h"
#include "vantor/testing/xvfb.h"
#include "vantor/ui/sdl.h"

namespace vantor::platform {
namespace {

using namespace std::chrono_literals;
using Item = MenuItem<std::string>;

// How long a step may take before the test calls it a hang.
constexpr auto HANG = 60s;

// The asset table's row menu: "Export", then "Preview" and "Copy" submenus, and a disabled
// entry at the end.
std::vector<Item> row_menu() {
  std::vector<Item> copy;
  for (const char* column : {"Name", "Type", "Status", "Info"}) copy.push_back({column, {}, std::string("copy:") + column});
  return {{"Export", {}, "export"},
          {},
          {"Preview", {{"Asset", {}, "preview"}, {"Asset (Raw)", {}, "preview-raw"}}, std::nullopt},
          {},
          {"Copy", copy, std::nullopt},
          {"Load Last File", {}, std::nullopt}};
}

ui::MenuStyle test_style() {
  ui::MenuStyle s;
  s.background = ui::Color::rgb8(40, 40, 40);
  s.border = {ui::Color::rgb8(0, 0, 255), 1, ui::Radius::all(0)};
  s.text_color = ui::Color::white();
  s.selected_text_color = ui::Color::black();
  s.selected_background = ui::Color::rgb8(255, 0, 0);
  return s;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

vantor::testing::CommandResult xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return vantor::testing::run_command(args, vantor::testing::TOOL_TIMEOUT);
}

// The geometry of the popup window of `level` once it is shown (and `wanted`, when given,
// holds for it); none when that does not happen within a time only a hang reaches.
std::optional<Geometry> popup(int level, const std::function<bool(const Geometry&)>& wanted = {}) {
  auto until = std::chrono::steady_clock::now() + HANG;
  while (std::chrono::steady_clock::now() < until) {
    auto found = xdo({"search", "--onlyvisible", "--name", "^popup menu " + std::to_string(level) + "$"});
    std::istringstream ids(found.output);
    std::string id;
    if (found.status == 0 && (ids >> id)) {
      auto g = xdo({"getwindowgeometry", id});
      Geometry out;
      auto at = g.output.find("Position: ");
      auto size = g.output.find("Geometry: ");
      if (at != std::string::npos && size != std::string::npos &&
          std::sscanf(g.output.c_str() + at, "Position: %d,%d", &out.x, &out.y) == 2 &&
          std::sscanf(g.output.c_str() + size, "Geometry: %dx%d", &out.width, &out.height) == 2 &&
          (!wanted || wanted(out)))
        return out;
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

// The screen point in the middle of entry `index` of a menu level of `entries` at `at`.
std::pair<int, int> entry_center(const std::vector<PopupEntry>& entries, const Geometry& at, std::size_t index) {
  static ui::TextEngine text;
  auto layout = detail::layout_menu(entries, text);
  ui::Rectangle r = layout.entries.at(index);
  return {at.x + static_cast<int>(r.x + r.width / 2), at.y + static_cast<int>(r.y + r.height / 2)};
}

void move_to(std::pair<int, int> p) { xdo({"mousemove", std::to_string(p.first), std::to_string(p.second)}); }

// The selected background of test_style(), and where it shows in an entry: left of the label.
constexpr vantor::testing::Rgb SELECTED{255, 0, 0};
constexpr int LEFT_OF_LABEL = 4;

class PopupMenuUnderXvfb : public ::testing::Test {
 protected:
  vantor::testing::XvfbSession server{1024, 768};
  std::unique_ptr<vantor::testing::XClient> x;  // the driver's view of the screen
  std::unique_ptr<ui::SdlBackend> backend;
  ui::WindowId owner = ui::WindowId::unique();
  std::atomic<bool> menu_done{false};

  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    x = std::make_unique<vantor::testing::XClient>(server.display());
    ASSERT_TRUE(x->connected());
    auto created = ui::SdlBackend::create();
    ASSERT_TRUE(created.has_value()) << created.error().message();
    backend = std::move(*created);
    ui::WindowSettings settings;
    settings.size = {400, 300};
    settings.position = {ui::WindowPosition::Kind::Specific, {100, 100}};
    settings.close_on_request = false;
    ASSERT_TRUE(backend->open_window(owner, settings, "owner").has_value());
    ASSERT_TRUE(x->wait_for_window("owner", HANG)) << "the owner window";
    ASSERT_EQ(xdo({"mousemove", "300", "250"}).status, 0);
  }

  void TearDown() override {
    backend.reset();
    x.reset();
  }

  // Waits until `window` holds the keyboard focus; false when it does not within a hang's time.
  bool focus_reaches(std::uint64_t window) {
    auto until = std::chrono::steady_clock::now() + HANG;
    while (x->focused() != window) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Moves the pointer to the middle of entry `index` of the menu level of `entries` at `at` and
  // waits until the menu shows that entry highlighted: the menu has handled everything sent
  // before the move, and is still open.
  bool hover(const std::vector<PopupEntry>& entries, const Geometry& at, std::size_t index) {
    auto point = entry_center(entries, at, index);
    move_to(point);
    auto until = std::chrono::steady_clock::now() + HANG;
    while (std::chrono::steady_clock::now() < until) {
      if (x->pixel(at.x + LEFT_OF_LABEL, point.second) == SELECTED) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Shows the row menu while `drive` acts on it from another thread; the chosen message. If the
  // menu is still open 10 s after `drive` ends, Escape is sent until it closes and the test fails.
  std::optional<std::string> run_menu(std::function<void(const std::vector<PopupEntry>&)> drive) {
    auto items = row_menu();
    std::vector<PopupEntry> entries;
    std::vector<std::string> messages;
    append_menu_items(entries, std::span<const Item>(items), messages);
    menu_done = false;
    std::thread driver([&] {
      drive(entries);
      auto until = std::chrono::steady_clock::now() + HANG;
      while (!menu_done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
      while (!menu_done) {
        ADD_FAILURE() << "the menu did not close";
        xdo({"key", "Escape"});
        std::this_thread::sleep_for(500ms);
      }
    });
    auto chosen = show_native_menu(std::span<const Item>(items), backend->native_handle(owner), test_style());
    menu_done = true;
    driver.join();
    return chosen;
  }
};

TEST_F(PopupMenuUnderXvfb, OpensAtThePointerAndPicksAnEntryOfASubmenu) {
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->x, 300);
    EXPECT_EQ(top->y, 250);
    move_to(entry_center(entries, *top, 4));  // "Copy": the submenu opens on hover
    auto sub = popup(1);
    ASSERT_TRUE(sub.has_value());
    EXPECT_GE(sub->x, top->x + top->width - 4);  // beside its parent
    move_to(entry_center(entries[4].children, *sub, 2));
    xdo({"click", "1"});
  });
  EXPECT_EQ(chosen, "copy:Status");
}

TEST_F(PopupMenuUnderXvfb, SubmenuFollowsThePointerFromOneCaptionToAnother) {
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    move_to(entry_center(entries, *top, 4));  // "Copy"
    ASSERT_TRUE(popup(1).has_value());
    move_to(entry_center(entries, *top, 2));  // "Preview": its submenu replaces Copy's
    // Level with "Preview", not "Copy".
    auto sub = popup(1, [&](const Geometry& g) { return g.y < top->y + 60; });
    ASSERT_TRUE(sub.has_value()) << "no submenu beside \"Preview\"";
    move_to(entry_center(entries[2].children, *sub, 1));
    xdo({"click", "3"});  // the right button chooses too
  });
  EXPECT_EQ(chosen, "preview-raw");
}

TEST_F(PopupMenuUnderXvfb, TopLevelEntry) {
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    move_to(entry_center(entries, *top, 0));
    xdo({"click", "1"});
  });
  EXPECT_EQ(chosen, "export");
}

class PopupMenuDismissed;

struct DismissCase {
  const char* name;
  std::function<void(PopupMenuDismissed&, const std::vector<PopupEntry>&, const Geometry&)> act;
};

class PopupMenuDismissed : public PopupMenuUnderXvfb, public ::testing::WithParamInterface<DismissCase> {
 public:
  using PopupMenuUnderXvfb::hover;
};

TEST_P(PopupMenuDismissed, AnswersNothing) {
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    GetParam().act(*this, entries, *top);
  });
  EXPECT_EQ(chosen, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMenuDismissed,
    ::testing::Values(
        DismissCase{"Escape", [](PopupMenuDismissed&, const std::vector<PopupEntry>&, const Geometry&) {
                      xdo({"key", "Escape"});
                    }},
        DismissCase{"EscapeWithSubmenuOpen",
                    [](PopupMenuDismissed&, const std::vector<PopupEntry>& entries, const Geometry& top) {
                      move_to(entry_center(entries, top, 2));
                      ASSERT_TRUE(popup(1).has_value());
                      xdo({"key", "Escape"});
                    }},
        DismissCase{"ClickInTheOwnerWindow",
                    [](PopupMenuDismissed&, const std::vector<PopupEntry>&, const Geometry&) {
                      xdo({"mousemove", "150", "150", "click", "1"});
                    }},
        DismissCase{"ClickOnTheDesktop",
                    [](PopupMenuDismissed&, const std::vector<PopupEntry>&, const Geometry&) {
                      xdo({"mousemove", "900", "700", "click", "1"});
                    }},
        DismissCase{"DisabledEntryAndSeparatorDoNotClose",
                    [](PopupMenuDismissed& test, const std::vector<PopupEntry>& entries, const Geometry& top) {
                      for (std::size_t i : {5u, 1u}) {
                        move_to(entry_center(entries, top, i));
                        xdo({"click", "1"});
                      }
                      // Still open after handling both clicks: it highlights what the pointer
                      // moves to next.
                      EXPECT_TRUE(test.hover(entries, top, 0)) << "the menu closed";
                      xdo({"key", "Escape"});
                    }}),
    platform::testing::CaseName());

// While the menu holds the pointer and keyboard, events for the program's other windows keep
// arriving; the menu hands them back to the program's loop when it closes. The close request
// is on the program's connection before the menu opens: the menu's loop reads that connection
// before anything else, so it has taken the request when it sees the Escape, however the two
// threads run.
TEST_F(PopupMenuUnderXvfb, EventsOfOtherWindowsAreKeptForTheProgram) {
  vantor::testing::send_close_request(server.display(), backend->native_handle(owner).window);
  auto chosen = run_menu([&](const std::vector<PopupEntry>&) {
    ASSERT_TRUE(popup(0).has_value());
    xdo({"key", "Escape"});
  });
  EXPECT_EQ(chosen, std::nullopt);
  bool close_requested = false;
  auto until = std::chrono::steady_clock::now() + HANG;
  while (!close_requested && std::chrono::steady_clock::now() < until) {
    for (const auto& e : backend->wait(backend->now() + 100ms))
      if (e.window == owner && ui::window_event<ui::window::CloseRequested>(e.event)) close_requested = true;
  }
  EXPECT_TRUE(close_requested);
}

// Without a window manager SDL gives the keyboard focus to each window it shows, the menu's
// too: once the menu has closed (an entry chosen, or dismissed), its owner holds the keyboard
// focus again and the program hears that the owner is focused.
TEST_F(PopupMenuUnderXvfb, TheOwnerHasTheKeyboardFocusAgainWhenTheMenuCloses) {
  const std::uint64_t owner_window = backend->native_handle(owner).window;
  auto wait_for_focus_event = [&] {
    auto until = std::chrono::steady_clock::now() + HANG;
    while (std::chrono::steady_clock::now() < until)
      for (const auto& e : backend->wait(backend->now() + 100ms))
        if (e.window == owner && ui::window_event<ui::window::Focused>(e.event)) return true;
    return false;
  };
  ASSERT_TRUE(focus_reaches(owner_window)) << "the owner was never focused";
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    move_to(entry_center(entries, *top, 0));
    xdo({"click", "1"});
  });
  EXPECT_EQ(chosen, "export");
  EXPECT_EQ(x->focused(), owner_window) << "after a choice";
  EXPECT_TRUE(wait_for_focus_event()) << "after a choice";
  chosen = run_menu([&](const std::vector<PopupEntry>&) {
    ASSERT_TRUE(popup(0).has_value());
    xdo({"key", "Escape"});
  });
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(x->focused(), owner_window) << "after a dismissal";
  EXPECT_TRUE(wait_for_focus_event()) << "after a dismissal";
}

// Another program takes the keyboard focus while the menu is open (a window manager gives it to
// the window the user clicks into): the menu closes and leaves the focus with that program.
TEST_F(PopupMenuUnderXvfb, AnotherProgramKeepsTheKeyboardFocusItTook) {
  ASSERT_TRUE(focus_reaches(backend->native_handle(owner).window)) << "the owner was never focused";
  vantor::testing::XClient other_program(server.display());
  const std::uint64_t other = other_program.open_window("another program", 700, 450, 200, 150);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(x->wait_for_window("another program", HANG));
  auto chosen = run_menu([&](const std::vector<PopupEntry>&) {
    ASSERT_TRUE(popup(0).has_value());
    other_program.focus(other);
  });
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(x->focused(), other);
}

// The popup shows what the renderer drew: the hovered entry in the selected colours, the rest
// on the menu's background (checked on a screenshot taken by ImageMagick's import).
TEST_F(PopupMenuUnderXvfb, ScreenshotShowsTheHighlightedEntry) {
  auto shot = vantor::testing::test_output_dir() / "popup.png";
  auto chosen = run_menu([&](const std::vector<PopupEntry>& entries) {
    auto top = popup(0);
    ASSERT_TRUE(top.has_value());
    EXPECT_TRUE(hover(entries, *top, 0)) << "\"Export\" never highlighted";
    auto r = vantor::testing::run_command({"import", "-display", server.display(), "-window", "root", "-crop",
                                           std::to_string(top->width) + "x" + std::to_string(top->height) + "+" +
                                               std::to_string(top->x) + "+" + std::to_string(top->y),
                                           shot.string()},
                                          vantor::testing::TOOL_TIMEOUT);
    EXPECT_EQ(r.status, 0) << r.output;
    xdo({"key", "Escape"});
  });
  EXPECT_EQ(chosen, std::nullopt);
  auto pixel = [&](int x, int y) {
    auto r = vantor::testing::run_command(
        {"convert", shot.string(), "+repage", "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
         "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "info:"});
    return r.output;
  };
  // Left of the label inside the "Export" band, and inside "Load Last File" (not hovered).
  EXPECT_EQ(pixel(4, 4 + 13), "255,0,0");
  EXPECT_EQ(pixel(4, 4 + 26 + 9 + 26 + 9 + 26 + 13), "40,40,40");
  EXPECT_EQ(pixel(0, 0), "0,0,255");  // the border
}

}  // namespace
}  // namespace vantor::platform
