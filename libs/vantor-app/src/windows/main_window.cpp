/*
 * Handles every message addressed to the main window and turns it into tasks for the application.
 * main_window_update dispatches on the message variant. Raw window events go through event, which
 * routes key presses to list navigation and character shortcuts, records modifier changes and
 * queues dropped files. Header, search, toolbar and settings messages each have their own handler,
 * which edits MainWindow or AppState and returns follow-up messages. The Ctrl shortcuts read the
 * modifiers that ModifiersChanged stores in AppState, and state.picker_open keeps a second file or
 * folder picker from opening.
 */
#include "vantor/app/windows/main_window.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/app/components/preview.h"
#include "vantor/app/dialogs.h"
#include "vantor/app/icon.h"
#include "vantor/app/save_settings.h"
#include "vantor/app/search.h"
#include "vantor/app/settings_page.h"
#include "vantor/model/file_name_sanitizer.h"
#include "vantor/platform/shell.h"

namespace vantor::app {

namespace {

using Task = ui::Task<Message>;

// Posts a main-window message back into the update loop, so one handler can pass work to another.
Task main_message(MainWindowMessage message) { return Task::done(main_window_message(std::move(message))); }

Task list_task(ListMessage message) { return Task::done(list_message(std::move(message))); }

// The character a character key gives to the shortcuts: the text it types (the layout, Shift and
// AltGr applied), so that "E" or AltGr+E's "€" is not "e"; a press with Ctrl, Alt or the logo key
// types nothing and gives its key's own character, unless Shift is held with it.
std::string_view shortcut_character(const ui::keyboard::KeyPressed& key) {
  // Named keys and keys with no character give the empty view, which the caller's size check
  // rejects.
  if (key.key.named != ui::keyboard::Named::None || key.key.character.empty()) return {};
  // With only Shift or AltGr held, the typed text is used, so Shift+E gives "E" and matches no
  // lowercase shortcut.
  if (!key.text.empty()) return key.text;
  // Ctrl+Shift+C, for example, types no text and returns empty here, so it triggers nothing.
  if (key.modifiers.shift) return {};
  return key.key.character;
}

Task key_pressed(AppState& state, const ui::keyboard::KeyPressed& key) {
  using ui::keyboard::Named;
  // Arrow and page keys move the list selection whatever modifiers are held; every other named key
  // is ignored.
  switch (key.key.named) {
    case Named::ArrowDown: return list_task({ListMessage::NextRow{}});
    case Named::ArrowUp: return list_task({ListMessage::PreviousRow{}});
    case Named::PageDown: return list_task({ListMessage::PageDown{}});
    case Named::PageUp: return list_task({ListMessage::PageUp{}});
    case Named::None: break;
    default: return {};
  }
  // Character keys whose text is one single-byte character.
  const std::string_view character = shortcut_character(key);
  // An empty result and any multi-byte character such as "€" stop here.
  if (character.size() != 1) return {};
  const bool control = state.modifiers.control;
  switch (character[0]) {
    case 'c':
      // Copy needs Ctrl, a non-empty selection and no load in progress; the clipboard gets the
      // selected names, one per line.
      if (!control || state.selection.empty() || state.loading) return {};
      return ui::write_clipboard<Message>(selected_names(state));
    case 'e':
      // E and P do not check Ctrl, so the plain key and Ctrl+E or Ctrl+P act alike.
      if (state.selection.empty()) return {};
      return Task::done(Message{Message::ExportSelected{}});
    case 'f':
      if (!control) return {};
      return main_message({MainWindowMessage::Search{SearchMessage{SearchMessage::Focus{}}}});
    case 'p': return Task::done(Message{Message::TogglePreview{}});
    default: return {};
  }
}

Task file_dropped(AppState& state, std::filesystem::path path) {
  // Files dropped while busy are discarded, not queued.
  if (state.busy()) return {};
  // The first file of a drop asks for the load; it arrives after every file of the drop.
  if (state.dropped_files.empty()) controller_send(state.controller, Message{Message::LoadDroppedFiles{}});
  // Each file of the drop is appended, the first one included, after the load request has been
  // sent.
  state.dropped_files.push_back(std::move(path));
  return {};
}

Task event(MainWindow& window, AppState& state, const ui::Event& e) {
  // Key presses do not update state.modifiers; only ModifiersChanged does, so shortcuts read the
  // modifiers last reported.
  if (const auto* key = ui::keyboard_event<ui::keyboard::KeyPressed>(e)) return key_pressed(state, *key);
  if (const auto* modifiers = ui::keyboard_event<ui::keyboard::ModifiersChanged>(e)) {
    state.modifiers = modifiers->modifiers;
    return {};
  }
  if (ui::window_event<ui::window::Opened>(e)) return Task::done(Message{Message::WindowOpened{window.id}});
  // Closing the main window ends the application.
  if (ui::window_event<ui::window::Closed>(e)) return ui::exit<Message>();
  if (const auto* dropped = ui::window_event<ui::window::FileDropped>(e)) return file_dropped(state, dropped->path);
  return {};
}

void set_header_image(MainWindow& window, const std::optional<ui::ImageHandle>& image) {
  // The old image is cleared first, so any failure below leaves the header with no image rather
  // than a stale one.
  window.header_image.reset();
  if (!image || image->empty()) return;
  // The corners are rounded on a copy of the pixels; the source handle is left unchanged.
  std::vector<std::uint8_t> pixels = image->pixels();
  round_icon_corners(image->width(), image->height(), pixels);
  if (auto rounded = ui::ImageHandle::from_rgba(image->width(), image->height(), std::move(pixels)))
    window.header_image = std::move(*rounded);
}

Task header(MainWindow& window, AppState& state, HeaderMessage message) {
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, HeaderMessage::SetImage>) {
          set_header_image(window, m.image);
        } else if constexpr (std::is_same_v<T, HeaderMessage::OpenDonate>) {
          (void)platform::shell_open_link(state.donate_link);
        } else if constexpr (std::is_same_v<T, HeaderMessage::ToggleAbout>) {
          // The two panels exclude each other: opening About closes Settings, and opening Settings
          // closes About.
          window.about_open = !window.about_open;
          window.settings_open = false;
          // ReloadIfPending follows every About toggle, but after Settings only when it closes, so
          // no reload is requested while the settings page is up.
          return Task::done(Message{Message::ReloadIfPending{}});
        } else {
          static_assert(std::is_same_v<T, HeaderMessage::ToggleSettings>);
          window.about_open = false;
          window.settings_open = !window.settings_open;
          if (!window.settings_open) return Task::done(Message{Message::ReloadIfPending{}});
        }
        return {};
      },
      message.payload);
}

Task search(MainWindow& window, AppState& state, SearchMessage message) {
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, SearchMessage::Input>) {
          window.search_text = std::move(m.text);
          // With many assets, typing only stores the text and the search waits for Submit; a field
          // cleared to empty still searches at once.
          if (!window.search_text.empty() && state.asset_manager->total_count() >= LIVE_SEARCH_LIMIT) return {};
          return submit_search(window.search_text, state);
        } else if constexpr (std::is_same_v<T, SearchMessage::Clear>) {
          return clear_search(window.search_text, state);
        } else if constexpr (std::is_same_v<T, SearchMessage::Submit>) {
          return submit_search(window.search_text, state);
        } else {
          static_assert(std::is_same_v<T, SearchMessage::Focus>);
          // Focus plus select-all lets Ctrl+F replace the current query by typing.
          return Task::batch_of(ui::focus<Message>(window.search_input_id), ui::select_all<Message>(window.search_input_id));
        }
      },
      message.payload);
}

Task toolbar(ToolbarAction action) {
  switch (action) {
    case ToolbarAction::LoadGame: return Task::done(Message{Message::LoadGame{}});
    // Loading files goes through the dialog branch of main_window_update, so its busy and picker
    // guards apply.
    case ToolbarAction::LoadFile: return main_message({MainWindowMessage::LoadFilesDialog{}});
    case ToolbarAction::ExportSelected: return Task::done(Message{Message::ExportSelected{}});
    case ToolbarAction::ExportAll: return Task::done(Message{Message::ExportAll{}});
    case ToolbarAction::Cancel: return Task::done(Message{Message::Cancel{}});
  }
  return {};
}

Task settings(MainWindow& window, AppState& state, SettingsMessage message) {
  std::optional<std::string>& scale_text = window.settings_page.custom_scale_text;
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, SettingsMessage::Save>) {
          return save_settings(scale_text, state, std::move(m.settings));
        } else if constexpr (std::is_same_v<T, SettingsMessage::BrowseExportDirectory>) {
          return main_message({MainWindowMessage::ExportDirectoryDialog{}});
        } else if constexpr (std::is_same_v<T, SettingsMessage::OpenExportDirectory>) {
          open_in_shell(state.settings.output_directory ? std::filesystem::path(*state.settings.output_directory)
                                                        : default_output_directory());
        } else if constexpr (std::is_same_v<T, SettingsMessage::OpenConfigFolder>) {
          open_in_shell(config_dir());
        } else if constexpr (std::is_same_v<T, SettingsMessage::SubmitCustomScale>) {
          // The typed text is taken and cleared in one step, so a second submit without new input
          // does nothing.
          std::optional<std::string> text = std::exchange(scale_text, std::nullopt);
          if (!text) return {};
          Settings changed = settings_clone(state.settings);
          const std::optional<float> scale = parse_custom_scale(*text);
          // A value that fails to parse is still saved, with the scale set to 1.0, and an error
          // dialog is batched alongside the save.
          changed.custom_scale = scale.value_or(1.0f);
          Task saved = save_settings(scale_text, state, std::move(changed));
          if (scale) return saved;
          return Task::batch_of(main_message({MainWindowMessage::MessageDialog{std::string(CUSTOM_SCALE_ERROR)}}),
                                std::move(saved));
        } else if constexpr (std::is_same_v<T, SettingsMessage::CustomScaleInput>) {
          // The clipped input is stored, not the raw text.
          scale_text = clip_custom_scale_input(m.text);
        } else {
          static_assert(std::is_same_v<T, SettingsMessage::SelectTab>);
          window.settings_page.tab = m.tab;
        }
        return {};
      },
      message.payload);
}

}  // namespace

ui::WindowSettings main_window_settings() {
  ui::WindowSettings s;
  // The minimum size equals the starting size, so the window can grow but never shrink below it.
  s.size = MAIN_WINDOW_SIZE;
  s.min_size = MAIN_WINDOW_SIZE;
  s.position.kind = ui::WindowPosition::Kind::Centered;
  // The window starts hidden; SplashFinished switches it to windowed mode once the splash is done.
  s.visible = false;
  s.resizable = true;
  s.decorations = true;
  s.accepts_dropped_files = true;
  s.skip_taskbar = false;
  return s;
}

std::string display_name(const AppState& state) { return model::capitalize_first(state.name); }

std::string selected_names(const AppState& state) {
  std::string names;
  bool first = true;
  for (const std::uint64_t row : state.selection) {
    // Rows are joined by newlines: selected rows whose first cells read "a" and "b" give "a\nb". A
    // row with no cells still adds its separator but adds no text.
    if (!first) names += '\n';
    first = false;
    const std::vector<AssetCell> cells = state.asset_manager->row_cells(row);
    if (!cells.empty()) names += cells.front().text;
  }
  return names;
}

ui::Task<Message> main_window_update(MainWindow& window, AppState& state, MainWindowMessage message) {
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, MainWindowMessage::Component>) {
          return preview_component_update(window.component, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::Event>) {
          return event(window, state, m.event);
        } else if constexpr (std::is_same_v<T, MainWindowMessage::SplashFinished>) {
          // The window mode change and a header message carrying the asset manager's header image
          // are batched together.
          return Task::batch_of(
              ui::window_action::set_mode<Message>(window.id, ui::WindowMode::Windowed),
              main_message({MainWindowMessage::Header{HeaderMessage{HeaderMessage::SetImage{state.asset_manager->header_image()}}}}));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::Header>) {
          return header(window, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::Search>) {
          return search(window, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::Toolbar>) {
          return toolbar(m.action);
        } else if constexpr (std::is_same_v<T, MainWindowMessage::Settings>) {
          return settings(window, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::LoadFilesDialog>) {
          // A picker beside the window (not modal to it) must not get a second one.
          if (state.busy() || state.picker_open) return {};
          // The flag is set before the dialog starts and is not cleared in this file.
          state.picker_open = true;
          return dialog_task(window.id, pick_files_dialog(display_name(state) + " | Select game files to load",
                                                          state.file_filters, state.controller));
        } else if constexpr (std::is_same_v<T, MainWindowMessage::ExportDirectoryDialog>) {
          // Unlike loading files, choosing an export directory is allowed while busy; only an open
          // picker blocks it.
          if (state.picker_open) return {};
          state.picker_open = true;
          return dialog_task(window.id, pick_folder_dialog(display_name(state) + " | Select an export directory",
                                                           settings_clone(state.settings), state.controller));
        } else {
          static_assert(std::is_same_v<T, MainWindowMessage::MessageDialog>);
          return dialog_task(window.id, message_dialog(display_name(state), std::move(m.text)));
        }
      },
      message.payload);
}

}  // namespace vantor::app
