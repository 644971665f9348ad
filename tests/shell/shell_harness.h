#pragma once
// Drives the application's update the way the toolkit does: each message's task is polled, its
// ready messages become the next batch (after the whole batch), its actions are collected in
// order. The controller is a real channel whose receiver the test reads, so messages from jobs
// and dialogs come back exactly as in the program.
//
// The settings file of every test goes below the test output folder: the configuration folder
// is pointed there before anything asks for it, and the program name is unique per test.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vantor/app/app.h"
#include "vantor/app/app_state.h"
#include "vantor/app/asset_manager.h"
#include "vantor/app/message.h"
#include "vantor/ui/task.h"

namespace vantor::app::testing {

// The application state as the program's entry describes it ("talvex", the csv filter, the four
// columns), over `manager` instead of a new game asset manager.
AppState program_state(std::shared_ptr<AssetManager> manager);

// Messages of the main window, by vocabulary, and a window event.
inline Message main_msg(MainWindowMessage m) { return main_window_message(std::move(m)); }
inline Message settings_msg(SettingsMessage m) { return main_msg({MainWindowMessage::Settings{std::move(m)}}); }
inline Message header_msg(HeaderMessage m) { return main_msg({MainWindowMessage::Header{std::move(m)}}); }
inline Message search_msg(SearchMessage m) { return main_msg({MainWindowMessage::Search{std::move(m)}}); }
inline Message event_msg(ui::WindowId window, ui::Event event) { return Message{Message::Event{std::move(event), window}}; }

// A short name of a message, its nested variants joined by dots ("MainWindow.Search.Submit").
std::string describe(const Message& message);

// A short name of an action ("OpenWindow", "Exit", "Clipboard:text", "Operate", ...).
std::string describe(const ui::Action<Message>& action);

// What an operation action does to the widgets it is run over.
struct OperationEffect {
  std::string kind;  // "scroll_to", "scroll_by", "focus", "select_all", or empty
  std::uint64_t widget = 0;
  float x = 0, y = 0;
};
// Runs the operation of `action` over a scrollable, a focusable and a text input with each id
// of `candidates`, and reports what it did.
OperationEffect operation_effect(const ui::Action<Message>& action, const std::vector<ui::WidgetId>& candidates);

class Harness {
 public:
  // `app_name` empty: "talvex-" and the current test's name, so that its settings file is its own.
  explicit Harness(std::shared_ptr<AssetManager> manager, std::string app_name = {});

  App app;

  // Handles `message` and every follow-up; returns the messages handled, in order, as
  // `describe` names them (the first is `message`).
  std::vector<std::string> run(Message message);
  // Runs the items of a task as the toolkit would (its messages as one batch).
  std::vector<std::string> run_task(ui::Task<Message> task);

  // Actions collected since the last `take_actions`.
  std::vector<ui::Action<Message>> take_actions();
  std::vector<std::string> take_action_names();

  // The next message from the controller, waiting up to `timeout`.
  std::optional<Message> next_from_controller(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits for the next controller message and runs it; fails the test when none comes.
  std::vector<std::string> run_next_from_controller();
  // Whether a message is waiting in the controller channel now.
  bool controller_idle(std::chrono::milliseconds settle = std::chrono::milliseconds(100));

 private:
  ui::Receiver<Message> inbox_;
  std::vector<ui::Action<Message>> actions_;
};

// A scripted asset manager for rules of the shell alone: `rows` names (the shown rows), a
// fixed total count, and export and preview calls that are recorded and answered through the
// controller as the test says.
class ScriptedManager final : public AssetManager {
 public:
  std::vector<std::string> rows;
  std::uint64_t total = 0;  // total_count (defaults to rows.size() when 0)
  std::optional<ui::ImageHandle> header;

  struct PreviewCall {
    std::uint64_t row;
    bool raw;
    std::uint64_t id;
  };

  bool supports_load_files() const override { return true; }
  bool supports_load_game() const override { return false; }
  std::vector<AssetCell> row_cells(std::uint64_t row) const override;
  std::uint64_t shown_count() const override { return rows.size(); }
  std::uint64_t total_count() const override { return total ? total : rows.size(); }
  bool is_empty() const override { return rows.empty(); }
  void apply_search(std::optional<SearchTerm> term) override;
  std::vector<ColumnSortState> sort_columns(SortRequest request, std::vector<ColumnSortState> states) override;
  std::optional<std::string> load_files(Settings settings, std::vector<std::filesystem::path> files) override;
  std::optional<std::string> load_game(Settings settings) override;
  std::optional<ui::ImageHandle> header_image() const override { return header; }
  void export_assets(Settings settings, std::vector<std::uint64_t> rows, const Controller& controller) override;
  void cancel_export() override;
  void preview(Settings settings, std::uint64_t row, bool raw, std::uint64_t request_id,
               const Controller& controller) override;

  // Preview jobs wait until released; each then answers with raw text "row <row>".
  void hold_previews(bool hold);
  // Waits until `count` preview calls have started.
  std::vector<PreviewCall> wait_preview_calls(std::size_t count);
  std::vector<std::vector<std::uint64_t>> export_calls() const;
  std::vector<std::vector<std::filesystem::path>> load_calls() const;
  // Waits until `count` loads have started (their jobs run on the pool).
  std::vector<std::vector<std::filesystem::path>> wait_load_calls(std::size_t count);
  int cancel_calls() const;
  std::vector<std::optional<SearchTerm>> search_calls() const;
  // What the next sort_columns answers, and what it was given.
  std::vector<ColumnSortState> sort_answer;
  std::vector<std::pair<SortRequest, std::vector<ColumnSortState>>> sort_calls;
  // Loads wait until released when held.
  void hold_loads(bool hold);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_previews_ = false;
  bool hold_loads_ = false;
  std::vector<PreviewCall> preview_calls_;
  std::vector<std::vector<std::uint64_t>> export_calls_;
  std::vector<std::vector<std::filesystem::path>> load_calls_;
  std::vector<std::optional<SearchTerm>> search_calls_;
  int cancel_calls_ = 0;
};

// A fake install in `folder`: `images` image assets "tex/<i>" (16 x 8) and `raws` raw files
// "sound/<i>" in one index; returns the index file's path.
std::filesystem::path write_install(const std::filesystem::path& folder, int images, int raws);

// A scripted manager with `count` rows named "asset/<i>".
std::shared_ptr<ScriptedManager> scripted_rows(std::uint64_t count);

}  // namespace vantor::app::testing
