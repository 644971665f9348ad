#pragma once
// The state of the graphical program: its windows and the core application state.
//
// `App` is owned by the toolkit's runtime and touched on the main thread only (updates and
// views). Background jobs never see it: they get a copy of the settings, a handle of the asset
// manager and a clone of the controller, and answer with messages.
//
// `AppState` is the application description that the program's entry fills in (texts, links,
// columns, file filters, default settings, the asset manager) plus the core state: the visible
// row window, the selection, progress, keyboard modifiers, the busy, reload and open-picker flags
// and the bookkeeping of the one preview job. Its member initialisers are the values the entry
// hands over.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vantor/app/asset_manager.h"
#include "vantor/app/controller.h"
#include "vantor/app/settings.h"
#include "vantor/app/settings_page.h"
#include "vantor/ui/event.h"
#include "vantor/ui/geometry.h"
#include "vantor/ui/image.h"
#include "vantor/ui/operation.h"
#include "vantor/ui/text_editor_content.h"
#include "vantor/ui/widget.h"
#include "vantor/ui/window.h"
#include "vantor/viewport/preview_controller.h"

namespace vantor::app {

// The sort state of a column that takes no part in sorting.
inline constexpr std::uint8_t SORT_STATE_NONE = 3;

// From this many listed assets on, typing in the search box waits for the "Search" button.
inline constexpr std::uint64_t LIVE_SEARCH_LIMIT = 500001;

// One column of the asset table.
struct Column {
  std::string name;
  // Colour of this column's cells that bring none of their own.
  std::optional<ui::Color> color;
  float width = 0.0f;
  // 3 (`SORT_STATE_NONE`): not sortable; other values are the asset manager's own marks.
  std::uint8_t sort_state = SORT_STATE_NONE;
};

// One filter of the file dialog, also used to match dropped files.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// The newest preview request while a preview job runs.
struct PreviewRequest {
  std::uint64_t row = 0;  // shown-row index of the newest request
  std::uint64_t id = 0;   // id of the newest request
  // The newest request's raw flag; absent exactly while no preview job runs.
  std::optional<bool> raw;
};

// What a preview panel shows its raw bytes as.
enum class DisplayMode : std::uint8_t { Viewport = 0, Text = 1, Binary = 2 };

// One shown preview (inline in the main window or in the pop-out window).
struct PreviewState {
  // Owns the offscreen renderer, the camera and the last rendered frame.
  viewport::PreviewController controller;
  // Text shown by the Text mode.
  ui::editor::Content content;
  // Name of the raw asset shown by the Text and Binary modes.
  std::string name;
  // Bytes shown by the Binary mode.
  std::optional<std::vector<std::uint8_t>> raw_bytes;
  // The panel's scrollable.
  ui::WidgetId scroll_id;
  bool error = false;        // the last answer failed to load
  bool unsupported = false;  // the asset cannot be previewed
  DisplayMode display_mode = DisplayMode::Viewport;

  // A fresh state over a new controller (and so a new renderer; the GPU device is made on the
  // first one): empty texts, no bytes, a new scroll id, both flags false, Viewport mode.
  // Fails when the renderer cannot be made.
  static viewport::RenderResult<PreviewState> create();
  // The same over a controller the caller made.
  explicit PreviewState(viewport::PreviewController controller);
};

// The table part of a window: present in the main window only.
struct ListState {
  ui::WidgetId header_scroll_id;  // the column-header scrollable (follows the body horizontally)
  ui::WidgetId body_scroll_id;    // the table body scrollable
  // Header width held while a column is resized.
  std::optional<float> header_min_width;
  // The last viewport the table body reported.
  std::optional<ui::ScrollViewport> list_viewport;
  // The body's content is wider than its viewport.
  bool list_overflow_x = false;
  // A column resize drag is in progress.
  bool column_resizing = false;

  // New unique scrollable ids, nothing stored, both flags false.
  static ListState create();
};

// What the main window and the pop-out preview window share, and what the preview component
// update works on: the preview and the asset table.
struct ComponentState {
  // The shown preview; absent while none is shown (always present in the pop-out window).
  std::optional<PreviewState> preview;
  // The asset table; absent in the pop-out window.
  std::optional<ListState> list;
};

struct MainWindow {
  ComponentState component;
  // The header picture from the asset manager, corners rounded.
  std::optional<ui::ImageHandle> header_image;
  bool about_open = false;     // the about panel replaces the table
  bool settings_open = false;  // the settings panel replaces the table
  std::string search_text;
  ui::WidgetId search_input_id;  // focused by Ctrl+F
  SettingsPage settings_page;
  ui::WindowId id;

  // The main window's state at start: no preview, a table with new ids, no header image, both
  // panels closed, an empty search with a new input id, the first settings tab.
  explicit MainWindow(ui::WindowId window);
};

struct PreviewWindow {
  ComponentState component;  // preview present, list absent
  ui::WindowId id;

  // The pop-out window's state over a fresh preview.
  PreviewWindow(ui::WindowId window, PreviewState preview);
};

struct SplashWindow {
  ui::WindowId id;
  bool open = true;  // the splash is still shown; closing it then ends the program
};

struct AppState {
  std::vector<FileFilter> file_filters;
  // Files dropped on the main window, waiting for `Message::LoadDroppedFiles`.
  std::vector<std::filesystem::path> dropped_files;
  std::vector<Column> columns;
  // What a reload loads: the last started file load's paths; empty after a game load; absent
  // after a failed load or once a reload took it.
  std::optional<std::vector<std::filesystem::path>> reload_files;
  Settings settings;
  PreviewRequest preview_request;
  std::string name;         // program name (titles; lower-cased, the settings file stem)
  std::string maker;        // splash
  std::string version;      // titles, splash
  std::string description;  // splash
  std::string copyright;    // splash
  std::string website;      // the splash window's link
  std::string donate_link;  // the header's "Donate" button
  std::shared_ptr<AssetManager> asset_manager;
  // Every job and dialog gets a clone; a placeholder until the stream's controller arrives.
  Controller controller = placeholder_controller();
  std::uint64_t first_row = 0;  // first row of the materialised window
  std::uint64_t end_row = 0;    // its exclusive end; at most VISIBLE_ROWS after first_row
  // Selected shown-row indices, ascending.
  std::set<std::uint64_t> selection;
  std::uint32_t progress = 0;  // percent of the running export
  ui::Modifiers modifiers;     // the main window's last modifier state
  bool loading = false;
  bool exporting = false;
  bool canceling = false;
  bool reload_pending = false;
  // A file or folder picker is open; no second one is opened until its answer arrives.
  bool picker_open = false;

  // Loading or exporting.
  bool busy() const noexcept { return loading || exporting; }
};

struct App {
  MainWindow main_window;
  // Present exactly while the pop-out preview window is open.
  std::optional<PreviewWindow> preview_window;
  SplashWindow splash;
  AppState state;

  // The program's state at start, around the entry's application state, for the main window
  // (opened first, hidden) and the splash window (opened second).
  App(AppState state, ui::WindowId main_window, ui::WindowId splash_window);
};

}  // namespace vantor::app
