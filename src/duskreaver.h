#pragma once
// The game's asset manager: this game's implementation of the application's AssetManager.
//
// It keeps three tables, each behind its own read-write lock and shared with the jobs that use
// it: the listed asset ids in table order (`ids`), the positions in `ids` of the current search's
// matches (`search_results`, none while no search is applied) and every classified asset by id
// (`assets`); and the export's cancel flag. Only a load (all three) and a search
// (`search_results`) take write locks. Locks are taken in the order search_results, ids,
// assets; a thread may take a further read lock of `assets` while it holds one, also through a
// pool thread it waits for (the lock lets such a read pass a waiting writer).
//
// It loads from files only, sorts no columns and supplies no header image.

#include <vantor/app/asset_manager.h>
#include <vantor/threads/rw_lock.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset.h"
#include "asset_list.h"
#include "asset_map.h"

namespace duskreaver {

// The error texts of a load.
inline constexpr std::string_view MOUNT_DATABASE_ERROR = "Failed to mount asset database file!";
inline constexpr std::string_view LOAD_DATABASE_ERROR = "Failed to load asset database file!";
inline constexpr std::string_view RESOURCE_DIRECTORY_ERROR = "Failed to load resource directory!";
inline constexpr std::string_view RESOURCE_FILE_ERROR = "Failed to load resource file!";

// The manager's shared tables; export and preview jobs hold further handles to them.
struct AssetTables {
  std::shared_ptr<vantor::threads::RwLock<AssetList>> ids;
  std::shared_ptr<vantor::threads::RwLock<SearchResults>> search_results;
  std::shared_ptr<vantor::threads::RwLock<AssetMap>> assets;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// The four cells (Name, Type, Status, Info) of `asset` with their texts and colours.
std::vector<vantor::app::AssetCell> asset_cells(const Asset& asset);

// The Status column's text of a status word ("<unset>" for a word that names no status).
std::string_view status_text(std::uint32_t status_word) noexcept;

// A raw file's size as the Info column shows it: two decimals and a unit ("1.50 KB").
std::string size_text(std::uint32_t size);

// A frame rate in the shortest decimal form that reads back as the same float, without an
// exponent and without a fraction when whole ("30", "29.97").
std::string frame_rate_text(float frame_rate);

class GameAssetManager final : public vantor::app::AssetManager {
 public:
  GameAssetManager();

  const AssetTables& tables() const noexcept { return tables_; }

  bool supports_load_files() const override { return true; }
  bool supports_load_game() const override { return false; }
  std::vector<vantor::app::AssetCell> row_cells(std::uint64_t row) const override;
  std::uint64_t shown_count() const override;
  std::uint64_t total_count() const override;
  bool is_empty() const override { return shown_count() == 0; }
  void apply_search(std::optional<vantor::app::SearchTerm> term) override;
  std::vector<vantor::app::ColumnSortState> sort_columns(
      vantor::app::SortRequest request, std::vector<vantor::app::ColumnSortState> states) override;
  std::optional<std::string> load_files(vantor::app::Settings settings,
                                        std::vector<std::filesystem::path> files) override;
  std::optional<std::string> load_game(vantor::app::Settings settings) override;
  std::optional<vantor::ui::ImageHandle> header_image() const override { return std::nullopt; }
  void export_assets(vantor::app::Settings settings, std::vector<std::uint64_t> rows,
                     const vantor::app::Controller& controller) override;
  void cancel_export() override { tables_.cancel->store(true, std::memory_order_release); }
  void preview(vantor::app::Settings settings, std::uint64_t row, bool raw,
               std::uint64_t request_id, const vantor::app::Controller& controller) override;

 private:
  AssetTables tables_;
};

}  // namespace duskreaver
