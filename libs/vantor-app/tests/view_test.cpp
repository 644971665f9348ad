// Which view each window id gets, the splash window's view (its text panel beside the logo, the
// finished message after the logo's animation), the name upper-cased in both windows, and the
// body shared with the pop-out window.

#include "vantor/app/windows/main_window_view.h"
#include "vantor/app/windows/splash_window_view.h"
#include "view_support.h"

namespace vantor::app::test {
namespace {

TEST(View, SplashWindowShowsItsPanelBesideTheLogoUntilTheAnimationEnds) {
  ViewProbe probe(state_over(FakeAssetManager::with(0)), {}, true);
  const ui::Node* splash = probe.runtime->layout(probe.splash);
  ASSERT_NE(splash, nullptr);
  ui::Layout root(*splash);
  EXPECT_EQ(root.bounds().size(), (ui::Size{865, 570}));
  // A 1 px accent frame around a row of the panel (one part) and the logo (two parts).
  ui::Layout row = root.child(0);
  EXPECT_EQ(row.bounds(), (ui::Rectangle{1, 1, 863, 568}));
  ui::Rectangle panel = row.child(0).bounds();
  ui::Rectangle logo = row.child(1).bounds();
  EXPECT_NEAR(panel.width * 2, logo.width, 2);
  EXPECT_EQ(logo.height, 568);
  const ui::Renderer& f = *probe.runtime->frame(probe.splash);
  EXPECT_TRUE(near(f.pixel(0, 300), rgba(ACCENT)));
  EXPECT_TRUE(near(f.pixel(10, 300), rgba(GREY_0_09)));
  EXPECT_TRUE(f.save_png(vantor::testing::test_output_dir() / "splash.png").has_value());
  // The panel's column: space, name, description, space, version, maker, link, closing texts.
  ui::Layout column = row.child(0).child(0);
  ASSERT_EQ(column.child_count(), 8u);
  EXPECT_EQ(column.child(0).bounds().height, 20);
  EXPECT_EQ(column.child(3).bounds().height, 42);
  EXPECT_EQ(column.child(1).bounds().x, panel.x + 16);
  // The closing block sits at the panel's bottom: the disclaimers (grey 0.5), a gap, the
  // copyright line and a last gap of 20.
  ui::Layout closing = column.child(7).child(0);
  ASSERT_EQ(closing.child_count(), 5u);
  EXPECT_NEAR(closing.bounds().y + closing.bounds().height, panel.y + panel.height, 1);
  EXPECT_GT(count_pixels(f, closing.child(0).bounds(), GREY_0_5, 6), 10);
  // The link publishes the website message.
  probe.received.clear();
  ui::Point link_at = column.child(6).bounds().center();
  probe.backend.click(probe.splash, link_at);
  probe.runtime->run_until_idle();
  ASSERT_EQ(probe.received.size(), 1u);
  auto* link = std::get_if<Message::Splash>(&probe.received[0].payload);
  ASSERT_TRUE(link);
  EXPECT_TRUE(std::holds_alternative<SplashMessage::OpenWebsite>(link->message.payload));
  // The logo's animation ends after 3.072 s of frames and asks for the splash to finish.
  probe.received.clear();
  ui::Instant start = probe.backend.now();
  while (probe.received.empty() && probe.backend.now() - start < std::chrono::seconds(5))
    probe.runtime->step(probe.runtime->next_deadline());
  ASSERT_FALSE(probe.received.empty());
  auto* finished = std::get_if<Message::Splash>(&probe.received[0].payload);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(std::holds_alternative<SplashMessage::Finished>(finished->message.payload));
  EXPECT_GE(probe.backend.now() - start, std::chrono::milliseconds(3072) - std::chrono::milliseconds(32));
}

// The program's name heads the main window and the splash upper-cased, by the full Unicode
// rules (a sharp s becomes SS).
TEST(View, TheNameIsShownUpperCasedInTheHeaderAndOnTheSplash) {
  struct Case {
    const char* name;
    const char* shown;
  } const cases[] = {{"talvex", "TALVEX"}, {"stra\u00DFe", "STRASSE"}};
  ui::TextEngine text;
  auto title_width = [&](std::string_view s) {
    return text.measure({s, ui::Font::bold(), 32, 1.3f, ui::INFINITE, ui::Wrapping::Word, false}).width;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(title_width(c.name), title_width(c.shown));
    AppState state = state_over(FakeAssetManager::with(0));
    state.name = c.name;
    ViewProbe probe(std::move(state), {}, true);
    EXPECT_FLOAT_EQ(probe.header_row().child(1).child(0).child(0).bounds().width, title_width(c.shown));
    ui::Layout splash(*probe.runtime->layout(probe.splash));
    EXPECT_FLOAT_EQ(splash.child(0).child(0).child(0).child(1).bounds().width, title_width(c.shown));
  }
}

TEST(View, OtherWindowIdsGetAnEmptySpace) {
  vantor::app::App app(state_over(FakeAssetManager::with(0)), ui::WindowId::unique(), ui::WindowId::unique());
  ui::Element<Message> e = view(app, ui::WindowId::unique());
  ui::TextEngine text;
  ui::Tree tree = ui::Tree::make(e.widget());
  ui::Node node = e.widget().layout(tree, text, ui::Limits{{0, 0}, MAIN_SIZE});
  EXPECT_EQ(node.size(), (ui::Size{0, 0}));
  EXPECT_TRUE(node.children.empty());
}

TEST(View, ContentPaddingAndPanelsByWindow) {
  // The main window's body: the table alone, 8 px from the sides and none above or below.
  ViewProbe probe(state_over(FakeAssetManager::with(3)));
  ui::Layout content = probe.section(2);
  ui::Layout row = content.child(0);
  EXPECT_EQ(row.bounds().x - content.bounds().x, 8);
  EXPECT_EQ(row.bounds().y, content.bounds().y);
  EXPECT_EQ(row.bounds().width, content.bounds().width - 16);
  EXPECT_EQ(row.child_count(), 1u);
  // The pop-out window's body (no table, the panel's place empty): 8 px on every side.
  ComponentState popout;
  ui::TextEngine text;
  auto layout = [&](const ComponentState& c) {
    ui::Element<Message> e = main_content_view(c, probe.app->state);
    ui::Tree tree = ui::Tree::make(e.widget());
    return e.widget().layout(tree, text, ui::Limits{{0, 0}, MAIN_SIZE});
  };
  // Without a preview and a table: an empty row of no size.
  ui::Node empty = layout(popout);
  EXPECT_EQ(empty.children[0].bounds, (ui::Rectangle{8, 8, 0, 0}));
}

}  // namespace
}  // namespace vantor::app::test
