// The window updates: keyboard shortcuts with and without modifiers, window events, the splash
// ending, the header, the search box's live-search limit, the toolbar, the settings panel (the
// custom-scale grammar through Apply, opening folders), the Donate and splash links through a
// fake xdg-open, and the dialogs through a fake zenity.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "duskreaver.h"
#include "shell_harness.h"
#include "vantor/app/app.h"
#include "vantor/app/windows/main_window.h"
#include "vantor/testing/environment.h"
#include "vantor/testing/fake_program.h"
#include "vantor/testing/test_output.h"

namespace vantor::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Harness;
using Names = std::vector<std::string>;

using testing::event_msg;
using testing::main_msg;
using testing::search_msg;
using testing::settings_msg;

// A plain key press whose typed text is the key's own character, with any modifiers attached to
// the event.
ui::Event key(const std::string& character, ui::Modifiers modifiers = {}) {
  ui::keyboard::KeyPressed pressed;
  pressed.key.character = character;
  pressed.modifiers = modifiers;
  pressed.text = character;
  return ui::Event(ui::keyboard::Event(std::move(pressed)));
}
// A character key's press as the toolkit reports it: the key's own character, the modifiers held
// and the text it types (none with Ctrl, Alt or the logo key, bar AltGr's own characters).
ui::Event press(const std::string& character, const std::string& text, ui::Modifiers modifiers = {}) {
  ui::keyboard::KeyPressed pressed;
  pressed.key.character = character;
  pressed.modifiers = modifiers;
  pressed.text = text;
  return ui::Event(ui::keyboard::Event(std::move(pressed)));
}
// A named key such as an arrow, with no character, text or modifiers.
ui::Event named(ui::keyboard::Named n) {
  ui::keyboard::KeyPressed pressed;
  pressed.key.named = n;
  return ui::Event(ui::keyboard::Event(std::move(pressed)));
}
// A key release, which no shortcut reacts to.
ui::Event released(const std::string& character) {
  ui::keyboard::KeyReleased r;
  r.key.character = character;
  return ui::Event(ui::keyboard::Event(std::move(r)));
}


struct ShortcutCase {
  const char* name;
  ui::Event event;
  bool control;  // the main window's last reported Ctrl state
  // The rows selected before the key arrives.
  std::set<std::uint64_t> selection;
  // Loading flag set beforehand; copying is refused while it is set.
  bool loading;
  Names handled;  // after "Event"
  // Names of the actions expected after handling, such as clipboard writes and widget operations.
  Names actions;
};

TEST(MainWindowUpdate, KeyboardShortcuts) {
  // The first three flags are shift, control and alt, as the names of these constants show.
  const ui::Modifiers ctrl{false, true, false, false};
  const ui::Modifiers shift{true, false, false, false};
  const ui::Modifiers alt{false, false, true, false};
  const ui::Modifiers ctrl_shift{true, true, false, false};
  const ui::Modifiers ctrl_alt{false, true, true, false};
  const std::string euro = "\xE2\x82\xAC";
  using ui::keyboard::Named;
  // Ctrl counts only from the stored state, never from the event. The letter is the typed text, or
  // the key itself when Ctrl or Alt leave the text empty, so Shift or AltGr text matches nothing.
  // C copies selected names ascending, newline-joined, with Ctrl and never while loading. E
  // exports with or without Ctrl, F needs Ctrl, and P toggles the preview. Arrows move the
  // selection and preview it, except Up on row 0.
  const ShortcutCase cases[] = {
      {"Ctrl+C copies the selected names", key("c"), true, {0, 2, 3}, false, {}, {"Clipboard:asset/0\nasset/2\nasset/3"}},
      {"Ctrl+C with one row", key("c"), true, {4}, false, {}, {"Clipboard:asset/4"}},
      {"C alone", key("c"), false, {0}, false, {}, {}},
      {"Ctrl+C without a selection", key("c"), true, {}, false, {}, {}},
      {"Ctrl+C while loading", key("c"), true, {0}, true, {}, {}},
      {"the event's own Ctrl does not count", key("c", ctrl), false, {0}, false, {}, {}},
      {"shifted C", key("C"), true, {0}, false, {}, {}},
      {"E exports the selection", key("e"), false, {1}, false, {"ExportSelected"}, {}},
      {"Ctrl+E too", key("e"), true, {1}, false, {"ExportSelected"}, {}},
      {"E without a selection", key("e"), false, {}, false, {}, {}},
      {"Ctrl+F focuses the search", key("f"), true, {}, false, {"MainWindow.Search.Focus"}, {"Operate", "Operate"}},
      {"F alone", key("f"), false, {}, false, {}, {}},
      {"other letter", key("x"), true, {0}, false, {}, {}},
      {"a two-byte character", key("\xC3\xA9"), true, {0}, false, {}, {}},
      // What the key types decides, not the key: Shift and AltGr change the character.
      {"e typed", press("e", "e"), false, {1}, false, {"ExportSelected"}, {}},
      {"Shift+E types E", press("e", "E", shift), false, {1}, false, {}, {}},
      {"AltGr+E types the euro sign", press("e", euro, alt), false, {1}, false, {}, {}},
      {"AltGr+E reported with Ctrl", press("e", euro, ctrl_alt), true, {1}, false, {}, {}},
      {"Ctrl+E types nothing and is E", press("e", "", ctrl), true, {1}, false, {"ExportSelected"}, {}},
      {"Alt+E types nothing and is E", press("e", "", alt), false, {1}, false, {"ExportSelected"}, {}},
      {"Ctrl+Shift+E", press("e", "", ctrl_shift), true, {1}, false, {}, {}},
      {"p typed", press("p", "p"), false, {}, false,
       {"TogglePreview", "MainWindow.Component.TogglePreview", "PreviewSelected"}, {}},
      {"Shift+P types P", press("p", "P", shift), false, {}, false, {}, {}},
      {"Ctrl+P types nothing and is P", press("p", "", ctrl), true, {}, false,
       {"TogglePreview", "MainWindow.Component.TogglePreview", "PreviewSelected"}, {}},
      {"Ctrl+C types nothing and copies", press("c", "", ctrl), true, {0, 2}, false, {}, {"Clipboard:asset/0\nasset/2"}},
      {"Ctrl+Shift+C", press("c", "", ctrl_shift), true, {0}, false, {}, {}},
      {"Ctrl+F types nothing and focuses the search", press("f", "", ctrl), true, {}, false,
       {"MainWindow.Search.Focus"}, {"Operate", "Operate"}},
      {"text without a key", press("", "e"), false, {1}, false, {}, {}},
      {"Down moves the selection", named(Named::ArrowDown), false, {1}, false,
       {"MainWindow.Component.List.NextRow", "Preview.PreviewSelected"}, {}},
      {"Up moves the selection", named(Named::ArrowUp), false, {1}, false,
       {"MainWindow.Component.List.PreviousRow", "Preview.PreviewSelected"}, {}},
      {"Up on the first row", named(Named::ArrowUp), false, {0}, false, {"MainWindow.Component.List.PreviousRow"}, {}},
      {"Page Down before any scroll", named(Named::PageDown), false, {}, false, {"MainWindow.Component.List.PageDown"}, {}},
      {"Page Up before any scroll", named(Named::PageUp), false, {}, false, {"MainWindow.Component.List.PageUp"}, {}},
      {"Left", named(Named::ArrowLeft), false, {1}, false, {}, {}},
      {"Home", named(Named::Home), false, {1}, false, {}, {}},
      {"a released key", released("e"), false, {1}, false, {}, {}},
  };
  // A fresh five-row manager and harness per case, so no state carries over.
  for (const ShortcutCase& c : cases) {
    auto manager = testing::scripted_rows(5);
    Harness h(manager);
    h.app.state.modifiers.control = c.control;
    h.app.state.selection = c.selection;
    h.app.state.loading = c.loading;
    // The key's own message is always handled first as "Event"; the case lists only the
    // follow-ups.
    Names expected{"Event"};
    expected.insert(expected.end(), c.handled.begin(), c.handled.end());
    EXPECT_EQ(h.run(event_msg(h.app.main_window.id, c.event)), expected) << c.name;
    EXPECT_EQ(h.take_action_names(), c.actions) << c.name;
  }
}

TEST(MainWindowUpdate, ModifiersAndShortcutsFocusTheSearchBox) {
  Harness h(testing::scripted_rows(1));
  // ModifiersChanged stores all the flags exactly as reported, Shift included.
  h.run(event_msg(h.app.main_window.id, ui::keyboard::Event(ui::keyboard::ModifiersChanged{{true, true, false, false}})));
  EXPECT_EQ(h.app.state.modifiers, (ui::Modifiers{true, true, false, false}));
  h.run(event_msg(h.app.main_window.id, key("f")));
  // The stored Ctrl makes "f" focus the search: two Operate actions, focus and then select-all.
  const auto actions = h.take_actions();
  ASSERT_EQ(actions.size(), 2u);
  const ui::WidgetId input = h.app.main_window.search_input_id;
  // An unrelated widget id comes first, to show both operations target the search input and not
  // just any widget.
  const std::vector<ui::WidgetId> ids{ui::WidgetId::unique(), input};
  EXPECT_EQ(testing::operation_effect(actions[0], ids).kind, "focus");
  EXPECT_EQ(testing::operation_effect(actions[0], ids).widget, input.value);
  EXPECT_EQ(testing::operation_effect(actions[1], ids).kind, "select_all");
  EXPECT_EQ(testing::operation_effect(actions[1], ids).widget, input.value);
}

TEST(MainWindowUpdate, PTogglesThePreview) {
  Harness h(testing::scripted_rows(3));
  // The stored Ctrl is set to show that "p" still toggles with it held.
  h.app.state.modifiers.control = true;  // P needs no modifier and ignores one
  EXPECT_EQ(h.run(event_msg(h.app.main_window.id, key("p"))),
            (Names{"Event", "TogglePreview", "MainWindow.Component.TogglePreview", "PreviewSelected"}));
  EXPECT_TRUE(h.app.main_window.component.preview.has_value());
}

TEST(WindowUpdates, OpenAndCloseEvents) {
  Harness h(testing::scripted_rows(0), "talvex");
  const auto opened = ui::window::Event(ui::window::Opened{});
  const auto closed = ui::window::Event(ui::window::Closed{});
  // Closing the main window exits the program.
  EXPECT_EQ(h.run(event_msg(h.app.main_window.id, closed)), Names{"Event"});
  EXPECT_EQ(h.take_action_names(), Names{"Exit"});
  // The splash ends the program only while it is shown.
  EXPECT_EQ(h.run(event_msg(h.app.splash.id, closed)), Names{"Event"});
  EXPECT_EQ(h.take_action_names(), Names{"Exit"});
  EXPECT_EQ(h.run(Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}}),
            (Names{"Splash.Finished", "MainWindow.SplashFinished", "MainWindow.Header.SetImage"}));
  EXPECT_FALSE(h.app.splash.open);
  EXPECT_EQ(h.take_action_names(), (Names{"CloseWindow", "SetMode"}));
  EXPECT_EQ(h.run(Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}}), Names{"Splash.Finished"});
  EXPECT_EQ(h.run(event_msg(h.app.splash.id, closed)), Names{"Event"});
  EXPECT_EQ(h.run(event_msg(h.app.splash.id, opened)), (Names{"Event", "WindowOpened"}));
  EXPECT_EQ(h.take_action_names(), Names{"RunWithHandle"});
  // Keys and drops on the splash do nothing.
  EXPECT_EQ(h.run(event_msg(h.app.splash.id, key("p"))), Names{"Event"});
  // The main window and splash share one title and one theme object, while an unknown window id
  // gets an empty title.
  EXPECT_EQ(title(h.app, h.app.main_window.id), "Talvex v1.1.0");
  EXPECT_EQ(title(h.app, h.app.splash.id), "Talvex v1.1.0");
  EXPECT_EQ(title(h.app, ui::WindowId::unique()), "");
  EXPECT_EQ(&theme(h.app, h.app.main_window.id), &theme(h.app, h.app.splash.id));
}

TEST(WindowUpdates, PopOutWindowEvents) {
  Harness h(testing::scripted_rows(2));
  h.run(Message{Message::OpenPreviewWindow{}});
  ASSERT_TRUE(h.app.preview_window.has_value());
  const ui::WindowId id = h.app.preview_window->id;
  // A key on the pop-out triggers nothing, but its Opened event still queues WindowOpened.
  EXPECT_EQ(h.run(event_msg(id, key("p"))), Names{"Event"});
  EXPECT_EQ(h.run(event_msg(id, ui::window::Event(ui::window::Opened{}))), (Names{"Event", "WindowOpened"}));
  // A second pop-out replaces the first, whose window is closed with it.
  h.take_actions();
  // A second pop-out closes the first window and opens a new one with a new id.
  h.run(Message{Message::OpenPreviewWindow{}});
  EXPECT_EQ(h.take_action_names(), (Names{"CloseWindow", "OpenWindow"}));
  EXPECT_NE(h.app.preview_window->id, id);
  // Close events are matched by id: the old window's Closed leaves the current pop-out alone. Only
  // the current id gives PreviewWindowClosed and clears it.
  EXPECT_EQ(h.run(event_msg(id, ui::window::Event(ui::window::Closed{}))), Names{"Event"});
  EXPECT_TRUE(h.app.preview_window.has_value()) << "the closed first window is not the open one";
  EXPECT_EQ(h.run(event_msg(h.app.preview_window->id, ui::window::Event(ui::window::Closed{}))),
            (Names{"Event", "PreviewWindowClosed"}));
  EXPECT_FALSE(h.app.preview_window.has_value());
}

TEST(MainWindowUpdate, HeaderImageCornersAndPanels) {
  Harness h(testing::scripted_rows(0));
  // A 24 by 24 image, every RGBA byte 255, so any alpha below 255 comes from the header's
  // rounding.
  std::vector<std::uint8_t> pixels(24 * 24 * 4, 255);
  auto image = ui::ImageHandle::from_rgba(24, 24, pixels);
  ASSERT_TRUE(image.has_value());
  // SetImage stores a copy with rounded corners. Alpha is the fourth byte of each pixel: index 3
  // is the corner pixel (0, 0), and (12*24+0)*4+3 = 1155 is row 12 at the left edge, partly
  // transparent. The centre stays opaque.
  h.run(main_msg({MainWindowMessage::Header{HeaderMessage{HeaderMessage::SetImage{*image}}}}));
  ASSERT_TRUE(h.app.main_window.header_image.has_value());
  const auto& rounded = h.app.main_window.header_image->pixels();
  EXPECT_EQ(rounded[3], 0);                            // corner
  EXPECT_EQ(rounded[(12 * 24 + 0) * 4 + 3], 252);      // middle of the left side
  EXPECT_EQ(rounded[(12 * 24 + 12) * 4 + 3], 255);     // centre
  EXPECT_EQ(image->pixels()[3], 255) << "the given picture is left alone";
  // An empty image clears the header image.
  h.run(main_msg({MainWindowMessage::Header{HeaderMessage{HeaderMessage::SetImage{std::nullopt}}}}));
  EXPECT_FALSE(h.app.main_window.header_image.has_value());

  // Wraps a header message into a main window message.
  auto header = [](auto m) { return main_window_message({MainWindowMessage::Header{HeaderMessage{m}}}); };
  // The panels are exclusive: opening About closes Settings and vice versa. Opening Settings
  // queues nothing. Closing Settings, and every About toggle, queue ReloadIfPending.
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleSettings{})), Names{"MainWindow.Header.ToggleSettings"});
  EXPECT_TRUE(h.app.main_window.settings_open);
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleAbout{})), (Names{"MainWindow.Header.ToggleAbout", "ReloadIfPending"}));
  EXPECT_TRUE(h.app.main_window.about_open);
  EXPECT_FALSE(h.app.main_window.settings_open);
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleSettings{})), Names{"MainWindow.Header.ToggleSettings"});
  EXPECT_FALSE(h.app.main_window.about_open);
  EXPECT_TRUE(h.app.main_window.settings_open);
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleSettings{})), (Names{"MainWindow.Header.ToggleSettings", "ReloadIfPending"}));
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleAbout{})), (Names{"MainWindow.Header.ToggleAbout", "ReloadIfPending"}));
  EXPECT_EQ(h.run(header(HeaderMessage::ToggleAbout{})), (Names{"MainWindow.Header.ToggleAbout", "ReloadIfPending"}));
  EXPECT_FALSE(h.app.main_window.about_open);
}

TEST(WindowUpdates, TheManagersHeaderPictureReachesTheHeader) {
  // After a load (a failed one too) and when the splash ends.
  const std::function<Message()> messages[] = {
      [] { return Message{Message::LoadFinished{std::nullopt, std::nullopt}}; },
      [] { return Message{Message::LoadFinished{"Failed to load resource file!", std::nullopt}}; },
      [] { return Message{Message::Splash{SplashMessage{SplashMessage::Finished{}}}}; },
  };
  std::vector<std::uint8_t> pixels(20 * 12 * 4, 255);
  const auto picture = ui::ImageHandle::from_rgba(20, 12, pixels);
  ASSERT_TRUE(picture.has_value());
  // For both load outcomes and the splash's end, the manager's 20 by 12 header picture reaches the
  // main window at its own size.
  for (const auto& message : messages) {
    auto manager = testing::scripted_rows(2);
    manager->header = *picture;
    Harness h(manager);
    // Labels any failure with the message that caused it.
    SCOPED_TRACE(testing::describe(message()));
    h.run(message());
    ASSERT_TRUE(h.app.main_window.header_image.has_value());
    EXPECT_EQ(h.app.main_window.header_image->width(), 20u);
    EXPECT_EQ(h.app.main_window.header_image->height(), 12u);
  }
}

// Typing searches live only when the manager holds at most 500000 rows, or when the box is empty.
// An empty box searches with no text, which clears the filter. A search also empties the
// selection. The Submit button always searches, so each case adds one call.
TEST(MainWindowUpdate, LiveSearchStopsAtTheLimitButAnEmptyBoxClearsAtOnce) {
  struct Case {
    std::uint64_t total;
    std::string text;
    bool searches;
  } const cases[] = {
      {500000, "tree", true}, {500001, "tree", false}, {500001, "", true}, {2000000, "", true}, {0, "x", true},
  };
  for (const Case& c : cases) {
    auto manager = testing::scripted_rows(3);
    manager->total = c.total;
    Harness h(manager);
    h.app.state.selection = {1};
    h.run(search_msg({SearchMessage::Input{c.text}}));
    EXPECT_EQ(h.app.main_window.search_text, c.text);
    EXPECT_EQ(manager->search_calls().size(), c.searches ? 1u : 0u) << c.total << " '" << c.text << "'";
    EXPECT_EQ(h.app.state.selection.empty(), c.searches);
    if (c.searches && c.text.empty()) {
      EXPECT_FALSE(manager->search_calls()[0].has_value());
    }
    // The button submits whatever the count.
    h.run(search_msg({SearchMessage::Submit{}}));
    EXPECT_EQ(manager->search_calls().size(), c.searches ? 2u : 1u);
  }
  // Clear empties the box.
  auto manager = testing::scripted_rows(3);
  Harness h(manager);
  h.app.main_window.search_text = "abc";
  h.run(search_msg({SearchMessage::Clear{}}));
  EXPECT_EQ(h.app.main_window.search_text, "");
  ASSERT_EQ(manager->search_calls().size(), 1u);
  EXPECT_FALSE(manager->search_calls()[0].has_value());
}

TEST(MainWindowUpdate, ToolbarButtons) {
  struct Case {
    ToolbarAction action;
    Names handled;
  } const cases[] = {
      {ToolbarAction::LoadGame, {"MainWindow.Toolbar", "LoadGame"}},
      {ToolbarAction::LoadFile, {"MainWindow.Toolbar", "MainWindow.LoadFilesDialog"}},
      {ToolbarAction::ExportSelected, {"MainWindow.Toolbar", "ExportSelected"}},
      {ToolbarAction::ExportAll, {"MainWindow.Toolbar", "ExportAll"}},
      {ToolbarAction::Cancel, {"MainWindow.Toolbar", "Cancel"}},
  };
  // Loading is set and loads are held, so each button only dispatches its message and starts no
  // work.
  for (const Case& c : cases) {
    auto manager = testing::scripted_rows(2);
    manager->hold_loads(true);
    Harness h(manager);
    // Every button maps to one follow-up message: the game load, the file dialog, the two exports
    // or Cancel.
    h.app.state.loading = true;  // so that nothing starts
    EXPECT_EQ(h.run(main_msg({MainWindowMessage::Toolbar{c.action}})), c.handled);
  }
}

struct ScaleCase {
  const char* name;
  std::string typed;
  // The scale the settings must hold after Apply; failed input stores 1.0.
  std::optional<float> stored;
  bool error;
  // The text the box must show after Apply, in the settings' own number format.
  std::optional<std::string> text_after;
};

// Typed text is cut to 8 characters, so "123456789" becomes 12345678 and "1.000000e" becomes 1.0.
// A plus sign, a lone point on either side and exponents parse. inf, nan, a float overflow, a
// leading blank and empty text fail: an error dialog, the scale set to 1.0.
TEST(MainWindowUpdate, CustomScaleGrammarThroughApply) {
  const ScaleCase cases[] = {
      {"plus sign", "+1.5", 1.5f, false, "1.5"},
      {"leading point", ".5", 0.5f, false, "0.5"},
      {"trailing point", "5.", 5.0f, false, "5.0"},
      {"exponent", "1e3", 1000.0f, false, "1000.0"},
      {"tiny", "0.00001", 0.00001f, false, "1e-5"},
      {"infinity", "inf", 1.0f, true, "1.0"},
      {"not a number", "nan", 1.0f, true, "1.0"},
      {"overflow", "1e39", 1.0f, true, "1.0"},
      {"blank", " 2", 1.0f, true, "1.0"},
      {"empty", "", 1.0f, true, "1.0"},
      {"nine characters keep eight", "123456789", 12345678.0f, false, "12345678.0"},
      {"nine characters ending in e", "1.000000e", 1.0f, false, "1.0"},
  };
  // Each Apply writes the settings file and notifies the preview, whether or not parsing failed.
  for (const ScaleCase& c : cases) {
    Harness h(testing::scripted_rows(0));
    h.run(settings_msg({SettingsMessage::CustomScaleInput{c.typed}}));
    ASSERT_TRUE(h.app.main_window.settings_page.custom_scale_text.has_value());
    EXPECT_LE(h.app.main_window.settings_page.custom_scale_text->size(), 8u);
    Names expected{"MainWindow.Settings.SubmitCustomScale"};
    if (c.error) expected.push_back("MainWindow.MessageDialog(" + std::string(CUSTOM_SCALE_ERROR) + ")");
    expected.push_back("Preview.SettingsChanged");
    EXPECT_EQ(h.run(settings_msg({SettingsMessage::SubmitCustomScale{}})), expected) << c.name;
    EXPECT_EQ(h.app.state.settings.custom_scale, c.stored) << c.name;
    EXPECT_EQ(h.app.main_window.settings_page.custom_scale_text, c.text_after) << c.name;
    const auto saved = read_settings_file(settings_file_path(config_dir(), h.app.state.name));
    ASSERT_TRUE(saved.has_value()) << c.name;
    EXPECT_EQ(saved->custom_scale, c.stored) << c.name;
    // The error dialog, when there is one, is the only action.
    EXPECT_EQ(h.take_action_names(), c.error ? Names{"RunWithHandle"} : Names{}) << c.name;
  }
  // Apply with no text edited does nothing.
  Harness h(testing::scripted_rows(0));
  EXPECT_EQ(h.run(settings_msg({SettingsMessage::SubmitCustomScale{}})), Names{"MainWindow.Settings.SubmitCustomScale"});
  EXPECT_FALSE(h.app.state.settings.custom_scale.has_value());
  // SelectTab only switches the settings page's tab.
  h.run(settings_msg({SettingsMessage::SelectTab{SettingsTab::Preview}}));
  EXPECT_EQ(h.app.main_window.settings_page.tab, SettingsTab::Preview);
}

// Fake zenity and xdg-open programs live in the test folder, with the environment restored on
// teardown. The tests read the arguments each fake was run with, and remove xdg-open.args before
// each check so it reflects only the next run.
class Dialogs : public ::testing::Test {
 protected:
  fs::path dir = vantor::testing::test_output_dir();
  vantor::testing::EnvGuard env;
  vantor::testing::FakeProgram zenity{dir, "zenity", env};
  vantor::testing::FakeProgram opener{dir, "xdg-open", env};

  // Runs the dialog callbacks among `actions` with a headless handle.
  static void run_dialogs(std::vector<ui::Action<Message>> actions) {
    // Every action here must be a RunWithHandle. Called with an empty handle, its callback answers
    // Noop at once: the dialog's real answer arrives later through the controller.
    for (auto& a : actions) {
      auto* run = std::get_if<ui::Action<Message>::RunWithHandle>(&a.kind);
      ASSERT_NE(run, nullptr);
      const auto answer = run->callback(ui::NativeHandle{});
      ASSERT_TRUE(answer && std::holds_alternative<Message::Noop>(answer->payload));
    }
  }
};

TEST_F(Dialogs, LoadFileDialogOffersTheFilterAndLoadsTheChosenFile) {
  // The install folder's name holds shell characters, and the fake picker answers with its index
  // path followed by a newline.
  const fs::path index = testing::write_install(dir / "game $(x) 'q\"", 2, 0);
  zenity.answer(index.string() + "\n");
  auto manager = std::make_shared<duskreaver::GameAssetManager>();
  Harness h(manager);
  EXPECT_EQ(h.run(main_msg({MainWindowMessage::Toolbar{ToolbarAction::LoadFile}})),
            (Names{"MainWindow.Toolbar", "MainWindow.LoadFilesDialog"}));
  run_dialogs(h.take_actions());
  // The picker's answer comes back as FilesSelected, and the chosen file becomes the one to
  // reload.
  EXPECT_EQ(h.run_next_from_controller(), Names{"FilesSelected"});
  // The picker is asked for a single file with a title built from the display name and one filter
  // for the game's csv files.
  EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--file-selection", "--title=" + display_name(h.app.state) + " | Select game files to load",
                                                          "--file-filter=Duskreaver 4 Csv Files (*.csv) | *.csv"}));
  EXPECT_EQ(h.app.state.reload_files, std::vector<fs::path>{index});
  EXPECT_EQ(h.run_next_from_controller().front(), "LoadFinished");
  EXPECT_EQ(manager->shown_count(), 2u);
}

TEST_F(Dialogs, CancelledFilePickerChangesNothing) {
  // The picker exits with status 1 and prints nothing, which is read as cancelled.
  zenity.answer("", 1);
  auto manager = testing::scripted_rows(2);
  Harness h(manager);
  h.app.state.reload_files = std::vector<fs::path>{"/games/a.csv"};
  h.run(main_msg({MainWindowMessage::LoadFilesDialog{}}));
  run_dialogs(h.take_actions());
  // A cancelled picker changes nothing: no load starts, reload_files is kept and the manager is
  // never called.
  EXPECT_EQ(h.run_next_from_controller(), Names{"PickerCancelled"});
  EXPECT_FALSE(h.app.state.loading);
  EXPECT_EQ(h.app.state.reload_files, std::vector<fs::path>{"/games/a.csv"});
  EXPECT_TRUE(manager->load_calls().empty());
}

// While a picker has not answered, "Load File" and "Browse" open no second one (the message box
// is no picker); its answer, whatever it is, lets the next press open one again.
TEST_F(Dialogs, OnePickerAtATimeUntilItAnswers) {
  const MainWindowMessage load_file{MainWindowMessage::LoadFilesDialog{}};
  const MainWindowMessage browse{MainWindowMessage::ExportDirectoryDialog{}};
  struct Case {
    const char* name;
    MainWindowMessage opener;
    std::string answer;
    int status;
    bool no_program;  // the picker cannot be shown
    Names answered;
  };
  const std::vector<Case> cases = {
      {"file chosen", load_file, "/games/a.csv\n", 0, false, {"FilesSelected"}},
      {"file picker cancelled", load_file, "", 1, false, {"PickerCancelled"}},
      {"file picker not shown", load_file, "", 0, true, {"PickerCancelled"}},
      {"folder chosen", browse, (dir / "chosen").string() + "\n", 0, false,
       {"ExportDirectorySelected", "MainWindow.Settings.Save", "Preview.SettingsChanged"}},
      {"folder picker cancelled", browse, "", 1, false, {"PickerCancelled"}},
      {"folder picker not shown", browse, "", 0, true, {"PickerCancelled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restores the environment it changes. With PATH pointing at an empty folder the
    // picker cannot start, and that ends as PickerCancelled too.
    vantor::testing::EnvGuard case_env;
    if (c.no_program) case_env.set("PATH", (dir / "no-programs").native());
    zenity.answer(c.answer, c.status);
    Harness h(testing::scripted_rows(2));
    h.run(main_msg(c.opener));
    auto opened = h.take_actions();
    // Opening a picker gives exactly one RunWithHandle.
    ASSERT_EQ(opened.size(), 1u);
    run_dialogs(std::move(opened));
    // Before its answer is handled: no second picker of either kind; a message box still opens.
    h.run(main_msg({MainWindowMessage::Toolbar{ToolbarAction::LoadFile}}));
    h.run(main_msg(load_file));
    h.run(settings_msg({SettingsMessage::BrowseExportDirectory{}}));
    h.run(main_msg(browse));
    EXPECT_EQ(h.take_action_names(), Names{});
    h.run(main_msg({MainWindowMessage::MessageDialog{"still shown"}}));
    EXPECT_EQ(h.take_action_names(), Names{"RunWithHandle"});
    // The answer; a chosen file's load ends first ("Load File" waits for it).
    EXPECT_EQ(h.run_next_from_controller(), c.answered);
    // A chosen file starts a load, whose end must be drained before the next press.
    if (h.app.state.loading) {
      EXPECT_EQ(h.run_next_from_controller().front(), "LoadFinished");
    }
    h.take_actions();  // (what the load's end does to the table)
    // Once the answer is handled, the same opener opens a picker again.
    h.run(main_msg(c.opener));
    EXPECT_EQ(h.take_action_names(), Names{"RunWithHandle"});
  }
}

TEST_F(Dialogs, ChosenExportFolderArrivesWholeAndIsStored) {
  // A folder name with shell characters must come through the picker's output whole.
  const std::string hostile = "/tmp/-rf $(touch pwned) `id` 'q\" ; y";
  zenity.answer(hostile + "\n");
  Harness h(testing::scripted_rows(0));
  // Exporting is set to show the folder picker still opens while busy.
  h.app.state.exporting = true;  // the folder dialog is not refused while busy
  EXPECT_EQ(h.run(settings_msg({SettingsMessage::BrowseExportDirectory{}})),
            (Names{"MainWindow.Settings.BrowseExportDirectory", "MainWindow.ExportDirectoryDialog"}));
  run_dialogs(h.take_actions());
  EXPECT_EQ(h.run_next_from_controller(),
            (Names{"ExportDirectorySelected", "MainWindow.Settings.Save", "Preview.SettingsChanged"}));
  EXPECT_EQ(h.app.state.settings.output_directory, hostile);
  EXPECT_EQ(zenity.arguments()[1], "--title=" + display_name(h.app.state) + " | Select an export directory");
  // The dialog title uses display_name, which begins with the capitalised program name and a
  // hyphen.
  EXPECT_TRUE(display_name(h.app.state).starts_with("Talvex-"));
  // No file of that name may appear in the working folder.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(Dialogs, MessageBoxTitledWithTheProgramName) {
  // The message box is titled with the program name alone, and --no-markup keeps the text literal.
  Harness h(testing::scripted_rows(0), "talvex");
  h.run(main_msg({MainWindowMessage::MessageDialog{"Failed to load resource file!"}}));
  run_dialogs(h.take_actions());
  EXPECT_EQ(zenity.arguments(20s),
            (std::vector<std::string>{"--warning", "--title=Talvex", "--no-markup", "--text=Failed to load resource file!"}));
}

TEST_F(Dialogs, OpenExportFolderOpensOnlyAFolder) {
  Harness h(testing::scripted_rows(0));
  const fs::path folder = dir / "exports -x $(touch pwned)";
  // An existing or missing folder, missing ones created first, is opened by its canonical path. A
  // regular file or a program is never opened. With no setting, the default output folder is
  // opened.
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    std::optional<fs::path> opened;
  } const cases[] = {
      {"existing folder", folder.string(), fs::canonical(dir) / "exports -x $(touch pwned)"},
      {"missing folder is created", (dir / "new" / "deep").string(), fs::canonical(dir) / "new" / "deep"},
      {"a file", (dir / "file.txt").string(), std::nullopt},
      {"a program", std::string("/bin/sh"), std::nullopt},
      {"none set: the default folder", std::nullopt, fs::weakly_canonical(default_output_directory())},
  };
  // (The default folder lies beside the test program: made here, it goes again at the end.)
  const bool had_default = fs::exists(default_output_directory());
  // The folder with shell characters in its name, and a regular file, exist before the cases run.
  fs::create_directories(folder);
  std::ofstream(dir / "file.txt") << "x";
  for (const Case& c : cases) {
    fs::remove(dir / "xdg-open.args");
    h.app.state.settings.output_directory = c.setting;
    h.run(settings_msg({SettingsMessage::OpenExportDirectory{}}));
    // Each opened case blocks up to 20 seconds for the fake opener's recorded argument: one
    // canonical folder path.
    if (c.opened) {
      EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{c.opened->string()}) << c.name;
    } else {
      // Cases that must open nothing wait 300 ms and then check the fake opener never ran.
      std::this_thread::sleep_for(300ms);
      EXPECT_FALSE(opener.ran()) << c.name;
    }
  }
  // The configuration folder.
  fs::remove(dir / "xdg-open.args");
  // The configuration folder is opened by its canonical path.
  h.run(settings_msg({SettingsMessage::OpenConfigFolder{}}));
  EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{fs::canonical(config_dir()).string()});
  EXPECT_FALSE(fs::exists("pwned"));
  // Opening folders goes straight to the opener and adds no UI action.
  EXPECT_TRUE(h.take_action_names().empty());
  std::error_code ignored;
  // The default folder is removed only when this test created it.
  if (!had_default) fs::remove(default_output_directory(), ignored);
}

TEST_F(Dialogs, DonateAndTheSplashLinkOpenTheirOwnPages) {
  Harness h(testing::scripted_rows(0));
  // The two links must differ, or the checks below could not tell Donate from the splash link.
  ASSERT_NE(h.app.state.donate_link, h.app.state.website);
  // Donate and the splash's website link each open their own address through the opener, with no
  // UI action.
  h.run(testing::header_msg({HeaderMessage::OpenDonate{}}));
  EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{h.app.state.donate_link});
  fs::remove(dir / "xdg-open.args");
  h.run(Message{Message::Splash{SplashMessage{SplashMessage::OpenWebsite{}}}});
  EXPECT_EQ(opener.arguments(20s), std::vector<std::string>{h.app.state.website});
  EXPECT_TRUE(h.take_action_names().empty());
}

}  // namespace
}  // namespace vantor::app
