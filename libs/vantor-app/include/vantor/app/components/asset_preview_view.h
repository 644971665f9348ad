#pragma once
// The preview panel: the right-hand panel of the main window and the whole body of the pop-out
// preview window.
//
// From top to bottom: a header strip with "Asset Preview" and the pop-out and close buttons
// (only in the main window), the content of the display mode, a status line (Text and Binary
// only) and the three mode buttons. The Viewport mode layers, over the viewport widget, an
// information box at the top left (what the renderer shows), a spinner while a preview job runs
// and the viewport's key hints at the bottom left (when the overlay setting is on). The Text mode
// is a read-only editor over the text of a raw asset, the Binary mode a hex dump of its bytes;
// both sit in one scrollable that the preview update scrolls back to the top for a new asset.
// "Viewport" is enabled only without raw bytes, "Text" and "Binary" only with them.
//
// A pure function of the preview state: it reads, changes nothing and returns a tree whose user
// actions are messages. The tree keeps references to the state (the controller, the editor's
// text, the raw bytes): the state must outlive the tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/ui/widget.h"

namespace vantor::app {

// One line of the information box: a label and its value.
struct PreviewInfoRow {
  std::string label;
  std::string value;
  friend bool operator==(const PreviewInfoRow&, const PreviewInfoRow&) = default;
};

// One key hint of the viewport: the label and its key.
struct PreviewKeyHint {
  std::string_view label;
  std::string_view key;
};

inline constexpr PreviewKeyHint PREVIEW_KEY_HINTS[] = {
    {"Toggle Bones:", "[B]"}, {"Toggle Wireframe:", "[W]"}, {"Toggle Shaded:", "[M]"},
    {"Toggle Grid:", "[G]"},  {"Reset View:", "[R]"},       {"Cycle Image:", "[N]"},
};

inline constexpr std::string_view PREVIEW_TITLE = "Asset Preview";
inline constexpr std::string_view FAILED_TO_LOAD = "<failed to load>";
inline constexpr std::string_view NOT_SUPPORTED_FOR_PREVIEW = "<not supported for preview>";
inline constexpr std::string_view UNABLE_TO_PREVIEW_IMAGE = "Unable to preview this image";

// The information rows: "Status" alone after a failed or unsupported answer; else by what the
// renderer shows ("Name" "N/A" for nothing; name, size and scale of an image; name, position,
// usage, size and scale of a material's shown image, or its status when it cannot be shown;
// name, mesh, vertex, triangle and bone counts of a model).
std::vector<PreviewInfoRow> preview_info_rows(const PreviewState& state);

// The status line's left text: "Name: " and the raw asset's name.
std::string preview_status_name(const PreviewState& state);
// Its right text: "Lines: {}" in Text mode, "Size: 0x{:02X}" (the byte count) in Binary mode.
std::string preview_status_detail(const PreviewState& state);

// Style callbacks of the panel.
// The header's glyph buttons: no background, grey 0.5 text, white while hovered or pressed.
ui::ButtonStyle preview_header_button_style(const ui::Theme&, ui::ButtonStatus status);
// The boxes of the information rows and the key hints: grey 0.0667 at alpha 0.75, radius 4.
ui::ContainerStyle preview_overlay_style(const ui::Theme&);
// The Text mode's editor: grey 0.1133 background, white text, accent selection.
ui::TextEditorStyle preview_text_editor_style(const ui::Theme&, ui::TextEditorStatus status);
// The Text mode's editor action as a preview message.
Message preview_text_editor_on_action(ui::editor::Action action);

// The panel for `state`; `overlay` shows the key hints, `loading` (present while a preview job
// runs) the spinner; `embedded` (in the main window) adds the header strip.
ui::Element<Message> asset_preview_view(const PreviewState& state, bool overlay, std::optional<bool> loading,
                                        bool embedded);

}  // namespace vantor::app
