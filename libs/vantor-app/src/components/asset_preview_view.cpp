/*
 * Builds the asset preview panel: a header strip with pop-out and close buttons when embedded in
 * the main window, the content for the current display mode, a status line outside viewport mode,
 * and a row of mode tabs. The viewport mode stacks information and key-hint boxes, plus a spinner
 * while loading, over the 3D/image viewport widget. Text mode uses a text editor and binary mode a
 * hex view, both in a vertical scroll area. The tabs are enabled by whether raw bytes are held:
 * viewport only without them, text and binary only with them. Also derives the information rows
 * from the renderer's content and provides the panel's styles.
 */
#include "vantor/app/components/asset_preview_view.h"

#include <fmt/format.h>

#include <numeric>
#include <span>
#include <utility>

#include "vantor/app/theme.h"
#include "vantor/app/widgets/hex_view.h"
#include "vantor/app/widgets/spinner.h"
#include "vantor/app/widgets/viewport_widget.h"
#include "vantor/ui/ui.h"

namespace vantor::app {

namespace {

using E = ui::Element<Message>;
using ui::Alignment;
using ui::Length;
using ui::Padding;

const ui::Font COURIER = ui::Font::with_family("Courier New");
const ui::Font COURIER_BOLD = ui::Font::with_family("Courier New", ui::Weight::Bold);

// Sent as Message::Preview so that the app update routes it to the pop-out or the main window.
Message preview_message(PreviewMessage message) { return Message{Message::Preview{std::move(message)}}; }

// Always addresses the main window's component; the header strip using it is only shown when
// embedded.
Message component_message(ComponentMessage message) {
  return main_window_message({MainWindowMessage::Component{std::move(message)}});
}

std::vector<PreviewInfoRow> image_rows(const std::optional<std::string>& label, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t zoom) {
  // Four rows with the zoom shown as a percentage, for example 150 gives "150%", and "N/A" when
  // there is no label.
  return {{"Name", label.value_or("N/A")},
          {"Width", std::to_string(width)},
          {"Height", std::to_string(height)},
          {"Scale", fmt::format("{}%", zoom)}};
}

// --- the tree ---

E header_button(char32_t glyph, ComponentMessage message) {
  return E(ui::button<Message>(E(ui::text<Message>(glyph_text(glyph))
                                     .font(glyph_font())
                                     .size(12)
                                     .height(Length::fill())
                                     .center()))
               .width(Length::shrink())
               .height(Length::fill())
               .padding(0)
               .style(preview_header_button_style)
               .on_press(component_message(std::move(message))));
}

// The pop-out button sends PopOutPreview and the close button sends TogglePreview.
E header_strip() {
  return E(ui::container<Message>(
               E(ui::row<Message>(ui::text<Message>(std::string(PREVIEW_TITLE))
                                      .width(Length::fill())
                                      .height(Length::fill())
                                      .align_y(Alignment::Center),
                                  header_button(GLYPH_POP_OUT, {ComponentMessage::PopOutPreview{}}),
                                  header_button(GLYPH_CLOSE, {ComponentMessage::TogglePreview{}}))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding({0, 8, 0, 8})
                     .spacing(8)
                     .align_items(Alignment::Center)))
               .width(Length::fill())
               .height(Length::fixed(30))
               .padding(0)
               .style(preview_panel_style));
}

// The box around the information rows or the key hints, in a share of the viewport's height.
E overlay_box(std::vector<E> rows, Alignment vertical) {
  // Each box takes one equal share of the height, so the info box at the top and the hints box at
  // the bottom split the viewport between them.
  return E(ui::container<Message>(
               E(ui::container<Message>(E(ui::Column<Message>(std::move(rows)).spacing(2))).padding(4).style(
                   preview_overlay_style)))
               .width(Length::fill())
               .height(Length::fill_portion(1))
               .padding(4)
               .align_x(Alignment::Start)
               .align_y(vertical));
}

E overlay_text(std::string text, ui::Color color) {
  return E(ui::text<Message>(std::move(text)).font(COURIER_BOLD).size(16).color(color));
}

E info_row(const PreviewInfoRow& row) {
  return E(ui::row<Message>(ui::text<Message>(row.label).font(COURIER_BOLD).size(16).color(ACCENT).width(
                                Length::fixed(75)),
                            overlay_text(":", ACCENT), overlay_text(row.value, WHITE))
               .padding(2)
               .spacing(8));
}

E key_hint(const PreviewKeyHint& hint) {
  return E(ui::row<Message>(overlay_text(std::string(hint.label), ACCENT), overlay_text(std::string(hint.key), WHITE))
               .padding(2)
               .spacing(8));
}

// Layers a column over the viewport widget: the information box, a centered spinner only while
// loading, then the key hints when overlay is on or an empty space otherwise.
E viewport_mode(const PreviewState& state, bool overlay, bool loading) {
  std::vector<E> layers;
  std::vector<E> info;
  for (const auto& row : preview_info_rows(state)) info.push_back(info_row(row));
  layers.push_back(overlay_box(std::move(info), Alignment::Start));
  if (loading)
    layers.push_back(E(ui::container<Message>(
                           E(spinner<Message>().track_color(GREY_0_0667).bar_color(ACCENT).size(48).bar_height(4)))
                           .width(Length::fill())
                           .height(Length::fill())
                           .padding(0)
                           .center()));
  if (overlay) {
    std::vector<E> hints;
    for (const auto& hint : PREVIEW_KEY_HINTS) hints.push_back(key_hint(hint));
    layers.push_back(overlay_box(std::move(hints), Alignment::End));
  } else {
    layers.push_back(E(ui::space<Message>(Length::shrink(), Length::shrink())));
  }
  // Viewport input comes back as preview messages, so it follows the same routing as other preview
  // messages.
  return E(ui::stack<Message>(
      ViewportWidget<Message>(state.controller,
                              [](viewport::ViewportMessage m) {
                                return preview_message({PreviewMessage::Viewport{std::move(m)}});
                              }),
      ui::Column<Message>(std::move(layers)).width(Length::fill()).height(Length::fill()).spacing(0)));
}

E panel_scrollable(E content, const PreviewState& state) {
  // Vertical scrolling only, keyed by the preview's own scroll_id.
  return E(ui::scrollable<Message>(std::move(content))
               .direction(ui::ScrollDirection::vertical_only(ui::Scrollbar{16, 0, 16, 0.0f}))
               .width(Length::fill())
               .height(Length::fill())
               .id(state.scroll_id)
               .style(scrollable_style));
}

E text_mode(const PreviewState& state) {
  return panel_scrollable(E(ui::TextEditor<Message>(state.content)
                                .font(COURIER)
                                .size(14)
                                .width(Length::fill())
                                .height(Length::shrink())
                                .padding(4)
                                .style(preview_text_editor_style)
                                .on_action(preview_text_editor_on_action)),
                          state);
}

E binary_mode(const PreviewState& state) {
  std::span<const std::uint8_t> bytes;
  // With no raw bytes the hex view gets an empty span.
  if (state.raw_bytes) bytes = *state.raw_bytes;
  return panel_scrollable(E(HexView<Message>(bytes)
                                .font(COURIER)
                                .text_size(std::nullopt)
                                .header_background(GREY_0_1133)
                                .hex_color(WHITE)
                                .text_color(WHITE)
                                .offset_color(ACCENT)
                                .header_color(ACCENT)),
                          state);
}

E content_area(const PreviewState& state, bool overlay, bool loading) {
  E content;
  switch (state.display_mode) {
    case DisplayMode::Text: content = text_mode(state); break;
    case DisplayMode::Binary: content = binary_mode(state); break;
    case DisplayMode::Viewport: content = viewport_mode(state, overlay, loading); break;
  }
  return E(ui::container<Message>(std::move(content))
               .width(Length::fill())
               .height(Length::fill())
               .padding(1)
               .center()
               .style(preview_background_style));
}

E status_line(const PreviewState& state) {
  // The name is clipped to the remaining width and the detail never wraps, so the line keeps one
  // row of height.
  E name = E(ui::container<Message>(E(ui::text<Message>(preview_status_name(state))
                                          .color(WHITE)
                                          .wrapping(ui::Wrapping::None)))
                 .width(Length::fill())
                 .height(Length::shrink())
                 .clip());
  E detail = E(ui::text<Message>(preview_status_detail(state)).color(WHITE).wrapping(ui::Wrapping::None));
  return E(ui::container<Message>(
               E(ui::container<Message>(E(ui::row<Message>(std::move(name), std::move(detail))
                                              .width(Length::fill())
                                              .height(Length::shrink())
                                              .spacing(8)))
                     .width(Length::fill())
                     .padding({2, 4, 2, 4})
                     .style(preview_panel_style)))
               .width(Length::fill())
               .height(Length::shrink())
               .padding(0)
               .align_y(Alignment::Center)
               .style(preview_background_style));
}

E mode_button(char32_t glyph, std::string_view label, DisplayMode mode, const PreviewState& state, bool enabled,
              PreviewMessage message) {
  // The tab matching the current mode is drawn as selected; a disabled tab gets no press message.
  const bool selected = state.display_mode == mode;
  std::optional<Message> press;
  if (enabled) press = preview_message(std::move(message));
  return E(ui::button<Message>(E(ui::row<Message>(ui::text<Message>(glyph_text(glyph)).font(glyph_font()).size(16).center(),
                                                  ui::text<Message>(std::string(label)).align_y(Alignment::Center))
                                     .spacing(8)))
               .padding({4, 8, 4, 8})
               .style([selected](const ui::Theme& theme, ui::ButtonStatus status) {
                 return preview_mode_tab_style(theme, status, selected);
               })
               .on_press_maybe(std::move(press)));
}

E mode_buttons(const PreviewState& state) {
  // Whether raw bytes are held decides which tabs can be pressed.
  const bool raw = state.raw_bytes.has_value();
  return E(ui::row<Message>(
               mode_button(GLYPH_VIEWPORT, "Viewport", DisplayMode::Viewport, state, !raw, {PreviewMessage::ShowViewport{}}),
               mode_button(GLYPH_TEXT, "Text", DisplayMode::Text, state, raw, {PreviewMessage::ShowText{}}),
               mode_button(GLYPH_BINARY, "Binary", DisplayMode::Binary, state, raw, {PreviewMessage::ShowBinary{}}))
               .width(Length::fill())
               .height(Length::shrink())
               .spacing(4));
}

}  // namespace

std::vector<PreviewInfoRow> preview_info_rows(const PreviewState& state) {
  // An error wins over unsupported, which wins over showing the renderer's content.
  if (state.error) return {{"Status", std::string(FAILED_TO_LOAD)}};
  if (state.unsupported) return {{"Status", std::string(NOT_SUPPORTED_FOR_PREVIEW)}};
  const viewport::ViewportRenderer& renderer = state.controller.renderer();
  const std::optional<std::string>& label = renderer.label();
  const std::uint32_t zoom = renderer.image_zoom();
  return std::visit(
      [&](const auto& content) -> std::vector<PreviewInfoRow> {
        using C = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<C, viewport::NoContent>) {
          return {{"Name", "N/A"}};
        } else if constexpr (std::is_same_v<C, viewport::ImageContent>) {
          const std::uint32_t width = content.image ? content.image->width() : 0;
          const std::uint32_t height = content.image ? content.image->height() : 0;
          return image_rows(label, width, height, zoom);
        } else if constexpr (std::is_same_v<C, viewport::ImagesContent>) {
          // Example: 3 entries with current 1 give "2 of 3"; no entries give "0 of 0", Usage
          // Unknown and zero sizes.
          const std::uint64_t n = content.entries.size();
          const std::uint64_t i = content.current;
          std::vector<PreviewInfoRow> rows{{"Name", label.value_or("N/A")},
                                           {"Image", n == 0 ? "0 of 0" : fmt::format("{} of {}", i + 1, n)}};
          const viewport::RenderImageEntry* shown = i < n ? &content.entries[i] : nullptr;
          // A current image that is not previewable ends the list with a Status row instead of
          // usage and size.
          if (n > 0 && !(shown && shown->previewable())) {
            rows.push_back({"Status", std::string(UNABLE_TO_PREVIEW_IMAGE)});
            return rows;
          }
          rows.push_back({"Usage", std::string(model::texture_usage_name(shown ? shown->usage : model::TextureUsage::Unknown))});
          auto size = image_rows(label, shown ? shown->width() : 0, shown ? shown->height() : 0, zoom);
          // Skips image_rows' first entry, the Name row, as Name is already the first row here.
          rows.insert(rows.end(), size.begin() + 1, size.end());
          return rows;
        } else {
          // Vertex and face counts are summed across all meshes; Bones is 0 without a skeleton.
          std::uint64_t verts = 0, tris = 0;
          for (const auto& mesh : content.meshes) {
            verts += mesh.vertex_count();
            tris += mesh.face_count();
          }
          return {{"Name", label.value_or("N/A")},
                  {"Meshes", std::to_string(content.meshes.size())},
                  {"Verts", std::to_string(verts)},
                  {"Tris", std::to_string(tris)},
                  {"Bones", std::to_string(content.skeleton ? content.skeleton->bone_count() : 0)}};
        }
      },
      renderer.content());
}

std::string preview_status_name(const PreviewState& state) { return "Name: " + state.name; }

std::string preview_status_detail(const PreviewState& state) {
  // Text mode counts lines; the other modes give the byte count in hex, at least two digits: 10
  // bytes is "Size: 0x0A", 300 is "Size: 0x12C".
  if (state.display_mode == DisplayMode::Text) return fmt::format("Lines: {}", state.content.line_count());
  return fmt::format("Size: 0x{:02X}", state.raw_bytes ? state.raw_bytes->size() : 0);
}

ui::ButtonStyle preview_header_button_style(const ui::Theme&, ui::ButtonStatus status) {
  ui::ButtonStyle s;
  // Hovered or pressed buttons turn white, others stay grey.
  s.text_color = status == ui::ButtonStatus::Hovered || status == ui::ButtonStatus::Pressed ? WHITE : GREY_0_5;
  s.snap = true;
  return s;
}

ui::ContainerStyle preview_overlay_style(const ui::Theme&) {
  ui::ContainerStyle s;
  // A 75% opaque dark box with rounded corners keeps overlay text readable over the viewport.
  s.background = GREY_0_0667.with_alpha(0.75f);
  s.border = {ui::Color::transparent(), 0, ui::Radius::all(4)};
  s.snap = true;
  return s;
}

ui::TextEditorStyle preview_text_editor_style(const ui::Theme&, ui::TextEditorStatus) {
  ui::TextEditorStyle s;
  s.background = GREY_0_1133;
  s.border = {ui::Color::transparent(), 0, ui::Radius::all(0)};
  s.placeholder = WHITE;
  s.value = WHITE;
  s.selection = ACCENT;
  return s;
}

Message preview_text_editor_on_action(ui::editor::Action action) {
  return preview_message({PreviewMessage::TextEditorAction{std::move(action)}});
}

ui::Element<Message> asset_preview_view(const PreviewState& state, bool overlay, std::optional<bool> loading,
                                        bool embedded) {
  std::vector<E> parts;
  if (embedded) parts.push_back(header_strip());
  // The spinner shows whenever loading holds a value, whatever that value is.
  parts.push_back(content_area(state, overlay, loading.has_value()));
  // The status line is left out in viewport mode, where the overlay shows the details.
  if (state.display_mode != DisplayMode::Viewport) parts.push_back(status_line(state));
  parts.push_back(mode_buttons(state));
  return E(ui::container<Message>(
               E(ui::Column<Message>(std::move(parts)).width(Length::fill()).height(Length::fill()).spacing(0)))
               .width(Length::fill())
               .height(Length::fill())
               .padding(0));
}

}  // namespace vantor::app
