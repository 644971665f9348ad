#include "vantor/app/windows/splash_window_view.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "vantor/app/theme.h"
#include "vantor/app/widgets/splash_logo.h"
#include "vantor/app/windows/main_window_view.h"
#include "vantor/core/unicode.h"
#include "vantor/ui/ui.h"

namespace vantor::app {

namespace {

using E = ui::Element<Message>;
using ui::Alignment;
using ui::Length;

// Lifts a splash message into the top-level Message so widgets typed on Message can publish it.
Message splash_message(SplashMessage message) { return Message{Message::Splash{std::move(message)}}; }

// The columns here use spacing 0, so every vertical gap comes from one of these fixed-height,
// shrink-width spaces.
E vertical_gap(float height) { return E(ui::space<Message>(Length::shrink(), Length::fixed(height))); }

E text_panel(const AppState& state) {
  E closing(ui::container<Message>(
                E(ui::column<Message>(E(ui::text<Message>(std::string(DISCLAIMER_AFFILIATION)).size(14).color(GREY_0_5)),
                                      E(ui::text<Message>(std::string(DISCLAIMER_PROPERTY)).size(14).color(GREY_0_5)),
                                      vertical_gap(10), E(ui::text<Message>(state.copyright)), vertical_gap(20))
                      .spacing(0)))
                .width(Length::fill())
                .height(Length::fill())
                .align_x(Alignment::Start)
                .align_y(Alignment::End));
  // The upper block: a 20 px gap, then the name in uppercase bold at size 32, the description, a
  // 42 px gap, and then the version, maker and website lines. The closing block comes last and
  // takes the remaining height.
  E column(ui::column<Message>(
               vertical_gap(20), E(ui::text<Message>(to_upper_case(state.name)).font(ui::Font::bold()).size(32)),
               E(ui::text<Message>(state.description)), vertical_gap(42),
               E(ui::text<Message>(fmt::format("Version {}", state.version))),
               E(ui::row<Message>(E(ui::text<Message>("Developed by:")), E(ui::text<Message>(state.maker).color(PINK)))
                     .spacing(4)),
               E(ui::button<Message>(E(ui::text<Message>(state.website)))
                     .on_press(splash_message({SplashMessage::OpenWebsite{}}))
                     .padding(0)
                     .style(accent_button_style)),
               std::move(closing))
               .width(Length::fill())
               .height(Length::fill())
               .padding(ui::Padding{0, 16, 0, 16})
               .spacing(0)
               .align_items(Alignment::Start));
  // One fill portion against the logo's two gives this panel one third of the row.
  return E(ui::container<Message>(std::move(column))
               .width(Length::fill_portion(1))
               .height(Length::fill())
               .align_x(Alignment::Center)
               .align_y(Alignment::Start)
               .style(splash_panel_style));
}

}  // namespace

ui::Element<Message> splash_window_view(const AppState& state) {
  // The padding of 1 leaves a one-pixel margin between the outer container's edge and the row it
  // holds.
  return E(ui::container<Message>(
               E(ui::row<Message>(text_panel(state),
                                  E(SplashLogo<Message>(splash_message({SplashMessage::Finished{}}))
                                        .width(Length::fill_portion(2))
                                        .height(Length::fill())))
                     .width(Length::fill())
                     .height(Length::fill())
                     .spacing(0)))
               .width(Length::fill())
               .height(Length::fill())
               .padding(1)
               .style(splash_container_style));
}

}  // namespace vantor::app
