/*
 * Starts background jobs on the thread pool. Each job captures a settings clone, the shared asset
 * manager and the controller by value, so it never touches AppState after spawning. State flags
 * are set in the UI thread before the spawn, and results come back as messages through the
 * controller. Preview requests are coalesced so that at most one preview job runs at a time.
 */
#include "vantor/app/asset_manager_task.h"

#include <memory>
#include <optional>
#include <utility>

#include "vantor/app/app_state.h"
#include "vantor/app/message.h"
#include "vantor/threads/thread_pool.h"

namespace vantor::app {

namespace {

void spawn_preview(const AppState& state, std::uint64_t row, bool raw, std::uint64_t id) {
  threads::spawn([settings = settings_clone(state.settings), manager = state.asset_manager,
                  controller = state.controller, row, raw, id] {
    manager->preview(settings, row, raw, id, controller);
  });
}

}  // namespace

// Ignored while busy. reload_files copies the paths before they are moved into the job, so a later
// reload repeats this exact load.
void start_load_files(AppState& state, std::vector<std::filesystem::path> paths) {
  if (state.busy()) return;
  state.loading = true;
  state.progress = 0;
  state.reload_files = paths;
  state.selection.clear();
  threads::spawn([settings = settings_clone(state.settings), paths = std::move(paths), manager = state.asset_manager,
                  controller = state.controller] {
    // The job reports through a LoadFinished message whether or not loading failed, carrying the
    // paths so they can be saved as last files.
    std::optional<std::string> error = manager->load_files(settings, paths);
    controller_send(controller, Message{Message::LoadFinished{std::move(error), paths}});
  });
}

void start_load_game(AppState& state) {
  if (state.busy()) return;
  state.loading = true;
  state.progress = 0;
  // An empty reload list marks "the game was loaded", which start_reload turns back into
  // start_load_game.
  state.reload_files.emplace();
  state.selection.clear();
  threads::spawn([settings = settings_clone(state.settings), manager = state.asset_manager,
                  controller = state.controller] {
    std::optional<std::string> error = manager->load_game(settings);
    controller_send(controller, Message{Message::LoadFinished{std::move(error), std::nullopt}});
  });
}

// There is no busy check here; callers check state.busy() first.
void start_export(AppState& state, std::vector<std::uint64_t> rows) {
  state.exporting = true;
  state.canceling = false;
  state.progress = 0;
  threads::spawn([rows = std::move(rows), settings = settings_clone(state.settings), manager = state.asset_manager,
                  controller = state.controller] { manager->export_assets(settings, rows, controller); });
}

// Ignored when the manager holds no assets. With no job running (request.raw unset) a job with id
// 0 starts at once; otherwise only the newest row and mode are recorded and the id bumped, and
// preview_result starts that request when the running job answers.
void start_preview(AppState& state, std::uint64_t row, bool raw) {
  if (state.asset_manager->is_empty()) return;
  PreviewRequest& request = state.preview_request;
  if (!request.raw) {
    spawn_preview(state, row, raw, 0);
    request = PreviewRequest{row, 0, raw};
    return;
  }
  request.row = row;
  request.raw = raw;
  ++request.id;
}

void spawn_preview_job(const AppState& state) {
  const PreviewRequest& request = state.preview_request;
  // value_or(false) covers a request whose raw flag is unset.
  spawn_preview(state, request.row, request.raw.value_or(false), request.id);
}

}  // namespace vantor::app
