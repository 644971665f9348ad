#pragma once
// The background jobs: loading files or the game, exporting rows and loading a preview.
//
// Each starter runs on the main thread inside the update: it checks the state, records what it
// started, copies what the job needs (a copy of the settings, a handle of the asset manager, a
// clone of the controller) and spawns one job on the worker pool. A job calls one operation of
// the asset manager and answers only through the controller: a load with one
// `Message::LoadFinished`, an export with progress ending in a finished `Message::Progress` (the
// manager sends those), a preview with one `Message::PreviewResult` (the manager sends it).
//
// Busy means loading or exporting: the load starters refuse then, dropping what they were given;
// the callers check before exporting. One preview job runs at a time and the newest request
// wins: while one runs, a request only replaces the pending row and raw flag and counts the id
// up; the update spawns the newest request when the running job answers.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vantor::app {

struct AppState;

// Loads `paths`, unless busy: loading from now on, progress 0, the paths kept for a reload,
// the selection emptied.
void start_load_files(AppState& state, std::vector<std::filesystem::path> paths);

// Loads from the running game, unless busy; a reload then loads the game again.
void start_load_game(AppState& state);

// Exports the shown rows `rows` in order (the caller has checked that nothing is busy):
// exporting from now on, cancel cleared, progress 0; the selection stays.
void start_export(AppState& state, std::vector<std::uint64_t> rows);

// Asks for the preview of shown row `row` (as raw data when `raw`). Nothing on an empty table.
void start_preview(AppState& state, std::uint64_t row, bool raw);

// Spawns the preview job for the pending request (`AppState::preview_request`) as it stands.
void spawn_preview_job(const AppState& state);

}  // namespace vantor::app
