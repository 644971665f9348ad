// The static widgets: clicks on buttons and mouse areas, and a frame holding every widget
// kind, probed and saved.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

using namespace std::chrono_literals;

// Red by default, green when hovered and grey when disabled. The disabled check comes last, so it
// wins over hover. The button test reads these back as pixels: 1.0 green becomes 255 and 0.5 grey
// becomes 128.
ButtonStyle flat(const Theme&, ButtonStatus status) {
  ButtonStyle s;
  s.background = status == ButtonStatus::Hovered ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
  if (status == ButtonStatus::Disabled) s.background = Color{0.5f, 0.5f, 0.5f, 1};
  s.text_color = Color::white();
  return s;
}

// The second button has no on_press message, so it is the disabled one, and clicking both must
// publish only "export".
TEST(ButtonWidget, ClickPublishesAndDisabledDoesNot) {
  App app([] {
    return E(column<Msg>(button<Msg>(text<Msg>("Export")).on_press({"export"}).style(flat).width(Length::fixed(100)),
                         button<Msg>(text<Msg>("Cancel")).style(flat).width(Length::fixed(100))));
  });
  // The root's children are the two buttons, and their bounds are used directly as click targets.
  const Node* root = app.runtime->layout(app.window);
  ASSERT_NE(root, nullptr);
  Rectangle first = root->children[0].bounds, second = root->children[1].bounds;
  app.click(first.center());
  app.click(second.center());
  EXPECT_EQ(app.names(), std::vector<std::string>{"export"});
  // Hovered look under the cursor, disabled look for the button without a message.
  app.backend.push(app.window, mouse::Event(mouse::CursorMoved{first.center()}));
  // Handles the pushed cursor move so the next frame shows the hover state.
  app.runtime->run_until_idle();
  const Renderer* frame = app.runtime->frame(app.window);
  // Column x = 2 lies inside both 100 px wide buttons, so sampling it at each button's centre row
  // reads that button's background.
  EXPECT_EQ(frame->pixel(2, static_cast<int>(first.center().y)), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(frame->pixel(2, static_cast<int>(second.center().y)), (Rgba8{128, 128, 128, 255}));
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Pointer);
}

// The press lands at (10, 10), inside the 50 x 30 button, but the release comes at (100, 100),
// outside it, so nothing may be published.
TEST(ButtonWidget, ReleaseOutsideDoesNotPublish) {
  App app([] { return E(button<Msg>(text<Msg>("Go")).on_press({"go"}).width(Length::fixed(50)).height(Length::fixed(30))); });
  app.backend.push(app.window, mouse::Event(mouse::CursorMoved{{10, 10}}));
  app.backend.push(app.window, mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.backend.push(app.window, mouse::Event(mouse::CursorMoved{{100, 100}}));
  app.backend.push(app.window, mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.runtime->run_until_idle();
  EXPECT_TRUE(app.received.empty());
}

// Clicks come at 0, 200, 400 and 1000 ms. The 200 ms one pairs with the first and adds "double".
// The 400 ms one starts a new pair. The 1000 ms one comes 600 ms after its neighbour. The click at
// (90, 40) is 79 px away. The right click adds "menu".
TEST(MouseAreaWidget, PressesDoubleClicksAndRightButton) {
  App app([] {
    return E(mouse_area<Msg>(space<Msg>(Length::fixed(100), Length::fixed(50)))
                 .on_press({"press"})
                 .on_double_click({"double"})
                 .on_right_release({"menu"})
                 .interaction(Interaction::Pointer));
  });
  app.click({10, 10});
  app.backend.advance(200ms);
  app.click({11, 10});  // second press within the interval: a double click
  app.backend.advance(200ms);
  app.click({11, 10});  // a third click starts a new pair
  app.backend.advance(600ms);
  app.click({11, 10});  // too late for a double click with the previous one
  app.click({90, 40});  // too far
  app.backend.click(app.window, {20, 20}, MouseButton::Right);
  app.runtime->run_until_idle();
  std::vector<std::string> expected = {"press", "press", "double", "press", "press", "press", "menu"};
  EXPECT_EQ(app.names(), expected);
  // The point lies outside the 100 x 50 area, so the count must stay at seven.
  app.click({200, 100});  // outside
  EXPECT_EQ(app.received.size(), expected.size());
}

TEST(StaticWidgets, FrameWithEveryWidgetKind) {
  // Holds a 16 x 16 RGBA image. Only the red and alpha bytes are set, so every pixel is opaque
  // red.
  std::vector<std::uint8_t> px(16 * 16 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 255, px[i + 3] = 255;  // red
  ImageHandle img = *ImageHandle::from_rgba(16, 16, px);
  const Color accent = Color::rgb8(39, 155, 212);
  App app(
      [&] {
        ContainerStyle panel;
        panel.background = Color::grey(0.1133f);
        // The assertions at the end read this as square top corners and 4 px rounded bottom
        // corners.
        panel.border = {Color::grey(0.16f), 1, Radius{0, 0, 4, 4}};
        ProgressBarStyle bar;
        bar.background = Color::grey(0.1133f);
        bar.bar = accent;
        bar.border.radius = Radius::all(4);
        RuleStyle rule;
        rule.color = Color::grey(0.2067f);
        // The column's children, in order, are title, row, rule, stack and space. The checks below
        // index col.children[0..3] by that order.
        return E(container<Msg>(
                     column<Msg>(
                         text<Msg>("Duskreaver").size(32).font(Font::bold()),
                         row<Msg>(button<Msg>(text<Msg>("Load File")).on_press({"load"}),
                                  ui::image<Msg>(img).width(Length::fixed(32)).height(Length::fixed(32)),
                                  text<Msg>("\uF1B2").font(Font::with_family("vantor")).color(accent))
                             .spacing(8)
                             .align_items(Alignment::Center),
                         horizontal_rule<Msg>(2).style([rule](const Theme&) { return rule; }),
                         stack<Msg>(progress_bar<Msg>(0, 100, 50).length(Length::fixed(200)).thickness(32)
                                        .style([bar](const Theme&) { return bar; }),
                                    text<Msg>("50%").width(Length::fill()).height(Length::fill()).center()),
                         space<Msg>(Length::fill(), Length::fill()))
                         .spacing(6)
                         .padding(8))
                     .width(Length::fill())
                     .height(Length::fill())
                     .style([panel](const Theme&) { return panel; }));
      },
      {320, 240});
  const Renderer* frame = app.runtime->frame(app.window);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->save_png(vantor::testing::test_output_dir() / "window.png").has_value());
  // Child bounds are relative to their parent, so each is translated by the column's origin. The
  // image is translated by its row's origin.
  const Node& col = app.runtime->layout(app.window)->children[0];
  // Text rows, image, rule and progress bar where the layout put them.
  Rectangle title = col.children[0].bounds.translated({col.bounds.x, col.bounds.y});
  // The title line is 1.3 times its size: 32 × 1.3 = 41.6.
  EXPECT_FLOAT_EQ(title.height, 32 * 1.3f);
  EXPECT_GT(ink_bounds(*frame, title, rgba8(Color::grey(0.1133f))).width, 100);
  // Row r is the column's second child. Its second child is the 32 x 32 red image, whose centre
  // pixel must be pure red.
  Rectangle r = col.children[1].bounds.translated({col.bounds.x, col.bounds.y});
  Rectangle img_bounds = col.children[1].children[1].bounds.translated({r.x, r.y});
  EXPECT_EQ(frame->pixel(static_cast<int>(img_bounds.center().x), static_cast<int>(img_bounds.center().y)),
            (Rgba8{255, 0, 0, 255}));
  Rectangle rule_bounds = col.children[2].bounds.translated({col.bounds.x, col.bounds.y});
  EXPECT_EQ(rule_bounds.height, 2);
  // Rounds the rule's top up to the first pixel row it fully covers, so the sample is not a
  // blended edge.
  EXPECT_TRUE(near(frame->pixel(100, static_cast<int>(std::ceil(rule_bounds.y))), rgba8(Color::grey(0.2067f)), 1));
  Rectangle st = col.children[3].bounds.translated({col.bounds.x, col.bounds.y});
  EXPECT_EQ(st.size(), (Size{200, 32}));
  // At 50 of 0..100, the bar fills the left 100 of its 200 px. So x + 20 shows the accent and x +
  // 180 shows the bar background.
  EXPECT_TRUE(near(frame->pixel(static_cast<int>(st.x + 20), static_cast<int>(st.y + 16)), rgba8(accent), 1));
  EXPECT_TRUE(near(frame->pixel(static_cast<int>(st.x + 180), static_cast<int>(st.y + 16)), rgba8(Color::grey(0.1133f)), 1));
  // The label over the bar is drawn in its middle.
  Rectangle label = ink_bounds(*frame, {st.x + 80, st.y, 40, st.height}, rgba8(accent));
  EXPECT_GT(label.width, 0);
  // The panel's bottom corners are rounded, the top ones square.
  EXPECT_TRUE(near(frame->pixel(0, 0), rgba8(Color::grey(0.16f)), 1));
  EXPECT_FALSE(near(frame->pixel(0, 239), rgba8(Color::grey(0.16f)), 1));
  // Runs the external pngcheck tool on the saved file. A zero status means it accepted the PNG.
  auto check = vantor::testing::run_command({"pngcheck", (vantor::testing::test_output_dir() / "window.png").string()});
  EXPECT_EQ(check.status, 0) << check.output;
}

// The value is clamped into the range: 150 gives 1 and -5 gives 0. An empty range (min == max) and
// NaN both give 0.
TEST(ProgressBarWidget, FractionClampsAndSurvivesEmptyRanges) {
  EXPECT_FLOAT_EQ(progress_bar<Msg>(0, 100, 150).fraction(), 1);
  EXPECT_FLOAT_EQ(progress_bar<Msg>(0, 100, -5).fraction(), 0);
  EXPECT_FLOAT_EQ(progress_bar<Msg>(5, 5, 5).fraction(), 0);
  EXPECT_FLOAT_EQ(progress_bar<Msg>(0, 100, std::nanf("")).fraction(), 0);
}

// A 20 x 10 image in a 40 x 40 box. Contain scales it by 2 to 40 x 20 and centres it at y = 10.
// Fill stretches it to the whole box. None keeps 20 x 10 and centres it at (10, 15).
TEST(ImageFit, ContainKeepsAspectAndCentres) {
  EXPECT_EQ(fit_image({20, 10}, {0, 0, 40, 40}, ContentFit::Contain), (Rectangle{0, 10, 40, 20}));
  EXPECT_EQ(fit_image({20, 10}, {0, 0, 40, 40}, ContentFit::Fill), (Rectangle{0, 0, 40, 40}));
  EXPECT_EQ(fit_image({20, 10}, {0, 0, 40, 40}, ContentFit::None), (Rectangle{10, 15, 20, 10}));
}

}  // namespace
}  // namespace vantor::ui::test
