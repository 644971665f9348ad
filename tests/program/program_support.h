#pragma once
// What the tests of the program on an Xvfb server share: the main window drawn headless from a
// state the test describes (to find where things are and what they should look like), pixel
// comparisons of the real window against it, polling, xdotool clicks, and the files an export
// wrote (listed while the export may still be writing them).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vantor/app/app_state.h"
#include "vantor/app/settings.h"
#include "vantor/core/error.h"
#include "vantor/testing/x_session.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/ui.h"

namespace vantor::testing {

// The window title of the main and splash windows.
inline constexpr const char* TALVEX_TITLE = "Talvex v1.1.0";

// How long one step of a session (a window shown, a frame drawn, a file written) may take
// before the test calls it a hang: far more than the slowest step on a loaded machine.
inline constexpr std::chrono::seconds STEP_TIMEOUT{60};

// The splash's accent border (its left edge, halfway down), drawn with its first frame.
inline constexpr Rgb SPLASH_ACCENT{39, 155, 212};

// The main window (980 x 625) drawn headless from `state`, changed by `setup` before the first
// view: its frame and layout. A preview in `setup` gets its viewport's input and renders its
// frames; the virtual clock runs a day ahead of the real one, so that it keeps them.
struct Expected {
  ui::HeadlessBackend backend;
  std::unique_ptr<app::App> app;
  std::unique_ptr<ui::Runtime<app::Message>> runtime;
  ui::WindowId main;

  Expected(app::AppState state, const std::function<void(app::App&)>& setup);
  ui::Layout root() const { return ui::Layout(*runtime->layout(main)); }
  const ui::Renderer& frame() const { return *runtime->frame(main); }
  // The count text right of the search buttons.
  ui::Rectangle count_text() const;
  // The search box.
  ui::Rectangle search_box() const;
  // The table's body (rows area).
  ui::Rectangle body() const;
  // Row `r` of the table body (at the top of the table).
  ui::Rectangle row(std::size_t r) const;
  // Button `i` of the footer.
  ui::Rectangle footer_button(std::size_t i) const;
  // The header's toggle of the settings panel.
  ui::Rectangle settings_toggle() const;
  // With the settings panel open: the first row of its page (the tabs' first page), and the
  // "Browse" button of its export folder row (nothing when the page has no such row).
  ui::Rectangle settings_page_top() const;
  std::optional<ui::Rectangle> browse_button() const;
};

// Starts the program (this build's talvex) on `display` with `home` as its HOME, the XDG
// folders below it and a runtime folder `home`/.run of its own, no session bus, and the signals
// `ignored_signals` ignored from its start.
std::unique_ptr<ChildProcess> start_program(const std::string& display, const std::filesystem::path& home,
                                            const std::vector<int>& ignored_signals = {});

// Waits up to `timeout` until the splash `splash` shows its first frame (its accent border).
bool wait_for_splash_frame(XClient& x, const XWindow& splash, std::chrono::milliseconds timeout = STEP_TIMEOUT);

// The main window once it is the only window shown under the program's title (the splash has
// gone); nothing when that has not happened within `timeout`.
std::optional<XWindow> wait_for_main_window(XClient& x, std::chrono::milliseconds timeout);

// Writes a game install of one index holding an 8 x 8 RGBA image for each of `names` (the i-th
// of one grey level i) into `folder`; the path of that index (empty when it could not be written).
std::filesystem::path write_image_install(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Writes `settings` as the program's settings file under `home` (creating the export folder it
// names); the file's path.
std::filesystem::path write_settings(const std::filesystem::path& home, const app::Settings& settings);

// The state the program's entry describes, over `manager` with its first rows built.
app::AppState described(std::shared_ptr<app::AssetManager> manager);

// How many pixels of `region` (window coordinates) differ between the window on the screen and
// the headless frame by more than `tolerance` in a channel.
int differing_pixels(XClient& x, const XWindow& w, const ui::Renderer& frame, ui::Rectangle region,
                     int tolerance = 8);

// Polls `done` every 20 ms for up to `timeout`.
template <class F>
bool eventually(F done, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Adds a failure saying how `program` ended, the first time it is asked after the end.
void report_end(ChildProcess& program);

// Polls `done` every 20 ms until it holds (true), or until `program` has ended or `timeout` has
// passed (false). A program that has ended is a failure of the test, reported with its exit
// status once: the waits after it return at once.
template <class F>
bool eventually_while_running(ChildProcess& program, F done, std::chrono::milliseconds timeout = STEP_TIMEOUT) {
  bool ended = false;
  const bool held = eventually(
      [&] {
        if (done()) return true;
        ended = !program.running();
        return ended;
      },
      timeout);
  if (!ended) return held;
  report_end(program);
  return false;
}

// Saves `pixels` (a capture of `width` x `height`, rows from the top) as a PNG file: quicker
// than a screenshot by another program, for a state that lasts only a moment.
bool save_capture(const std::vector<Rgb>& pixels, int width, int height, const std::filesystem::path& png_path);

// An entry below a folder: its path relative to that folder (generic form) and its own type (a
// link is not followed).
struct EntryBelow {
  std::string path;
  std::filesystem::file_type type = std::filesystem::file_type::none;
  friend bool operator==(const EntryBelow&, const EntryBelow&) = default;
};

// Every file and folder below `folder`, sorted by path, also while the program still writes there:
// names come from the listing alone, and an entry gone between the listing and the look at it (a
// temporary renamed away, a staging folder removed) is left out, never an error; a missing
// `folder` holds nothing. Links to folders are not followed. An Io error (errno, the folder) when a
// folder could not be listed for another reason.
Result<std::vector<EntryBelow>> entries_below(const std::filesystem::path& folder);

// The regular files below `folder`, relative, sorted (as entries_below lists them; a folder that
// could not be listed adds a failure to the test).
std::vector<std::string> files_below(const std::filesystem::path& folder);

// xdotool's arguments that move the pointer to (x, y) on the screen.
std::vector<std::string> move_to(int x, int y);

// A click of `button` at a point of the screen, with `modifier` held when given (the pointer
// moves there first: the program sees the motion, then the press, in that order).
bool click(const std::string& display, int x, int y, const std::string& button = "1",
           const std::string& modifier = "");

}  // namespace vantor::testing
