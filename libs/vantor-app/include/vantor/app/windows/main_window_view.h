#pragma once
// The main window's view and the body it shares with the pop-out preview window.
//
// The main window shows the header (the "Donate" button, the program's name, the "About" and
// "Settings" toggles and, when the asset manager gives one, its picture in an animated frame),
// then the about panel, or the settings panel, or the search row, the table (with the preview
// panel beside it while one is shown) and the footer with the load and export commands and the
// export's progress. The about panel wins when both panels are open.
//
// Enabling: while a load or an export runs ("busy") the search box cannot be edited and every
// load and export command is disabled; "Search" and "Clear" need a search text; "Export
// Selected" a selection; "Export All" a non-empty table. From `LIVE_SEARCH_LIMIT` listed assets
// on, typing no longer searches at once and a "Search" button submits.
//
// Views are pure functions of the state: they read it, build a fresh tree and change nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

// Text colours of the views.
inline constexpr ui::Color GOLD = ui::Color::rgb8(212, 175, 55);
inline constexpr ui::Color PINK = ui::Color::rgb8(236, 52, 202);

inline constexpr std::string_view SEARCH_PLACEHOLDER = "Search for assets...";
inline constexpr std::string_view LOADING_TEXT = "Loading...";

// The about panel's texts; the two disclaimers also close the splash window's text panel.
inline constexpr std::string_view ABOUT_THANKS =
    "Thank you for using my tools, built for the community of artists and modders.";
inline constexpr std::string_view ABOUT_REPORT =
    "Please report all bugs or crashes to me on twitter/discord @Marrowgate.";
inline constexpr std::string_view DISCLAIMER_AFFILIATION =
    "This tool is not affiliated with or endorsed by the makers of Duskreaver 4.";
inline constexpr std::string_view DISCLAIMER_PROPERTY = "Every extracted asset remains the property of its owner.";

// The count text right of the search buttons: "Loading..." during a load; with a search text
// "Showing {shown} assets out of {total} loaded"; else "{shown} assets loaded".
std::string count_text(const AppState& state, std::string_view search_text);

// The search box's input callback: the new text as a search message of the main window.
Message search_on_input(std::string text);

// The whole main window.
ui::Element<Message> main_window_view(const MainWindow& window, const AppState& state);

// The table and the preview panel of a window: the table alone, both side by side, or the panel
// alone (the pop-out window, which has no table), padded for the window they sit in.
ui::Element<Message> main_content_view(const ComponentState& component, const AppState& state);

}  // namespace vantor::app
