// The main window's view in a 980 x 625 headless window: which commands are enabled (busy, empty
// selection, empty table, empty search text), the "Search" button from 500001 assets on, the
// count texts, the export progress, the about panel over the settings, and the header.

#include <fmt/format.h>

#include "vantor/app/windows/main_window_view.h"
#include "view_support.h"

namespace vantor::app::test {
namespace {

using ui::Rectangle;

// One footer situation: the asset count the fake manager reports, which load mechanisms it
// supports, the loading, exporting and canceling flags of the state, and whether the selection
// holds one entry.
struct FooterCase {
  const char* name;
  std::uint64_t assets;
  bool load_game;
  bool load_files;
  bool loading;
  bool exporting;
  bool canceling;
  bool selected;
  // What clicking each footer child gives: an action, "-" for a disabled button, "progress" for
  // the progress element.
  std::vector<std::string> expected;
};

// Takes the label of the first toolbar action among the messages a click produced, or "-" when
// none carries one, so a disabled button and a click that yields nothing read the same.
std::string clicked(const std::vector<Message>& messages) {
  for (const auto& m : messages)
    if (auto a = toolbar_action(m)) return std::string(toolbar_action_label(*a));
  return "-";
}

// Each case lists the footer children from left to right. For example, "both_mechanisms" puts
// "Load Game" before "Load File", "no_mechanism" shows no load button at all, and "exporting" adds
// an enabled "Cancel" and the progress element, which "canceling" keeps while disabling the
// Cancel.
TEST(MainWindowView, FooterCommandsFollowTheEnablingRules) {
  const FooterCase cases[] = {
      {"nothing_loaded", 0, false, true, false, false, false, false, {"Load File", "-", "-"}},
      {"loaded_with_selection", 10, false, true, false, false, false, true,
       {"Load File", "Export Selected", "Export All"}},
      {"loaded_no_selection", 10, false, true, false, false, false, false, {"Load File", "-", "Export All"}},
      {"both_mechanisms", 10, true, true, false, false, false, false, {"Load Game", "Load File", "-", "Export All"}},
      {"no_mechanism", 10, false, false, false, false, false, true, {"Export Selected", "Export All"}},
      {"loading", 10, false, true, true, false, false, true, {"-", "-", "-"}},
      {"exporting", 10, false, true, false, true, false, true, {"-", "-", "-", "Cancel", "progress"}},
      {"canceling", 10, false, true, false, true, true, true, {"-", "-", "-", "-", "progress"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The support flags are set on the manager before the state is built over it, so the view
    // reads them when it lays out the footer.
    auto manager = FakeAssetManager::with(c.assets);
    manager->game_supported = c.load_game;
    manager->files_supported = c.load_files;
    AppState state = state_over(manager);
    state.loading = c.loading;
    state.exporting = c.exporting;
    state.canceling = c.canceling;
    if (c.selected) state.selection = {1};
    ViewProbe probe(std::move(state));
    // The child count is checked first, so an extra or missing button fails before any click is
    // matched against the wrong label.
    ASSERT_EQ(probe.footer_row().child_count(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // The progress element has no action to compare; the size check above is what confirms it is
      // there.
      if (c.expected[i] == "progress") continue;
      // (Each message rebuilds the view: layouts are read afresh after one.)
      EXPECT_EQ(clicked(probe.click(probe.footer_row().child(i).bounds())), c.expected[i]) << "child " << i;
    }
  }
}

// One search-row situation; `total` is the fake manager's asset count, set on either side of the
// 500000 / 500001 boundary.
struct SearchCase {
  const char* name;
  std::uint64_t total;
  std::string text;
  bool busy;
  bool search_button;  // shown
  bool submits;        // "Search" and Enter submit
  bool clears;         // "Clear" clears
};

TEST(MainWindowView, SearchRowFollowsTheEnablingRules) {
  // At 500000 assets there is no "Search" button but "Clear" still clears typed text; from 500001
  // the button appears, though it submits only with non-empty text and when not busy.
  const SearchCase cases[] = {
      {"live_search_limit_minus_one", 500000, "hero", false, false, false, true},
      {"live_search_limit", 500001, "hero", false, true, true, true},
      {"large_and_empty_text", 500001, "", false, true, false, false},
      {"small_and_empty_text", 10, "", false, false, false, false},
      {"busy", 500001, "hero", true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = state_over(FakeAssetManager::with(c.total));
    state.loading = c.busy;
    ViewProbe probe(std::move(state), [&](vantor::app::App& app) { app.main_window.search_text = c.text; });
    auto row = [&] { return probe.search_row(); };
    // The row has three children without the "Search" button and four with it; the button, when
    // present, sits at index 1 right after the box.
    ASSERT_EQ(row().child_count(), c.search_button ? 4u : 3u);
    // The box is 350 px wide; the count text fills what is left.
    EXPECT_EQ(row().child(0).bounds().width, 350);
    if (c.search_button) {
      // A submitting click must give exactly one Submit; a disabled button must give no message at
      // all.
      auto messages = probe.click(row().child(1).bounds());
      EXPECT_EQ(messages.size() == 1 && search_part<SearchMessage::Submit>(messages[0]), c.submits);
      if (!c.submits) {
        EXPECT_TRUE(messages.empty());
      }
    }
    // "Clear" is taken as the child before last, so the same index finds it whether or not the
    // "Search" button is shown.
    auto cleared = probe.click(row().child(row().child_count() - 2).bounds());
    EXPECT_EQ(cleared.size() == 1 && search_part<SearchMessage::Clear>(cleared[0]), c.clears);
    // Focus the box, type a letter, press Enter.
    probe.click(row().child(0).bounds());
    auto typed = probe.send(ui::Event(ui::keyboard::Event(ui::keyboard::KeyPressed{
        ui::keyboard::Key{ui::keyboard::Named::None, "x"}, {}, "x"})));
    // The Input carries the whole new text, the old text with "x" appended, for example "hero"
    // becoming "herox"; while busy no Input is expected.
    bool input = typed.size() == 1 && search_part<SearchMessage::Input>(typed[0]) &&
                 search_part<SearchMessage::Input>(typed[0])->text == c.text + "x";
    EXPECT_EQ(input, !c.busy);
    auto entered = probe.send(ui::Event(ui::keyboard::Event(ui::keyboard::KeyPressed{
        ui::keyboard::Key{ui::keyboard::Named::Enter, ""}, {}, ""})));
    // Enter submits whenever the row is not busy and the text is not empty, even below 500001
    // where no "Search" button is shown.
    EXPECT_EQ(entered.size() == 1 && search_part<SearchMessage::Submit>(entered[0]), !c.busy && !c.text.empty());
  }
}

// `count_text` is called directly with the state and the search text; `shown` is the fake
// manager's count of matching assets. With an empty search text only the shown count is printed
// ("7 assets loaded"), and loading overrides every other text.
TEST(MainWindowView, CountTexts) {
  struct Case {
    const char* name;
    std::uint64_t total, shown;
    bool loading;
    std::string search;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", 0, 0, false, "", "0 assets loaded"},
      {"all", 1200, 1200, false, "", "1200 assets loaded"},
      {"searching", 1200, 7, false, "hero", "Showing 7 assets out of 1200 loaded"},
      {"emptied_by_hand", 1200, 7, false, "", "7 assets loaded"},
      {"loading", 1200, 7, true, "hero", "Loading..."},
  };
  for (const auto& c : cases) {
    auto m = FakeAssetManager::with(c.total);
    m->shown = c.shown;
    AppState state = state_over(m);
    state.loading = c.loading;
    EXPECT_EQ(count_text(state, c.search), c.expected) << c.name;
  }
}

// 150 is past 100 to check the clamped bar against the unclamped label; 40 leaves the right end of
// the bar unfilled.
TEST(MainWindowView, ProgressTextSitsOverTheBar) {
  for (std::uint32_t percent : {40u, 150u}) {
    SCOPED_TRACE(percent);
    AppState state = state_over(FakeAssetManager::with(10));
    state.exporting = true;
    state.progress = percent;
    ViewProbe probe(std::move(state));
    probe.save(fmt::format("progress-{}", percent));
    ui::Layout footer = probe.footer_row();
    ui::Layout element = footer.child(footer.child_count() - 1);
    // The footer's last child holds a stack: the bar first, the label laid over it with the same
    // bounds.
    ui::Layout stack = element.child(0);
    Rectangle bar = stack.child(0).bounds();
    Rectangle label = stack.child(1).bounds();
    EXPECT_EQ(bar.width, 200);
    EXPECT_EQ(bar.height, 32);
    EXPECT_EQ(label, bar);
    // Aligned to the right of the footer.
    EXPECT_NEAR(bar.x + bar.width, footer.bounds().x + footer.bounds().width, 1);
    const ui::Renderer& f = probe.frame();
    // Pixels are sampled 12 px above the bar's centre, 4 px below its 32 px top, and 10 px in from
    // each end.
    int y = static_cast<int>(bar.center().y) - 12;
    EXPECT_TRUE(near(f.pixel(static_cast<int>(bar.x) + 10, y), rgba(ACCENT)));
    // The bar's value is clamped to 100; the text says what was reported.
    ui::Color right = percent >= 100 ? ACCENT : GREY_0_1133;
    EXPECT_TRUE(near(f.pixel(static_cast<int>(bar.x + bar.width) - 10, y), rgba(right)));
    // More than 10 white pixels in the 40 x 20 box around the centre show that the label is drawn
    // over the bar.
    EXPECT_GT(count_pixels(f, {bar.center().x - 20, bar.y + 6, 40, 20}, WHITE, 10), 10);
  }
}

// With either panel open the window has two sections instead of four; with both open the about
// panel is the one that fills the body.
TEST(MainWindowView, AboutPanelWinsOverTheSettings) {
  struct Case {
    const char* name;
    bool about, settings;
    std::size_t sections;
    bool about_shown;
  };
  const Case cases[] = {
      {"neither", false, false, 4, false},
      {"about", true, false, 2, true},
      {"settings", false, true, 2, false},
      {"both", true, true, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewProbe probe(state_over(FakeAssetManager::with(3)), [&](vantor::app::App& app) {
      app.main_window.about_open = c.about;
      app.main_window.settings_open = c.settings;
    });
    probe.save(c.name);
    ASSERT_EQ(probe.section_count(), c.sections);
    // Section 1 is the panel's body only when a panel is open; the four-section layout has nothing
    // here to check.
    if (c.sections != 2) continue;
    ui::Layout body = probe.section(1);
    // The about panel: six items centred in the body, the first in gold.
    EXPECT_EQ(body.child_count() == 1 && body.child(0).child_count() == 6, c.about_shown);
    if (c.about_shown) {
      EXPECT_GT(count_pixels(probe.frame(), body.child(0).child(0).bounds(), GOLD, 8), 20);
      EXPECT_NEAR(body.child(0).bounds().center().x, body.bounds().center().x, 1);
    }
    // The header's toggle of an open panel is filled with the accent.
    ui::Layout toggles = probe.header_row().child(2).child(0);
    Rectangle about = toggles.child(0).bounds();
    Rectangle settings = toggles.child(2).bounds();
    EXPECT_EQ(near(probe.frame().pixel(static_cast<int>(about.x) + 3, static_cast<int>(about.y) + 3), rgba(ACCENT)),
              c.about);
    EXPECT_EQ(
        near(probe.frame().pixel(static_cast<int>(settings.x) + 3, static_cast<int>(settings.y) + 3), rgba(ACCENT)),
        c.settings);
  }
}

TEST(MainWindowView, HeaderButtonsAndLayout) {
  ViewProbe probe(state_over(FakeAssetManager::with(0)));
  probe.save("main-window");
  ui::Layout header = probe.header_row();
  // Donate, title, toggles: no picture, so no animated border.
  ASSERT_EQ(header.child_count(), 3u);
  ui::Layout toggles = header.child(2).child(0);
  ui::Rectangle donate = header.child(0).bounds();
  ui::Rectangle about = toggles.child(0).bounds();
  ui::Rectangle settings = toggles.child(2).bounds();
  // Only the first message of each click is checked; `at(0)` throws if a click gives none.
  EXPECT_TRUE(header_part<HeaderMessage::OpenDonate>(probe.click(donate).at(0)));
  EXPECT_TRUE(header_part<HeaderMessage::ToggleAbout>(probe.click(about).at(0)));
  EXPECT_TRUE(header_part<HeaderMessage::ToggleSettings>(probe.click(settings).at(0)));
  // Fetched again: the layouts taken before the three clicks belong to the view as it was before
  // them.
  header = probe.header_row();
  toggles = header.child(2).child(0);
  // The divider between the toggles is 1 x 20.
  EXPECT_EQ(toggles.child(1).bounds().width, 1);
  EXPECT_EQ(toggles.child(1).bounds().height, 20);
  // The title is centred in the space between the buttons; its name in pink after "by".
  ui::Layout title = header.child(1).child(0);
  EXPECT_NEAR(title.bounds().center().x, header.child(1).bounds().center().x, 1);
  EXPECT_GT(count_pixels(probe.frame(), title.child(2).bounds(), PINK, 8), 10);
  // The header bar keeps 8 px from the window's sides; the main window's background around it.
  EXPECT_EQ(probe.section(0).child(0).bounds().x, 8);
  EXPECT_TRUE(near(probe.frame().pixel(3, 300), rgba(GREY_0_0667)));
}

// A 16 x 16 opaque picture adds two header children: a 4 px wide one and a stack of layers whose
// 36 px back layer is centred on the 32 px picture, leaving 2 px of frame on each side.
TEST(MainWindowView, AHeaderPictureGetsAnAnimatedFrame) {
  std::vector<std::uint8_t> rgba_bytes(16 * 16 * 4, 255);
  ViewProbe probe(state_over(FakeAssetManager::with(0)), [&](vantor::app::App& app) {
    app.main_window.header_image = *ui::ImageHandle::from_rgba(16, 16, rgba_bytes);
  });
  ui::Layout header = probe.header_row();
  ASSERT_EQ(header.child_count(), 5u);
  EXPECT_EQ(header.child(3).bounds().width, 4);
  ui::Layout layers = header.child(4);
  EXPECT_EQ(layers.child(0).bounds().width, 36);
  EXPECT_EQ(layers.child(1).child(0).bounds().width, 32);
  EXPECT_EQ(layers.child(1).child(0).bounds().center(), layers.child(0).bounds().center());
}

}  // namespace
}  // namespace vantor::app::test
