/*
 * Builds the main window's element tree from MainWindow and AppState on each view pass, without
 * changing either. main_window_view stacks a header bar over one body: the About panel, else the
 * Settings panel, else the search row, the asset list with its preview, and the footer toolbar.
 * Each interactive element emits Message values that reach main_window_update through
 * main_window_message. Enabled states follow the guards there: controls that start work are
 * disabled while state.busy() holds, and the Search button appears at the same LIVE_SEARCH_LIMIT
 * that turns live search off.
 */
#include "vantor/app/windows/main_window_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "vantor/app/components/asset_list_view.h"
#include "vantor/app/components/asset_preview_view.h"
#include "vantor/app/components/settings_view.h"
#include "vantor/app/theme.h"
#include "vantor/app/widgets/animated_border.h"
#include "vantor/core/unicode.h"
#include "vantor/ui/ui.h"

namespace vantor::app {

namespace {

using E = ui::Element<Message>;
using ui::Alignment;
using ui::Length;
using ui::Padding;

constexpr Padding HEADER_BUTTON_PADDING{5, 10, 5, 10};
constexpr Padding FOOTER_BUTTON_PADDING{6, 10, 6, 10};

// These wrappers route header, search and toolbar actions through main_window_message so they
// reach main_window_update.
Message header_message(HeaderMessage message) {
  return main_window_message({MainWindowMessage::Header{std::move(message)}});
}
Message search_message(SearchMessage message) {
  return main_window_message({MainWindowMessage::Search{std::move(message)}});
}
Message toolbar_message(ToolbarAction action) { return main_window_message({MainWindowMessage::Toolbar{action}}); }

E label(std::string_view text) { return E(ui::text<Message>(std::string(text))); }

// The style closure captures `selected`, so the button renders as active while its panel is open.
E header_toggle(std::string_view text, bool selected, HeaderMessage action) {
  return E(ui::button<Message>(label(text))
               .on_press(header_message(std::move(action)))
               .padding(HEADER_BUTTON_PADDING)
               .style([selected](const ui::Theme& theme, ui::ButtonStatus status) {
                 return header_toggle_style(theme, status, selected);
               }));
}

// The bar is built left to right: Donate, the centred title, the About and Settings toggles with a
// divider, then the header image when one is set.
E header(const MainWindow& window, const AppState& state) {
  std::vector<E> items;
  items.push_back(E(ui::button<Message>(label("Donate"))
                        .on_press(header_message({HeaderMessage::OpenDonate{}}))
                        .padding(HEADER_BUTTON_PADDING)
                        .style(button_style)));
  // The title is upper-cased at size 32 with a small "by" and the maker name in pink; its
  // container fills the width, so the title sits centred between the side items.
  items.push_back(E(ui::container<Message>(
                        E(ui::row<Message>(E(ui::text<Message>(to_upper_case(state.name)).font(ui::Font::bold()).size(32)),
                                           E(ui::text<Message>("by").size(12)),
                                           E(ui::text<Message>(state.maker).size(14).color(PINK)))
                              .spacing(4)
                              .align_items(Alignment::Center)))
                        .width(Length::fill())
                        .center()));
  items.push_back(E(ui::container<Message>(
                        E(ui::row<Message>(header_toggle("About", window.about_open, {HeaderMessage::ToggleAbout{}}),
                                           E(ui::container<Message>(E(ui::space<Message>(Length::fixed(1), Length::fixed(20))))
                                                 .style(header_divider_style)),
                                           header_toggle("Settings", window.settings_open,
                                                         {HeaderMessage::ToggleSettings{}}))
                              .spacing(0)
                              .align_items(Alignment::Center)))
                        .padding(2)
                        .style(header_frame_style)));
  // The image appears only once set_header_image has produced a rounded copy; a 4-unit gap
  // separates it from the toggles.
  if (window.header_image) {
    items.push_back(E(ui::space<Message>(Length::fixed(4), Length::shrink())));
    // A 36 x 36 animated border is stacked under a 36 x 36 container that centres the 32 x 32
    // image, leaving a 2-unit ring around it.
    items.push_back(E(ui::stack<Message>(
        E(AnimatedBorder<Message>().width(Length::fixed(36)).height(Length::fixed(36)).radius(8).border(2)),
        E(ui::container<Message>(
              E(ui::image<Message>(*window.header_image).width(Length::fixed(32)).height(Length::fixed(32))))
              .width(Length::fixed(36))
              .height(Length::fixed(36))
              .center()))));
  }
  E bar(ui::Row<Message>(std::move(items)).width(Length::fill()).spacing(0).align_items(Alignment::Center));
  // The outer container adds 8 units of horizontal margin around the styled bar.
  return E(ui::container<Message>(E(ui::container<Message>(std::move(bar))
                                        .width(Length::fill())
                                        .padding(Padding{4, 8, 4, 8})
                                        .style(header_bar_style)))
               .width(Length::fill())
               .padding(Padding{0, 8, 0, 8}));
}

E search_row(const MainWindow& window, const AppState& state) {
  const bool busy = state.busy();
  const bool has_text = !window.search_text.empty();
  // A submit message exists only when idle and the field has text, so Enter on an empty field or
  // while busy does nothing.
  auto submit = [&]() -> std::optional<Message> {
    if (busy || !has_text) return std::nullopt;
    return search_message({SearchMessage::Submit{}});
  };
  std::vector<E> items;
  auto input = ui::text_input<Message>(std::string(SEARCH_PLACEHOLDER), window.search_text)
                   .id(window.search_input_id)
                   .width(Length::fixed(350))
                   .padding(5)
                   .style(text_input_style)
                   .on_submit_maybe(submit());
  // Without an on_input handler the field cannot be edited while busy.
  if (!busy)
    items.push_back(E(std::move(input).on_input(search_on_input)));
  else
    items.push_back(E(std::move(input)));
  // The Search button is shown only at the asset count where typing stops searching live, so large
  // lists get an explicit trigger.
  if (state.asset_manager->total_count() >= LIVE_SEARCH_LIMIT) {
    items.push_back(E(ui::button<Message>(label("Search"))
                          .on_press_maybe(submit())
                          .padding(HEADER_BUTTON_PADDING)
                          .style(button_style)));
  }
  std::optional<Message> clear;
  if (!busy && has_text) clear = search_message({SearchMessage::Clear{}});
  items.push_back(E(ui::button<Message>(label("Clear"))
                        .on_press_maybe(std::move(clear))
                        .padding(HEADER_BUTTON_PADDING)
                        .style(button_style)));
  // The count text fills the rest of the row and is right-aligned.
  items.push_back(E(ui::text<Message>(count_text(state, window.search_text))
                        .width(Length::fill())
                        .align_x(Alignment::End)
                        .color(GREY_0_75)));
  return E(ui::container<Message>(E(ui::Row<Message>(std::move(items))
                                        .width(Length::fill())
                                        .spacing(4)
                                        .align_items(Alignment::Center)))
               .width(Length::fill())
               .padding(8));
}

E footer_button(ToolbarAction action, bool enabled) {
  std::optional<Message> press;
  // A disabled button is one with no press message.
  if (enabled) press = toolbar_message(action);
  return E(ui::button<Message>(label(toolbar_action_label(action)))
               .on_press_maybe(std::move(press))
               .padding(FOOTER_BUTTON_PADDING)
               .style(button_style));
}

E footer(const AppState& state) {
  const AssetManager& manager = *state.asset_manager;
  const bool busy = state.busy();
  std::vector<E> items;
  // Load buttons appear only when the asset manager supports that kind of load.
  if (manager.supports_load_game()) items.push_back(footer_button(ToolbarAction::LoadGame, !busy));
  if (manager.supports_load_files()) items.push_back(footer_button(ToolbarAction::LoadFile, !busy));
  // Exporting the selection needs a selected row; exporting all needs at least one loaded asset.
  items.push_back(footer_button(ToolbarAction::ExportSelected, !state.selection.empty() && !busy));
  items.push_back(footer_button(ToolbarAction::ExportAll, !manager.is_empty() && !busy));
  if (state.exporting) {
    if (state.canceling) {
      // Once a cancel is requested, the button keeps its place but has no press message, so it
      // cannot send a second cancel.
      items.push_back(E(ui::button<Message>(label("Canceling...")).padding(FOOTER_BUTTON_PADDING).style(button_style)));
    } else {
      items.push_back(footer_button(ToolbarAction::Cancel, true));
    }
    // The bar's value is clamped to its 0 to 100 range, so a progress of 130 draws a full bar; the
    // label prints state.progress unchanged.
    const float value = static_cast<float>(std::min<std::uint32_t>(state.progress, 100));
    // The progress block fills the rest of the row and sits at its right end, with the percentage
    // centred over the bar.
    items.push_back(E(ui::container<Message>(
                          E(ui::stack<Message>(
                              E(ui::progress_bar<Message>(0, 100, value)
                                    .length(Length::fixed(200))
                                    .thickness(32)
                                    .style(progress_bar_style)),
                              E(ui::text<Message>(fmt::format("{}%", state.progress))
                                    .width(Length::fill())
                                    .height(Length::fill())
                                    .center()))))
                          .width(Length::fill())
                          .align_x(Alignment::End)
                          .align_y(Alignment::Center)));
  }
  return E(ui::container<Message>(
               E(ui::Row<Message>(std::move(items)).width(Length::fill()).spacing(8).align_items(Alignment::Center)))
               .width(Length::fill())
               .padding(Padding{10, 8, 10, 8}));
}

// Fixed text shown in place of the usual body while About is open.
E about_panel() {
  return E(ui::container<Message>(
               E(ui::column<Message>(
                     E(ui::text<Message>(std::string(ABOUT_THANKS)).size(20).color(GOLD)),
                     E(ui::space<Message>(Length::shrink(), Length::fixed(20))),
                     E(ui::text<Message>(std::string(ABOUT_REPORT)).size(18).color(GREY_0_75)),
                     E(ui::space<Message>(Length::shrink(), Length::fixed(20))),
                     E(ui::text<Message>(std::string(DISCLAIMER_AFFILIATION)).size(14).color(GREY_0_5)),
                     E(ui::text<Message>(std::string(DISCLAIMER_PROPERTY)).size(14).color(GREY_0_5)))
                     .spacing(8)
                     .align_items(Alignment::Center)))
               .width(Length::fill())
               .height(Length::fill())
               .center());
}

E settings_panel(const MainWindow& window, const AppState& state) { return settings_view(window.settings_page, state); }

E preview_panel(const PreviewState& preview, const AppState& state, bool embedded) {
  // `embedded` tells the preview view whether it shares the row with the asset list.
  return asset_preview_view(preview, state.settings.preview_overlay, state.preview_request.raw, embedded);
}

}  // namespace

std::string count_text(const AppState& state, std::string_view search_text) {
  // While loading, the text is only the loading notice, whatever the search.
  if (state.loading) return std::string(LOADING_TEXT);
  const AssetManager& manager = *state.asset_manager;
  // With a query both counts appear, e.g. "Showing 12 assets out of 340 loaded".
  if (!search_text.empty())
    return fmt::format("Showing {} assets out of {} loaded", manager.shown_count(), manager.total_count());
  return fmt::format("{} assets loaded", manager.shown_count());
}

// Used as the text field's input handler, so each edit reaches the search handler as an Input
// message.
Message search_on_input(std::string text) { return search_message({SearchMessage::Input{std::move(text)}}); }

ui::Element<Message> main_window_view(const MainWindow& window, const AppState& state) {
  std::vector<E> parts;
  parts.push_back(header(window, state));
  // About is checked before Settings; the header handlers keep at most one of them open.
  if (window.about_open) {
    parts.push_back(about_panel());
  } else if (window.settings_open) {
    parts.push_back(settings_panel(window, state));
  } else {
    parts.push_back(search_row(window, state));
    parts.push_back(main_content_view(window.component, state));
    parts.push_back(footer(state));
  }
  return E(ui::container<Message>(
               E(ui::Column<Message>(std::move(parts)).width(Length::fill()).height(Length::fill()).spacing(0)))
               .width(Length::fill())
               .height(Length::fill())
               .style(main_background_style));
}

ui::Element<Message> main_content_view(const ComponentState& component, const AppState& state) {
  const bool has_table = component.list.has_value();
  std::vector<E> items;
  if (has_table) items.push_back(asset_list_view(*component.list, state));
  if (component.preview) items.push_back(preview_panel(*component.preview, state, has_table));
  const bool empty = items.empty();
  auto row = ui::Row<Message>(std::move(items)).spacing(4).align_items(Alignment::Start);
  // An empty row keeps its natural size instead of filling the container.
  E content = empty ? E(std::move(row)) : E(std::move(row).width(Length::fill()).height(Length::fill()));
  return E(ui::container<Message>(std::move(content))
               .width(Length::fill())
               .height(Length::fill())
               .padding(has_table ? Padding{0, 8, 0, 8} : Padding::all(8)));
}

}  // namespace vantor::app
