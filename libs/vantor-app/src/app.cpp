/*
 * Handles every app message by its type and updates the shared AppState held in App. Window events
 * are routed by window id to the main, splash or pop-out preview window. Results from background
 * jobs (load finished, progress, preview result) clear the busy flags, may start a pending reload,
 * and chain follow-up tasks such as search, sort and settings saves. Load, export and preview
 * requests go to the job starters, mostly behind a busy check. Also gives each window its title
 * and theme, and picks which dropped file to load by the order of the file filters.
 */
#include "vantor/app/app.h"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vantor/app/asset_manager_task.h"
#include "vantor/app/components/preview.h"
#include "vantor/app/icon.h"
#include "vantor/app/save_settings.h"
#include "vantor/app/theme.h"
#include "vantor/app/windows/main_window.h"
#include "vantor/app/windows/preview_window.h"
#include "vantor/app/windows/splash_window.h"
#include "vantor/core/unicode.h"

namespace vantor::app {

namespace {

using Task = ui::Task<Message>;

// Wraps a main-window message in a task that delivers it right away as an app message, so helpers
// can chain main-window work without calling main_window_update themselves.
Task main_message(MainWindowMessage message) { return Task::done(main_window_message(std::move(message))); }

// Settings are never written here: a changed copy goes to the main window's settings handler as a
// Save message.
Task settings_save_message(Settings settings) {
  return main_message({MainWindowMessage::Settings{SettingsMessage{SettingsMessage::Save{std::move(settings)}}}});
}

// A preview message for the pop-out window's preview while it is open, else the main window's.
Task route_preview(App& app, PreviewMessage message) {
  // The pop-out window takes precedence, so while app.preview_window holds a window the main
  // window's embedded preview never sees preview messages.
  ComponentMessage component{ComponentMessage::Preview{std::move(message)}};
  if (app.preview_window)
    return preview_window_update(*app.preview_window, app.state,
                                 PreviewWindowMessage{PreviewWindowMessage::Component{std::move(component)}});
  return main_window_update(app.main_window, app.state, MainWindowMessage{MainWindowMessage::Component{std::move(component)}});
}

// Starts the reload of the last loaded files (or of the game) and forgets them.
void start_reload(AppState& state) {
  // The pending flag is cleared even when nothing is remembered, so one reload request starts at
  // most one reload.
  state.reload_pending = false;
  // reload_files is nullopt when there is nothing to reload, an empty vector when the game was
  // loaded last (start_load_game emplaces it), and the file list otherwise; the started load
  // records its own list again.
  std::optional<std::vector<std::filesystem::path>> files = std::exchange(state.reload_files, std::nullopt);
  if (!files) return;
  if (files->empty())
    start_load_game(state);
  else
    start_load_files(state, std::move(*files));
}

// Resets the visible row window to the top, with end_row capped at VISIBLE_ROWS: 3 shown rows give
// rows 0 to 3, a list longer than VISIBLE_ROWS gives 0 to VISIBLE_ROWS.
Task load_finished(App& app, Message::LoadFinished& m) {
  AppState& state = app.state;
  state.loading = false;
  state.progress = 0;
  state.first_row = 0;
  state.end_row = std::min(state.asset_manager->shown_count(), VISIBLE_ROWS);
  // The header image is refreshed on both the error path and the success path.
  Task set_image = main_message({MainWindowMessage::Header{HeaderMessage{HeaderMessage::SetImage{state.asset_manager->header_image()}}}});
  // A failed load forgets the reload list, so a later reload does not repeat it, and only the
  // dialog and header image are sent.
  if (m.error) {
    state.reload_files.reset();
    return Task::batch_of(main_message({MainWindowMessage::MessageDialog{std::move(*m.error)}}), std::move(set_image));
  }
  // A reload requested while loading starts now, unless an export is running or the settings are
  // open; in those cases it stays pending.
  if (state.reload_pending && !state.exporting && !app.main_window.settings_open) start_reload(state);
  Task save;
  // Only file loads send their paths (start_load_game sends nullopt), so a game load leaves the
  // saved last files as they are.
  if (m.files) {
    Settings changed = settings_clone(state.settings);
    set_last_files(changed, std::span<const std::filesystem::path>(*m.files));
    save = settings_save_message(std::move(changed));
  }
  // After a successful load the search is submitted again, the header image refreshed, the columns
  // re-sorted with the after-load request, and settings saved; save stays an empty task when no
  // files came back.
  return Task::batch_of(main_message({MainWindowMessage::Search{SearchMessage{SearchMessage::Submit{}}}}),
                        std::move(set_image), Task::done(Message{Message::SortColumns{SortRequest::after_load()}}),
                        std::move(save));
}

// request.raw doubles as the "a preview job is running" flag: start_preview sets it when it spawns
// a job, and only this function resets it.
Task preview_result(App& app, Message::PreviewResult& m) {
  AppState& state = app.state;
  PreviewRequest& request = state.preview_request;
  if (!request.raw) return {};  // no preview job runs
  // A matching id means no newer request came, so the running flag is cleared and the preview goes
  // to whichever view route_preview picks.
  if (m.request_id == request.id) {
    request.raw.reset();
    return route_preview(app, PreviewMessage{PreviewMessage::Loaded{std::move(m.preview)}});
  }
  // A newer request came while the job ran: drop this answer and load the newest one.
  if (state.asset_manager->is_empty())
    request.raw.reset();
  else
    spawn_preview_job(state);
  // Example: a job with id 0 runs and two more clicks bump the id to 2; the answer for id 0 is
  // dropped and one job for id 2 is spawned, so the request with id 1 never runs.
  return {};
}

// Three cases: the pop-out is already open, so the job just starts; settings prefer the pop-out,
// so it is opened and the job starts; otherwise the job starts and the main window is told to show
// its embedded preview.
Task preview_asset(App& app, std::uint64_t row, bool raw) {
  if (app.preview_window) {
    start_preview(app.state, row, raw);
    return {};
  }
  if (app.state.settings.preview_window) {
    Task open = open_preview_window_only(app);
    start_preview(app.state, row, raw);
    return open;
  }
  start_preview(app.state, row, raw);
  return main_message({MainWindowMessage::Component{ComponentMessage{ComponentMessage::ShowPreview{}}}});
}

// Nothing is copied while loading or when the column is past the row's cells, for example column 5
// of a row with 3 cells.
Task copy_cell(const AppState& state, std::uint64_t row, std::uint64_t column) {
  if (state.loading) return {};
  std::vector<AssetCell> cells = state.asset_manager->row_cells(row);
  if (column >= cells.size()) return {};
  return ui::write_clipboard<Message>(std::move(cells[column].text));
}

// Every path is checked before any load starts; the first missing one stops the whole load,
// removes last_files from the saved settings and shows a dialog.
Task load_last_files(AppState& state) {
  if (!state.settings.last_files) return {};
  std::vector<std::filesystem::path> paths;
  for (const std::string& text : *state.settings.last_files) {
    std::filesystem::path path(text);
    // A file whose metadata cannot be read counts as missing.
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // An error, not_found and none all count as missing.
    if (ec || status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::none) {
      Settings changed = settings_clone(state.settings);
      changed.last_files.reset();
      return Task::batch_of(settings_save_message(std::move(changed)),
                            main_message({MainWindowMessage::MessageDialog{std::string(LAST_FILE_MISSING)}}));
    }
    paths.push_back(std::move(path));
  }
  start_load_files(state, std::move(paths));
  return {};
}

// Skipped while busy. A column whose state is SORT_STATE_NONE is passed to the manager as 0, and
// results are written back only to columns that are not NONE and whose index is in range, so NONE
// columns stay NONE.
void sort_columns(AppState& state, SortRequest request) {
  if (state.busy()) return;
  std::vector<ColumnSortState> states;
  states.reserve(state.columns.size());
  for (std::uint64_t i = 0; i < state.columns.size(); ++i) {
    const std::uint8_t s = state.columns[i].sort_state;
    states.push_back({i, s == SORT_STATE_NONE ? std::uint8_t{0} : s});
  }
  for (const ColumnSortState& s : state.asset_manager->sort_columns(request, std::move(states))) {
    if (s.column < state.columns.size() && state.columns[s.column].sort_state != SORT_STATE_NONE)
      state.columns[s.column].sort_state = s.state;
  }
}

// Lists the indices 0 to shown_count minus 1, for example {0, 1, 2} for 3 shown rows, and is empty
// when nothing is shown.
std::vector<std::uint64_t> every_shown_row(const AppState& state) {
  const std::uint64_t count = state.asset_manager->shown_count();
  std::vector<std::uint64_t> rows(count);
  for (std::uint64_t i = 0; i < count; ++i) rows[i] = i;
  return rows;
}

}  // namespace

// Takes the text after the last dot of the file name: "a.tar.gz" gives "gz", while ".hidden" (dot
// at 0), "noext", "." and ".." give nullopt.
std::optional<std::string> dropped_file_extension(const std::filesystem::path& file) {
  const std::string name = file.filename().native();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return utf8_lossy(std::string_view(name).substr(dot + 1));
}

// Filter order beats file order: the first filter with any matching file picks the earliest such
// file, so with filters [pak] then [zip] and files [x.zip, y.pak] the result is y.pak. Matching is
// an exact string comparison.
std::optional<std::filesystem::path> dropped_file_to_load(std::span<const std::filesystem::path> files,
                                                          std::span<const FileFilter> filters) {
  std::vector<std::optional<std::string>> extensions;
  extensions.reserve(files.size());
  for (const auto& file : files) extensions.push_back(dropped_file_extension(file));
  for (const FileFilter& filter : filters) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!extensions[i]) continue;
      if (std::find(filter.extensions.begin(), filter.extensions.end(), *extensions[i]) != filter.extensions.end())
        return files[i];
    }
  }
  return std::nullopt;
}

std::string title(const App& app, ui::WindowId id) {
  // The main and splash windows share the name-and-version title; an unknown id gets an empty
  // title.
  if (id == app.main_window.id || id == app.splash.id) return display_name(app.state) + " v" + app.state.version;
  if (app.preview_window && id == app.preview_window->id) return display_name(app.state) + " | Asset Preview";
  return {};
}

// Every window gets the same theme.
const ui::Theme& theme(const App&, ui::WindowId) { return VANTOR_THEME; }

ui::Task<Message> update(App& app, Message message) {
  AppState& state = app.state;
  return std::visit(
      [&](auto& m) -> Task {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Message::Noop>) {
          return {};
        } else if constexpr (std::is_same_v<T, Message::Event>) {
          // Events are routed by window id; an event for a window that is no longer tracked, such
          // as a closed pop-out, is dropped.
          if (m.window == app.main_window.id)
            return main_window_update(app.main_window, state, MainWindowMessage{MainWindowMessage::Event{std::move(m.event)}});
          if (m.window == app.splash.id)
            return splash_window_update(app.splash, state, SplashMessage{SplashMessage::Event{std::move(m.event)}});
          if (app.preview_window && m.window == app.preview_window->id)
            return preview_window_update(*app.preview_window, state,
                                         PreviewWindowMessage{PreviewWindowMessage::Event{std::move(m.event)}});
          return {};
        } else if constexpr (std::is_same_v<T, Message::WindowOpened>) {
          // Every newly opened window gets the window icon set through its native handle.
          return ui::window_action::run_with_handle<Message>(m.window, set_window_icon);
        } else if constexpr (std::is_same_v<T, Message::ControllerReady>) {
          // Job starters capture state.controller by value when they spawn, so a job spawned
          // earlier keeps the controller it was given.
          state.controller = std::move(m.controller);
          return {};
        } else if constexpr (std::is_same_v<T, Message::Splash>) {
          return splash_window_update(app.splash, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, Message::MainWindow>) {
          return main_window_update(app.main_window, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, Message::Preview>) {
          return route_preview(app, std::move(m.message));
        } else if constexpr (std::is_same_v<T, Message::PreviewWindow>) {
          // Messages for a pop-out that is already closed are dropped.
          if (!app.preview_window) return {};
          return preview_window_update(*app.preview_window, state, std::move(m.message));
        } else if constexpr (std::is_same_v<T, Message::LoadFinished>) {
          return load_finished(app, m);
        } else if constexpr (std::is_same_v<T, Message::Progress>) {
          if (!m.finished) {
            // The percent is clamped, so 130 is stored as 100.
            state.progress = std::min<std::uint32_t>(m.percent, 100);
            return {};
          }
          // A finished report ends loading, exporting and canceling together; a pending reload
          // then starts unless the settings are open.
          state.loading = false;
          state.exporting = false;
          state.canceling = false;
          state.progress = 0;
          if (state.reload_pending && !app.main_window.settings_open) start_reload(state);
          return {};
        } else if constexpr (std::is_same_v<T, Message::PreviewResult>) {
          return preview_result(app, m);
        } else if constexpr (std::is_same_v<T, Message::OpenPreviewWindow>) {
          return open_preview_window(app);
        } else if constexpr (std::is_same_v<T, Message::PreviewWindowClosed>) {
          // With no pop-out, route_preview sends later preview messages to the main window again.
          app.preview_window.reset();
          return {};
        } else if constexpr (std::is_same_v<T, Message::TogglePreview>) {
          // Toggling is ignored while the pop-out is open.
          if (app.preview_window) return {};
          if (!state.settings.preview_window)
            return main_message({MainWindowMessage::Component{ComponentMessage{ComponentMessage::TogglePreview{}}}});
          return open_preview_window(app);
        } else if constexpr (std::is_same_v<T, Message::PreviewSelected>) {
          // Previews the selection's first element; holding alt asks for the raw preview.
          if (!state.selection.empty()) start_preview(state, *state.selection.begin(), state.modifiers.alt);
          return {};
        } else if constexpr (std::is_same_v<T, Message::PreviewAsset>) {
          return preview_asset(app, m.row, m.raw);
        } else if constexpr (std::is_same_v<T, Message::ExportAsset>) {
          // start_export does not check busy itself, so these guards are the only ones keeping two
          // exports apart.
          if (!state.busy()) start_export(state, {m.row});
          return {};
        } else if constexpr (std::is_same_v<T, Message::ExportSelected>) {
          if (!state.busy()) start_export(state, std::vector<std::uint64_t>(state.selection.begin(), state.selection.end()));
          return {};
        } else if constexpr (std::is_same_v<T, Message::ExportAll>) {
          if (!state.busy()) start_export(state, every_shown_row(state));
          return {};
        } else if constexpr (std::is_same_v<T, Message::Cancel>) {
          // The manager is told to cancel once; further Cancel messages are ignored until a
          // finished Progress or a new export clears canceling.
          if (!state.canceling) {
            state.canceling = true;
            state.asset_manager->cancel_export();
          }
          return {};
        } else if constexpr (std::is_same_v<T, Message::ExportDirectorySelected>) {
          state.picker_open = false;
          Settings changed = settings_clone(state.settings);
          // The chosen directory is stored as lossy UTF-8 in a settings copy that is then saved.
          changed.output_directory = utf8_lossy(m.path.native());
          return settings_save_message(std::move(changed));
        } else if constexpr (std::is_same_v<T, Message::CopyCell>) {
          return copy_cell(state, m.row, m.column);
        } else if constexpr (std::is_same_v<T, Message::FilesSelected>) {
          state.picker_open = false;
          start_load_files(state, std::move(m.paths));
          return {};
        } else if constexpr (std::is_same_v<T, Message::LoadDroppedFiles>) {
          // The dropped list is emptied whether or not a file matches, and at most one file is
          // loaded.
          std::vector<std::filesystem::path> files = std::exchange(state.dropped_files, {});
          if (auto file = dropped_file_to_load(files, state.file_filters)) start_load_files(state, {std::move(*file)});
          return {};
        } else if constexpr (std::is_same_v<T, Message::LoadLastFiles>) {
          return load_last_files(state);
        } else if constexpr (std::is_same_v<T, Message::LoadGame>) {
          start_load_game(state);
          return {};
        } else if constexpr (std::is_same_v<T, Message::SortColumns>) {
          sort_columns(state, m.request);
          return {};
        } else if constexpr (std::is_same_v<T, Message::ReloadIfPending>) {
          // A deferred reload starts only when nothing is busy and the settings are closed.
          if (state.reload_pending && !state.busy() && !app.main_window.settings_open) start_reload(state);
          return {};
        } else {
          // Only PickerCancelled may reach this branch; any other message alternative without its
          // own branch stops the build here.
          static_assert(std::is_same_v<T, Message::PickerCancelled>);
          state.picker_open = false;
          return {};
        }
      },
      message.payload);
}

}  // namespace vantor::app
