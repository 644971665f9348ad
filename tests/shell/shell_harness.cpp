/*
 * Runs the application's messages through update and names them as short strings, so tests can
 * compare what the shell handled and what actions it asked for. The application state is the
 * program's own, built over a scripted asset manager, with a real controller channel whose
 * receiver the harness reads with a timeout. ScriptedManager records every call under one mutex
 * and can block preview and load calls on a condition variable until the test releases them. The
 * wait helpers block until a number of calls has started. A static initialiser redirects the
 * configuration folder before any settings path is built.
 */
#include "shell_harness.h"

#include <array>
#include <cstdlib>
#include <stop_token>
#include <thread>
#include <variant>

#include "app_description.h"
#include "fake_game.h"
#include "fake_members.h"
#include "vantor/app/settings.h"
// Previews made by the tests keep the driver's allocations that LeakSanitizer cannot follow.
#include "vantor/gpu/testing/gpu_test.h"
#include "vantor/testing/test_output.h"

namespace vantor::app::testing {

namespace {

namespace fs = std::filesystem;

// Points the configuration folder below the test output folder before any test asks for it,
// so that no test ever writes the user's own settings.
const bool CONFIG_HOME_SET = [] {
  const char* out = std::getenv("VANTOR_TEST_OUTPUT_DIR");
  // An unset or empty variable falls back to the system temp folder, and setenv's overwrite flag
  // replaces any XDG_CONFIG_HOME the environment already had.
  const fs::path base = out && *out ? fs::path(out) : fs::temp_directory_path() / "vantor-test-output";
  ::setenv("XDG_CONFIG_HOME", (base / "shell-config-home").c_str(), 1);
  // Every preview the tests make runs under the GPU layer's validation (the fixtures of the
  // preview panel's tests fail on its errors), whichever test makes the device first.
  gpu::enable_validation(true);
  // The value only exists so the lambda's side effects run when this namespace-scope constant is
  // initialised.
  return true;
}();

// Each table is indexed by payload.index(), so its names must follow the order of the variant's
// alternatives. A wrong order only mislabels messages.
constexpr std::array<const char*, 29> MESSAGE_NAMES = {
    "Noop", "Event", "WindowOpened", "ControllerReady", "Splash", "MainWindow", "Preview", "PreviewWindow",
    "LoadFinished", "Progress", "PreviewResult", "OpenPreviewWindow", "PreviewWindowClosed", "TogglePreview",
    "PreviewSelected", "PreviewAsset", "ExportAsset", "ExportSelected", "ExportAll", "Cancel",
    "ExportDirectorySelected", "CopyCell", "FilesSelected", "LoadDroppedFiles", "LoadLastFiles", "LoadGame",
    "SortColumns", "ReloadIfPending", "PickerCancelled"};
constexpr std::array<const char*, 10> MAIN_NAMES = {"Component", "Event", "SplashFinished", "Header", "Search",
                                                    "Toolbar", "Settings", "LoadFilesDialog", "ExportDirectoryDialog",
                                                    "MessageDialog"};
constexpr std::array<const char*, 3> SPLASH_NAMES = {"Event", "Finished", "OpenWebsite"};
constexpr std::array<const char*, 4> HEADER_NAMES = {"SetImage", "OpenDonate", "ToggleAbout", "ToggleSettings"};
constexpr std::array<const char*, 4> SEARCH_NAMES = {"Input", "Clear", "Submit", "Focus"};
constexpr std::array<const char*, 7> SETTINGS_NAMES = {"Save", "BrowseExportDirectory", "OpenExportDirectory",
                                                       "OpenConfigFolder", "SubmitCustomScale", "CustomScaleInput",
                                                       "SelectTab"};
constexpr std::array<const char*, 5> COMPONENT_NAMES = {"Preview", "TogglePreview", "ShowPreview", "PopOutPreview", "List"};
constexpr std::array<const char*, 13> LIST_NAMES = {"Scrolled", "RowPressed", "ResetScroll", "RowClicked", "RowDoubleClicked",
                                                    "ColumnResize", "ColumnResizeStart", "ColumnResizeEnd", "ColumnClicked",
                                                    "PreviousRow", "NextRow", "PageUp", "PageDown"};
constexpr std::array<const char*, 8> PREVIEW_NAMES = {"ShowViewport", "Viewport", "ShowText", "TextEditorAction",
                                                      "ShowBinary", "Loaded", "PreviewSelected", "SettingsChanged"};
constexpr std::array<const char*, 2> PREVIEW_WINDOW_NAMES = {"Event", "Component"};

// These checks cover only the sizes of five tables. The splash, header, search, component and
// preview-window tables must be kept in step with their variants by hand.
static_assert(std::variant_size_v<Message::Payload> == MESSAGE_NAMES.size());
static_assert(std::variant_size_v<decltype(MainWindowMessage::payload)> == MAIN_NAMES.size());
static_assert(std::variant_size_v<decltype(ListMessage::payload)> == LIST_NAMES.size());
static_assert(std::variant_size_v<decltype(PreviewMessage::payload)> == PREVIEW_NAMES.size());
static_assert(std::variant_size_v<decltype(SettingsMessage::payload)> == SETTINGS_NAMES.size());

std::string describe_preview(const PreviewMessage& m) { return PREVIEW_NAMES[m.payload.index()]; }

// Preview and List add their own name after a dot, as in "List.RowClicked". The other component
// messages are the bare name.
std::string describe_component(const ComponentMessage& m) {
  std::string s = COMPONENT_NAMES[m.payload.index()];
  if (auto* p = std::get_if<ComponentMessage::Preview>(&m.payload)) s += "." + describe_preview(p->message);
  if (auto* l = std::get_if<ComponentMessage::List>(&m.payload)) s += std::string(".") + LIST_NAMES[l->message.payload.index()];
  return s;
}

// Component recurses, giving names such as "Component.List.NextRow". A message dialog appends its
// text in parentheses.
std::string describe_main(const MainWindowMessage& m) {
  std::string s = MAIN_NAMES[m.payload.index()];
  if (auto* c = std::get_if<MainWindowMessage::Component>(&m.payload)) s += "." + describe_component(c->message);
  if (auto* h = std::get_if<MainWindowMessage::Header>(&m.payload)) s += std::string(".") + HEADER_NAMES[h->message.payload.index()];
  if (auto* q = std::get_if<MainWindowMessage::Search>(&m.payload)) s += std::string(".") + SEARCH_NAMES[q->message.payload.index()];
  if (auto* t = std::get_if<MainWindowMessage::Settings>(&m.payload)) s += std::string(".") + SETTINGS_NAMES[t->message.payload.index()];
  if (auto* d = std::get_if<MainWindowMessage::MessageDialog>(&m.payload)) s += "(" + d->text + ")";
  return s;
}

// A scrollable, focusable and text input that record what an operation asks of them.
struct Recorder final : ui::ScrollableOperable, ui::Focusable, ui::TextInputOperable {
  // Points at operation_effect's local result, which outlives each Recorder made in its loop.
  OperationEffect* effect;
  std::uint64_t widget;
  void scroll_to(ui::AbsoluteOffset o) override { *effect = {"scroll_to", widget, o.x, o.y}; }
  void scroll_by(ui::AbsoluteOffset d, ui::Rectangle, ui::Rectangle) override { *effect = {"scroll_by", widget, d.x, d.y}; }
  bool is_focused() const override { return false; }
  void focus() override { *effect = {"focus", widget, 0, 0}; }
  void unfocus() override {}
  void select_all() override { *effect = {"select_all", widget, 0, 0}; }
};

}  // namespace

// Naming CONFIG_HOME_SET here ties the redirection of the configuration folder to building a
// state, which every Harness does first.
AppState program_state(std::shared_ptr<AssetManager> manager) {
  (void)CONFIG_HOME_SET;
  AppState state = duskreaver::describe_application();
  state.asset_manager = std::move(manager);
  return state;
}

// Some kinds get a suffix: nested names for MainWindow, Splash, Preview and PreviewWindow, and the
// sort column or "(AfterLoad)". Progress shows its percent and completion, as in
// "Progress(100,finished)", and PreviewResult shows its request id, as in "PreviewResult(3)".
std::string describe(const Message& message) {
  std::string s = MESSAGE_NAMES[message.payload.index()];
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Message::MainWindow>) {
          s += "." + describe_main(m.message);
        } else if constexpr (std::is_same_v<T, Message::Splash>) {
          s += std::string(".") + SPLASH_NAMES[m.message.payload.index()];
        } else if constexpr (std::is_same_v<T, Message::Preview>) {
          s += "." + describe_preview(m.message);
        } else if constexpr (std::is_same_v<T, Message::PreviewWindow>) {
          s += std::string(".") + PREVIEW_WINDOW_NAMES[m.message.payload.index()];
          if (auto* c = std::get_if<PreviewWindowMessage::Component>(&m.message.payload)) s += "." + describe_component(c->message);
        } else if constexpr (std::is_same_v<T, Message::SortColumns>) {
          s += m.request.kind == SortRequest::Kind::AfterLoad ? "(AfterLoad)" : "(" + std::to_string(m.request.column) + ")";
        } else if constexpr (std::is_same_v<T, Message::Progress>) {
          s += "(" + std::to_string(m.percent) + (m.finished ? ",finished)" : ")");
        } else if constexpr (std::is_same_v<T, Message::PreviewResult>) {
          s += "(" + std::to_string(m.request_id) + ")";
        }
      },
      message.payload);
  return s;
}

// Only WriteClipboard carries data, as in "Clipboard:text". Any kind not listed is named "?".
std::string describe(const ui::Action<Message>& action) {
  using A = ui::Action<Message>;
  return std::visit(
      [](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, A::OpenWindow>) return "OpenWindow";
        if constexpr (std::is_same_v<T, A::CloseWindow>) return "CloseWindow";
        if constexpr (std::is_same_v<T, A::SetMode>) return "SetMode";
        if constexpr (std::is_same_v<T, A::RunWithHandle>) return "RunWithHandle";
        if constexpr (std::is_same_v<T, A::WriteClipboard>) return "Clipboard:" + a.text;
        if constexpr (std::is_same_v<T, A::Operate>) return "Operate";
        if constexpr (std::is_same_v<T, A::Exit>) return "Exit";
        return "?";
      },
      action.kind);
}

// A non-Operate action gives an empty effect. For each candidate the result of its own make() call
// is offered the same Recorder as a scrollable (an 800 x 600 viewport over 800 x 28000 content), a
// focusable and a text input. The last recorded call across all candidates wins.
OperationEffect operation_effect(const ui::Action<Message>& action, const std::vector<ui::WidgetId>& candidates) {
  OperationEffect effect;
  const auto* operate = std::get_if<ui::Action<Message>::Operate>(&action.kind);
  if (!operate) return effect;
  for (const ui::WidgetId id : candidates) {
    auto op = operate->make();
    Recorder r;
    r.effect = &effect;
    r.widget = id.value;
    op->scrollable(&id, ui::Rectangle{0, 0, 800, 600}, ui::Rectangle{0, 0, 800, 28000}, ui::Vector{0, 0}, r);
    op->focusable(&id, ui::Rectangle{0, 0, 100, 20}, r);
    op->text_input(&id, ui::Rectangle{0, 0, 100, 20}, r);
  }
  return effect;
}

// The app gets two fresh window ids. The controller's sender goes into the state so that jobs
// reply through it, and the harness keeps the receiver.
Harness::Harness(std::shared_ptr<AssetManager> manager, std::string app_name)
    : app(program_state(std::move(manager)), ui::WindowId::unique(), ui::WindowId::unique()) {
  if (app_name.empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    app_name = std::string("talvex-") + (info ? std::string(info->test_suite_name()) + "-" + info->name() : "none");
    // Parameterised test names contain '/', which would otherwise become folders in the settings
    // file's path. Outside a test the name is "talvex-none".
    for (char& c : app_name)
      if (c == '/') c = '-';
  }
  app.state.name = std::move(app_name);
  auto [controller, receiver] = controller_channel();
  app.state.controller = std::move(controller);
  inbox_ = std::move(receiver);
}

// Works breadth-first: every message of a batch is updated before any follow-up, and the
// follow-ups together form the next batch. Names are appended in that order. Any task item that is
// neither a message nor an action fails the test and is dropped. The loop ends only when a batch
// yields no messages.
std::vector<std::string> Harness::run(Message message) {
  ui::Task<Message> first;
  std::vector<std::string> handled{describe(message)};
  std::vector<Message> current;
  current.push_back(std::move(message));
  while (!current.empty()) {
    std::vector<Message> follow;
    for (auto& m : current) {
      ui::Task<Message> task = update(app, std::move(m));
      for (auto& item : task.items()) {
        if (auto* msg = std::get_if<0>(&item)) {
          handled.push_back(describe(*msg));
          follow.push_back(std::move(*msg));
        } else if (auto* a = std::get_if<1>(&item)) {
          actions_.push_back(std::move(*a));
        } else {
          ADD_FAILURE() << "the shell returned deferred work";
        }
      }
    }
    current = std::move(follow);
  }
  return handled;
}

// Each message of the task is run with all its follow-ups before the task's next message. Items
// that are neither messages nor actions are skipped without a failure.
std::vector<std::string> Harness::run_task(ui::Task<Message> task) {
  std::vector<std::string> handled;
  for (auto& item : task.items()) {
    if (auto* msg = std::get_if<0>(&item)) {
      auto more = run(std::move(*msg));
      handled.insert(handled.end(), more.begin(), more.end());
    } else if (auto* a = std::get_if<1>(&item)) {
      actions_.push_back(std::move(*a));
    }
  }
  return handled;
}

// The list is emptied, so each action is returned once.
std::vector<ui::Action<Message>> Harness::take_actions() { return std::exchange(actions_, {}); }

std::vector<std::string> Harness::take_action_names() {
  std::vector<std::string> names;
  for (const auto& a : take_actions()) names.push_back(describe(a));
  return names;
}

// A timer thread sleeps in 5 ms steps until the deadline, then triggers the stop token that recv
// waits on. stop is declared before the jthread, so the thread is stopped and joined before stop
// goes away. When a message comes early, the jthread's destructor ends the timer within about one
// step.
std::optional<Message> Harness::next_from_controller(std::chrono::milliseconds timeout) {
  std::stop_source stop;
  std::jthread timer([&stop, timeout](std::stop_token own) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!own.stop_requested() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
  });
  return inbox_.recv(stop.get_token());
}

std::vector<std::string> Harness::run_next_from_controller() {
  auto m = next_from_controller();
  if (!m) {
    ADD_FAILURE() << "no message came through the controller";
    return {};
  }
  return run(std::move(*m));
}

// The sleep gives a job about to reply time to send. Only one message is checked, and a waiting
// message is consumed and reported as a failure.
bool Harness::controller_idle(std::chrono::milliseconds settle) {
  std::this_thread::sleep_for(settle);
  auto m = inbox_.try_recv();
  if (!m) return true;
  ADD_FAILURE() << "unexpected controller message " << describe(*m);
  return false;
}

// Past the end the manager gives four default cells. Otherwise it gives the row's name and three
// fixed cells, the same for every row.
std::vector<AssetCell> ScriptedManager::row_cells(std::uint64_t row) const {
  if (row >= rows.size()) return {AssetCell{}, AssetCell{}, AssetCell{}, AssetCell{}};
  return {AssetCell{rows[row], std::nullopt}, AssetCell{"Raw File", std::nullopt}, AssetCell{"Loaded", std::nullopt},
          AssetCell{"Size: 1.00 B, Type: Test", std::nullopt}};
}

void ScriptedManager::apply_search(std::optional<SearchTerm> term) {
  std::lock_guard lock(mutex_);
  search_calls_.push_back(std::move(term));
}

// Always answers sort_answer, whatever the request, and appends each call to sort_calls.
std::vector<ColumnSortState> ScriptedManager::sort_columns(SortRequest request, std::vector<ColumnSortState> states) {
  sort_calls.emplace_back(request, std::move(states));
  return sort_answer;
}

// The call is recorded and waiters such as wait_load_calls are woken before the hold is checked.
// The wait releases the mutex, so other calls and hold_loads(false) can proceed. The load always
// reports no error.
std::optional<std::string> ScriptedManager::load_files(Settings, std::vector<std::filesystem::path> files) {
  std::unique_lock lock(mutex_);
  load_calls_.push_back(std::move(files));
  changed_.notify_all();
  changed_.wait(lock, [&] { return !hold_loads_; });
  return std::nullopt;
}

// A game load is recorded as an empty path list, which is how load_calls tells it from a file
// load.
std::optional<std::string> ScriptedManager::load_game(Settings) {
  std::unique_lock lock(mutex_);
  load_calls_.emplace_back();
  changed_.notify_all();
  changed_.wait(lock, [&] { return !hold_loads_; });
  return std::nullopt;
}

// The lock is released before sending. The two progress messages, 50 and then 100 finished, are
// sent whether or not cancel_export was called.
void ScriptedManager::export_assets(Settings, std::vector<std::uint64_t> exported, const Controller& controller) {
  {
    std::lock_guard lock(mutex_);
    export_calls_.push_back(std::move(exported));
  }
  controller_send(controller, Message{Message::Progress{50, false}});
  controller_send(controller, Message{Message::Progress{100, true}});
}

void ScriptedManager::cancel_export() {
  std::lock_guard lock(mutex_);
  ++cancel_calls_;
}

// The lock scope ends before the answer is sent. The answer is a raw preview named "asset" whose
// bytes spell the text, as in "row 7 raw" for row 7 raw. It carries request_id, so the shell can
// tell a stale result from the newest.
void ScriptedManager::preview(Settings, std::uint64_t row, bool raw, std::uint64_t request_id, const Controller& controller) {
  {
    std::unique_lock lock(mutex_);
    preview_calls_.push_back({row, raw, request_id});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold_previews_; });
  }
  const std::string text = "row " + std::to_string(row) + (raw ? " raw" : "");
  controller_send(controller, Message{Message::PreviewResult{
                                  AssetPreview(AssetPreview::Raw{"asset", std::vector<std::uint8_t>(text.begin(), text.end())}),
                                  request_id}});
}

// Releasing the hold lets every preview blocked in preview() proceed at once.
void ScriptedManager::hold_previews(bool hold) {
  std::lock_guard lock(mutex_);
  hold_previews_ = hold;
  changed_.notify_all();
}

void ScriptedManager::hold_loads(bool hold) {
  std::lock_guard lock(mutex_);
  hold_loads_ = hold;
  changed_.notify_all();
}

// The count is cumulative, and all calls so far are returned. After 20 s the test fails but the
// calls made are still returned, so callers check the size.
std::vector<ScriptedManager::PreviewCall> ScriptedManager::wait_preview_calls(std::size_t count) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return preview_calls_.size() >= count; }))
    ADD_FAILURE() << "only " << preview_calls_.size() << " preview calls, expected " << count;
  return preview_calls_;
}

std::vector<std::vector<std::uint64_t>> ScriptedManager::export_calls() const {
  std::lock_guard lock(mutex_);
  return export_calls_;
}

std::vector<std::vector<std::filesystem::path>> ScriptedManager::load_calls() const {
  std::lock_guard lock(mutex_);
  return load_calls_;
}

std::vector<std::vector<std::filesystem::path>> ScriptedManager::wait_load_calls(std::size_t count) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return load_calls_.size() >= count; }))
    ADD_FAILURE() << "only " << load_calls_.size() << " loads, expected " << count;
  return load_calls_;
}

int ScriptedManager::cancel_calls() const {
  std::lock_guard lock(mutex_);
  return cancel_calls_;
}

std::vector<std::optional<SearchTerm>> ScriptedManager::search_calls() const {
  std::lock_guard lock(mutex_);
  return search_calls_;
}

// Images come first, then raws, with keys from consecutive seeds starting at 1. Keys therefore
// differ across both groups and repeat from call to call. Each raw asset has three bytes of data
// and size 3. The path returned is that of the only index written.
std::filesystem::path write_install(const std::filesystem::path& folder, int images, int raws) {
  using duskreaver::testing::FakeAsset;
  using duskreaver::testing::FakeMember;
  duskreaver::testing::FakeIndex index;
  std::uint32_t seed = 1;
  for (int i = 0; i < images; ++i) {
    FakeAsset a;
    a.key = duskreaver::testing::make_key(seed++);
    a.name = "tex/" + std::to_string(i);
    a.type_name = "Texture";
    a.members = {FakeMember{"Image.img", duskreaver::testing::image_header({28, 16, 8, 1})}};
    index.assets.push_back(std::move(a));
  }
  for (int i = 0; i < raws; ++i) {
    FakeAsset a;
    a.key = duskreaver::testing::make_key(seed++);
    a.name = "sound/" + std::to_string(i);
    a.type_name = "Sound";
    a.members = {FakeMember{"data.bin", {1, 2, 3}}};
    a.size = 3;
    index.assets.push_back(std::move(a));
  }
  duskreaver::testing::FakeGame game;
  game.indices.push_back(std::move(index));
  return duskreaver::testing::write_fake_game(folder, game).indices.at(0);
}

// A count of 0 gives a manager whose is_empty is true.
std::shared_ptr<ScriptedManager> scripted_rows(std::uint64_t count) {
  auto manager = std::make_shared<ScriptedManager>();
  for (std::uint64_t i = 0; i < count; ++i) manager->rows.push_back("asset/" + std::to_string(i));
  return manager;
}

}  // namespace vantor::app::testing
