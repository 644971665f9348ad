#pragma once
// A stand-in asset manager for the view tests: counts and loading mechanisms as the test sets
// them, cells made up from the row number, and a record of the rows whose cells were asked for.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vantor/app/asset_manager.h"
#include "vantor/app/controller.h"

namespace vantor::app::test {

class FakeAssetManager final : public AssetManager {
 public:
  bool files_supported = true;
  bool game_supported = false;
  std::uint64_t total = 0;
  std::uint64_t shown = 0;
  // The cells of a row; by default "asset {row}", "Image", "Loaded" (green) and "{row} x {row}".
  std::function<std::vector<AssetCell>(std::uint64_t)> cells;
  mutable std::vector<std::uint64_t> asked;

  // `count` assets, all shown.
  static std::shared_ptr<FakeAssetManager> with(std::uint64_t count) {
    auto m = std::make_shared<FakeAssetManager>();
    m->total = m->shown = count;
    return m;
  }

  bool supports_load_files() const override { return files_supported; }
  bool supports_load_game() const override { return game_supported; }
  std::vector<AssetCell> row_cells(std::uint64_t row) const override {
    asked.push_back(row);
    if (cells) return cells(row);
    std::string n = std::to_string(row);
    return {{"asset " + n, std::nullopt},
            {"Image", ui::Color::rgb8(0, 200, 100)},
            {"Loaded", std::nullopt},
            {n + " x " + n, std::nullopt}};
  }
  std::uint64_t shown_count() const override { return shown; }
  std::uint64_t total_count() const override { return total; }
  bool is_empty() const override { return shown == 0; }
  void apply_search(std::optional<SearchTerm>) override {}
  std::vector<ColumnSortState> sort_columns(SortRequest, std::vector<ColumnSortState> states) override {
    return states;
  }
  std::optional<std::string> load_files(Settings, std::vector<std::filesystem::path>) override { return std::nullopt; }
  std::optional<std::string> load_game(Settings) override { return std::nullopt; }
  std::optional<ui::ImageHandle> header_image() const override { return std::nullopt; }
  void export_assets(Settings, std::vector<std::uint64_t>, const Controller&) override {}
  void cancel_export() override {}
  void preview(Settings, std::uint64_t, bool, std::uint64_t, const Controller&) override {}
};

}  // namespace vantor::app::test
