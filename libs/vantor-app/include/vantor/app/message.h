#pragma once
// The application's one message type and the nested vocabularies of its windows.
//
// Views and widgets produce a `Message` for every user action, background jobs and native dialogs
// send one through the controller, the event subscription turns window and keyboard events into
// one, and the update dispatcher consumes them on the main thread. Messages are plain values that
// own their payloads; they move between threads and can be copied (widgets keep a message and
// hand out a copy each time they fire).
//
// Copies follow the payloads: copying `ControllerReady` adds a sender to the controller channel;
// a preview answer is never duplicated, so a copied `PreviewResult` or `PreviewMessage::Loaded`
// carries `AssetPreview::NotSupported` (with the same request id). Widgets never hold preview
// answers, so such copies do not occur in normal operation.
//
// Each variant is a small struct; a message is `Message{Message::Progress{50, false}}`, and the
// dispatcher visits `payload`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/app/asset_preview.h"
#include "vantor/app/controller.h"
#include "vantor/app/settings.h"
#include "vantor/app/settings_page.h"
#include "vantor/app/sort_request.h"
#include "vantor/ui/event.h"
#include "vantor/ui/image.h"
#include "vantor/ui/operation.h"
#include "vantor/ui/text_editor_content.h"
#include "vantor/ui/window.h"
#include "vantor/viewport/preview_controller.h"

namespace vantor::app {

// Messages of the splash window.
struct SplashMessage {
  // A toolkit event of the splash window (from `Message::Event`).
  struct Event {
    ui::Event event;
  };
  // The logo animation has ended.
  struct Finished {};
  // The link button.
  struct OpenWebsite {};
  std::variant<Event, Finished, OpenWebsite> payload;
};

// The header above the asset table.
struct HeaderMessage {
  // The asset manager's header picture (RGBA), if it has one.
  struct SetImage {
    std::optional<ui::ImageHandle> image;
  };
  struct OpenDonate {};
  struct ToggleAbout {};
  struct ToggleSettings {};
  std::variant<SetImage, OpenDonate, ToggleAbout, ToggleSettings> payload;
};

// The search box and its buttons.
struct SearchMessage {
  struct Input {
    std::string text;
  };
  struct Clear {};
  struct Submit {};
  struct Focus {};
  std::variant<Input, Clear, Submit, Focus> payload;
};

// The toolbar's commands (the numbers are part of the interface).
enum class ToolbarAction : std::uint8_t { LoadGame = 0, LoadFile = 1, ExportSelected = 2, ExportAll = 3, Cancel = 4 };

// The label of a toolbar button ("Load Game", "Load File", "Export Selected", "Export All", "Cancel").
std::string_view toolbar_action_label(ToolbarAction action) noexcept;

// The settings panel.
struct SettingsMessage {
  // Stores a complete new settings record (controls never change the settings in place).
  struct Save {
    Settings settings;
  };
  struct BrowseExportDirectory {};
  struct OpenExportDirectory {};
  struct OpenConfigFolder {};
  struct SubmitCustomScale {};
  struct CustomScaleInput {
    std::string text;
  };
  struct SelectTab {
    SettingsTab tab = SettingsTab::General;
  };
  std::variant<Save, BrowseExportDirectory, OpenExportDirectory, OpenConfigFolder, SubmitCustomScale,
               CustomScaleInput, SelectTab>
      payload;
};

// The asset table.
struct ListMessage {
  // The table body scrolled; its viewport (offsets, bounds, content bounds).
  struct Scrolled {
    ui::ScrollViewport viewport;
  };
  // A press on a row button (ignored).
  struct RowPressed {};
  // Back to the first row (after a search or clearing it).
  struct ResetScroll {};
  struct RowClicked {
    std::uint64_t row = 0;
  };
  struct RowDoubleClicked {
    std::uint64_t row = 0;
  };
  struct ColumnResize {
    std::uint64_t column = 0;
    float dx = 0.0f;
  };
  struct ColumnResizeStart {
    std::uint64_t column = 0;
  };
  struct ColumnResizeEnd {
    std::uint64_t column = 0;
  };
  struct ColumnClicked {
    std::uint64_t column = 0;
  };
  struct PreviousRow {};
  struct NextRow {};
  struct PageUp {};
  struct PageDown {};
  std::variant<Scrolled, RowPressed, ResetScroll, RowClicked, RowDoubleClicked, ColumnResize, ColumnResizeStart,
               ColumnResizeEnd, ColumnClicked, PreviousRow, NextRow, PageUp, PageDown>
      payload;
};

// The preview panel.
struct PreviewMessage {
  struct ShowViewport {};
  // Input of the viewport widget for the preview controller.
  struct Viewport {
    viewport::ViewportMessage message;
  };
  struct ShowText {};
  // An action of the Text mode's editor (the update drops edit actions: the text is read-only).
  struct TextEditorAction {
    ui::editor::Action action;
  };
  struct ShowBinary {};
  // The newest preview answer. A copy carries NotSupported: answers are never duplicated.
  struct Loaded {
    AssetPreview preview;

    Loaded() = default;
    explicit Loaded(AssetPreview p) : preview(std::move(p)) {}
    Loaded(const Loaded&) : preview(AssetPreview::NotSupported{}) {}
    Loaded& operator=(const Loaded&) {
      preview = AssetPreview::NotSupported{};
      return *this;
    }
    Loaded(Loaded&&) = default;
    Loaded& operator=(Loaded&&) = default;
  };
  struct PreviewSelected {};
  struct SettingsChanged {};
  std::variant<ShowViewport, Viewport, ShowText, TextEditorAction, ShowBinary, Loaded, PreviewSelected, SettingsChanged>
      payload;
};

// What the main window and the pop-out preview window share: the preview and the asset table.
struct ComponentMessage {
  struct Preview {
    PreviewMessage message;
  };
  struct TogglePreview {};
  struct ShowPreview {};
  struct PopOutPreview {};
  struct List {
    ListMessage message;
  };
  std::variant<Preview, TogglePreview, ShowPreview, PopOutPreview, List> payload;
};

// The main window.
struct MainWindowMessage {
  struct Component {
    ComponentMessage message;
  };
  // A toolkit event of the main window (from `Message::Event`).
  struct Event {
    ui::Event event;
  };
  struct SplashFinished {};
  struct Header {
    HeaderMessage message;
  };
  struct Search {
    SearchMessage message;
  };
  struct Toolbar {
    ToolbarAction action = ToolbarAction::LoadGame;
  };
  struct Settings {
    SettingsMessage message;
  };
  struct LoadFilesDialog {};
  struct ExportDirectoryDialog {};
  // Shows a message box with this text.
  struct MessageDialog {
    std::string text;
  };
  std::variant<Component, Event, SplashFinished, Header, Search, Toolbar, Settings, LoadFilesDialog,
               ExportDirectoryDialog, MessageDialog>
      payload;
};

// The pop-out preview window.
struct PreviewWindowMessage {
  struct Event {
    ui::Event event;
  };
  struct Component {
    ComponentMessage message;
  };
  std::variant<Event, Component> payload;
};

struct Message {
  struct Noop {};
  // A window or keyboard event that no widget captured, with its window.
  struct Event {
    ui::Event event;
    ui::WindowId window;
  };
  struct WindowOpened {
    ui::WindowId window;
  };
  // The first message of the controller stream: the real controller.
  struct ControllerReady {
    Controller controller;
  };
  struct Splash {
    SplashMessage message;
  };
  struct MainWindow {
    MainWindowMessage message;
  };
  // For the preview of the pop-out window when it exists, else of the main window.
  struct Preview {
    PreviewMessage message;
  };
  struct PreviewWindow {
    PreviewWindowMessage message;
  };
  // A load ended: its error text, and the files of a file load (absent for a game load).
  struct LoadFinished {
    std::optional<std::string> error;
    std::optional<std::vector<std::filesystem::path>> files;
  };
  // Export progress in percent; `finished` with the last one.
  struct Progress {
    std::uint32_t percent = 0;
    bool finished = false;
  };
  // A preview answer with the id of its request. A copy carries NotSupported with the same id.
  struct PreviewResult {
    AssetPreview preview;
    std::uint64_t request_id = 0;

    PreviewResult() = default;
    PreviewResult(AssetPreview p, std::uint64_t id) : preview(std::move(p)), request_id(id) {}
    PreviewResult(const PreviewResult& o) : preview(AssetPreview::NotSupported{}), request_id(o.request_id) {}
    PreviewResult& operator=(const PreviewResult& o) {
      preview = AssetPreview::NotSupported{};
      request_id = o.request_id;
      return *this;
    }
    PreviewResult(PreviewResult&&) = default;
    PreviewResult& operator=(PreviewResult&&) = default;
  };
  struct OpenPreviewWindow {};
  struct PreviewWindowClosed {};
  struct TogglePreview {};
  struct PreviewSelected {};
  struct PreviewAsset {
    std::uint64_t row = 0;
    bool raw = false;
  };
  struct ExportAsset {
    std::uint64_t row = 0;
  };
  struct ExportSelected {};
  struct ExportAll {};
  struct Cancel {};
  struct ExportDirectorySelected {
    std::filesystem::path path;
  };
  struct CopyCell {
    std::uint64_t row = 0;
    std::uint64_t column = 0;
  };
  struct FilesSelected {
    std::vector<std::filesystem::path> paths;
  };
  struct LoadDroppedFiles {};
  struct LoadLastFiles {};
  struct LoadGame {};
  struct SortColumns {
    SortRequest request;
  };
  struct ReloadIfPending {};
  // A picker closed without a choice: cancelled, or it could not be shown.
  struct PickerCancelled {};

  using Payload =
      std::variant<Noop, Event, WindowOpened, ControllerReady, Splash, MainWindow, Preview, PreviewWindow,
                   LoadFinished, Progress, PreviewResult, OpenPreviewWindow, PreviewWindowClosed, TogglePreview,
                   PreviewSelected, PreviewAsset, ExportAsset, ExportSelected, ExportAll, Cancel,
                   ExportDirectorySelected, CopyCell, FilesSelected, LoadDroppedFiles, LoadLastFiles, LoadGame,
                   SortColumns, ReloadIfPending, PickerCancelled>;
  Payload payload;
};

static_assert(std::variant_size_v<Message::Payload> == 29);

// `Message::MainWindow` carrying `message`.
Message main_window_message(MainWindowMessage message);
// A list message for the main window's asset table (`MainWindow(Component(List(message)))`).
Message list_message(ListMessage message);

}  // namespace vantor::app
