// The search box applied to the application state over a loaded fake install: the selection is
// emptied, the row window starts again at the first match, the table scrolls to the top, and an
// empty text clears the search at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <vantor/app/app_state.h>
#include <vantor/app/message.h>
#include <vantor/app/search.h>
#include <vantor/threads/thread_pool.h>

#include "duskreaver.h"
#include "fake_game.h"
#include "fake_members.h"
#include "vantor/testing/test_output.h"

namespace duskreaver {
namespace {

using vantor::app::AppState;
using vantor::app::ListMessage;
using vantor::app::Message;

// 70 trees, 30 tree LODs and 30 rocks, all raw files.
testing::FakeGame forest() {
  testing::FakeIndex index;
  std::uint32_t seed = 1;
  auto add = [&](const std::string& name) {
    testing::FakeAsset a =
        testing::fake_asset(seed++, name, "Foliage", {testing::FakeMember{"data.bin", {1, 2, 3}}});
    a.size = 3;
    index.assets.push_back(std::move(a));
  };
  for (int i = 0; i < 70; ++i) add("env/Tree_" + std::to_string(i));
  for (int i = 0; i < 30; ++i) add("env/tree_lod_" + std::to_string(i));
  for (int i = 0; i < 30; ++i) add("env/rock_" + std::to_string(i));
  testing::FakeGame game;
  game.indices = {index};
  return game;
}

// Whether `task` is exactly the message that scrolls the main window's table to its first row.
bool is_reset_scroll(vantor::ui::Task<Message>& task) {
  if (task.items().size() != 1) return false;
  auto* m = std::get_if<0>(&task.items().front());
  if (!m) return false;
  auto* w = std::get_if<Message::MainWindow>(&m->payload);
  if (!w) return false;
  auto* c = std::get_if<vantor::app::MainWindowMessage::Component>(&w->message.payload);
  if (!c) return false;
  auto* l = std::get_if<vantor::app::ComponentMessage::List>(&c->message.payload);
  return l && std::holds_alternative<ListMessage::ResetScroll>(l->message.payload);
}

class SubmitSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    vantor::threads::init_thread_pool();
    auto written = testing::write_fake_game(vantor::testing::test_output_dir() / "game", forest());
    auto manager = std::make_shared<GameAssetManager>();
    vantor::app::Settings settings;
    settings.load_settings = vantor::app::LoadSettings::LOAD_RAW_FILES;
    ASSERT_EQ(manager->load_files(settings, {written.indices.front()}), std::nullopt);
    ASSERT_EQ(manager->total_count(), 130u);
    manager_ = manager.get();
    state_.asset_manager = std::move(manager);
  }
  // As after scrolling down and selecting a few rows.
  void scroll_and_select() {
    state_.first_row = 80;
    state_.end_row = 130;
    state_.selection = {3, 81, 129};
  }

  // After a search or clearing it: `shown` rows, the first of them (at most 50) materialised,
  // nothing selected, and the task scrolls the table to the top.
  void expect_first_rows_from_top(vantor::ui::Task<Message>& task, std::uint64_t shown) {
    EXPECT_EQ(manager_->shown_count(), shown);
    EXPECT_TRUE(state_.selection.empty());
    EXPECT_EQ(state_.first_row, 0u);
    EXPECT_EQ(state_.end_row, std::min<std::uint64_t>(shown, 50));
    EXPECT_TRUE(is_reset_scroll(task));
  }
  // Whether the manager holds a search result (a search of blanks does; a cleared one does not).
  bool search_applied() const { return manager_->tables().search_results->read()->has_value(); }

  AppState state_;
  GameAssetManager* manager_ = nullptr;
};

TEST_F(SubmitSearch, ShowsTheFirstMatchesFromTheTopWithNothingSelected) {
  struct Case {
    std::string text;
    std::uint64_t shown;  // matches
    std::string first_name;
  };
  // Every case applies a search, even those that match everything.
  const std::vector<Case> cases{
      {"tree", 100, "env/Tree_0"},
      {"TREE,!Lod", 70, "env/Tree_0"},
      {"rock", 30, "env/rock_0"},
      {"lod_2", 11, "env/tree_lod_2"},  // 2 and 20..29
      {"nothing at all", 0, ""},
      {"   ", 130, "env/Tree_0"},  // blanks: a search that matches everything
      {",,", 130, "env/Tree_0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    scroll_and_select();
    auto task = vantor::app::submit_search(c.text, state_);
    expect_first_rows_from_top(task, c.shown);
    EXPECT_EQ(manager_->total_count(), 130u);
    EXPECT_TRUE(search_applied());
    if (c.shown > 0) {
      EXPECT_EQ(manager_->row_cells(0).front().text, c.first_name);
    }
  }
}

TEST_F(SubmitSearch, AnEmptyTextClearsTheSearchAtOnce) {
  vantor::app::submit_search("rock", state_);
  ASSERT_EQ(manager_->shown_count(), 30u);
  scroll_and_select();
  auto task = vantor::app::submit_search("", state_);
  EXPECT_FALSE(search_applied());
  expect_first_rows_from_top(task, 130);
}

TEST_F(SubmitSearch, ClearingEmptiesTheTextAndRemovesTheSearch) {
  std::string text = "rock";
  vantor::app::submit_search(text, state_);
  ASSERT_EQ(manager_->shown_count(), 30u);
  scroll_and_select();
  auto task = vantor::app::clear_search(text, state_);
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(search_applied());
  expect_first_rows_from_top(task, 130);
  EXPECT_EQ(manager_->row_cells(0).front().text, "env/Tree_0");
}

}  // namespace
}  // namespace duskreaver
