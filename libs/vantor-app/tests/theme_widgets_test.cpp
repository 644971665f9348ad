// The style callbacks on the toolkit's real widgets: each fits its widget's style slot, and a
// frame of them shows the looks that matter (a disabled button without its shade, an unchecked
// box filled with the accent, the tooltip panel, the scrollbar rail).

#include "vantor/app/theme.h"
#include "widget_support.h"

namespace vantor::app::test {
namespace {

ui::Rgba8 over(ui::Color top, ui::Color below) {
  auto mix = [&](float a, float b) { return a * top.a + b * (1 - top.a); };
  return rgba8({mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1});
}

TEST(StylesOnWidgets, EveryCallbackFitsItsWidget) {
  using ui::Length;
  auto view = [] {
    std::vector<E> rows;
    rows.push_back(E(ui::row<Msg>(
        E(ui::button<Msg>(E(ui::text<Msg>("Load File"))).on_press({"load"}).style(button_style)),
        E(ui::button<Msg>(E(ui::text<Msg>("Export All"))).style(button_style)),
        E(ui::button<Msg>(E(ui::text<Msg>("link"))).on_press({"link"}).style(accent_button_style).padding(0)))
                         .spacing(8)));
    rows.push_back(E(ui::text_input<Msg>("Search for assets...", "")
                         .on_input([](std::string s) { return Msg{s}; })
                         .width(Length::fixed(200))
                         .style(text_input_style)));
    rows.push_back(E(ui::checkbox<Msg>("Load models", false)
                         .on_toggle([](bool) { return Msg{"toggle"}; })
                         .style(checkbox_style)));
    rows.push_back(E(ui::slider<Msg, float>(0, 100, 30, [](float) { return Msg{"slide"}; })
                         .width(Length::fixed(200))
                         .style(slider_style)));
    rows.push_back(E(ui::pick_list<Msg>({"PNG", "DDS"}, std::string("PNG"), [](std::string s) { return Msg{s}; })
                         .style(pick_list_style)
                         .menu_style(pick_list_menu_style)));
    rows.push_back(E(ui::progress_bar<Msg>(0, 100, 40).length(Length::fixed(200)).thickness(12).style(progress_bar_style)));
    rows.push_back(E(ui::horizontal_rule<Msg>(1).style(rule_style)));
    rows.push_back(E(ui::tooltip<Msg>(E(ui::text<Msg>("hover me")), E(ui::text<Msg>("tip"))).style(tooltip_style)));
    std::vector<E> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(E(ui::text<Msg>("line " + std::to_string(i))));
    rows.push_back(E(ui::scrollable<Msg>(E(ui::Column<Msg>(std::move(lines))))
                         .height(Length::fixed(60))
                         .width(Length::fixed(200))
                         .style(scrollable_style)));
    return E(ui::container<Msg>(E(ui::Column<Msg>(std::move(rows)).spacing(6).padding(8)))
                 .width(Length::fill())
                 .height(Length::fill())
                 .style(main_background_style));
  };
  App app(view, {420, 420});
  const ui::Renderer& f = app.frame();
  const ui::Node& column = app.runtime->layout(app.window)->children[0];
  auto at = [&](std::size_t row) { return column.children[row].bounds.translated({column.bounds.x, column.bounds.y}); };
  const ui::Node& buttons = column.children[0];
  ui::Rectangle enabled = buttons.children[0].bounds.translated({at(0).x, at(0).y});
  ui::Rectangle disabled = buttons.children[1].bounds.translated({at(0).x, at(0).y});
  // An enabled button: the shade over the window background, inside an accent border.
  EXPECT_TRUE(near(f.pixel(static_cast<int>(enabled.x) + 3, static_cast<int>(enabled.center().y)), over(SHADE, GREY_0_0667), 2));
  EXPECT_TRUE(near(f.pixel(static_cast<int>(enabled.x) + 6, static_cast<int>(enabled.y)), rgba8(ACCENT), 2));
  // A disabled one: no shade, a faint accent border.
  EXPECT_TRUE(near(f.pixel(static_cast<int>(disabled.x) + 3, static_cast<int>(disabled.center().y)), rgba8(GREY_0_0667), 2));
  EXPECT_TRUE(near(f.pixel(static_cast<int>(disabled.x) + 6, static_cast<int>(disabled.y)),
                   over(ACCENT.with_alpha(0.3f), GREY_0_0667), 2));
  // An unchecked box is filled with the accent all the same.
  ui::Rectangle box = at(2);
  EXPECT_TRUE(near(f.pixel(static_cast<int>(box.x) + 8, static_cast<int>(box.center().y)), rgba8(ACCENT), 2));
  // The progress bar's track and bar.
  ui::Rectangle bar = at(5);
  EXPECT_TRUE(near(f.pixel(static_cast<int>(bar.x) + 20, static_cast<int>(bar.center().y)), rgba8(ACCENT), 2));
  EXPECT_TRUE(near(f.pixel(static_cast<int>(bar.x) + 180, static_cast<int>(bar.center().y)), rgba8(GREY_0_1133), 2));
  // The rule.
  ui::Rectangle rule = at(6);
  EXPECT_TRUE(near(f.pixel(static_cast<int>(rule.x) + 50, static_cast<int>(rule.y)), rgba8(GREY_0_2067), 2));
  // The scrollable's rail (it overflows, so its bar is shown) at its right edge.
  ui::Rectangle scroll = at(8);
  bool rail = false;
  for (int x = static_cast<int>(scroll.x + scroll.width) - 10; x < static_cast<int>(scroll.x + scroll.width); ++x)
    rail |= near(f.pixel(x, static_cast<int>(scroll.y + scroll.height) - 4), rgba8(GREY_0_16), 2);
  EXPECT_TRUE(rail);
  // The tooltip shows on hover in its panel colour.
  ui::Rectangle hover = at(7);
  app.send(move_to(hover.center()));
  app.save_frame("tooltip");
  bool panel = false;
  for (int y = 0; y < 420 && !panel; ++y)
    for (int x = static_cast<int>(hover.x + hover.width); x < 420 && !panel; ++x)
      panel = f.pixel(x, y) == rgba8(GREY_0_16);
  EXPECT_TRUE(panel);
}

}  // namespace
}  // namespace vantor::app::test
