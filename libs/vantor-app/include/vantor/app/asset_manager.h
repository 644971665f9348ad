#pragma once
// The interface through which the application drives a game's assets: which loading mechanisms
// the game offers, the cells and counts of the asset table, search, column sorting, loading,
// the header image, export and preview. The application never touches a game's data otherwise.
//
// One object serves every thread: the main thread asks for cells, counts, search, sorting, the
// header image and cancel; background jobs on the worker pool load, export and preview. An
// implementation guards its own tables.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vantor/app/search.h"
#include "vantor/app/settings.h"
#include "vantor/app/sort_request.h"
#include "vantor/ui/geometry.h"
#include "vantor/ui/image.h"

namespace vantor::app {

// The sender through which background jobs answer the application (defined with the messages).
class Controller;

// One cell of the asset table: its text, and its colour where it has one of its own (otherwise
// the column's colour or the view's default applies).
struct AssetCell {
  std::string text;
  std::optional<ui::Color> color;

  friend bool operator==(const AssetCell&, const AssetCell&) = default;
};

// A column's index with its sort state.
struct ColumnSortState {
  std::uint64_t column = 0;
  std::uint8_t state = 0;

  friend bool operator==(const ColumnSortState&, const ColumnSortState&) = default;
};

// The operations, in their fixed slot order. Operations that take `Settings` work on their own
// copy; none changes the application's settings.
class AssetManager {
 public:
  virtual ~AssetManager() = default;

  // 0: whether the game's files can be loaded (the "Load File" command).
  virtual bool supports_load_files() const = 0;
  // 1: whether a running game can be loaded (the "Load Game" command).
  virtual bool supports_load_game() const = 0;
  // 2: the cells of shown row `row`, one per column; a row past the shown rows gives empty cells.
  virtual std::vector<AssetCell> row_cells(std::uint64_t row) const = 0;
  // 3: the rows the table shows: the matches of the current search, else every listed asset.
  virtual std::uint64_t shown_count() const = 0;
  // 4: every listed asset, whatever the search.
  virtual std::uint64_t total_count() const = 0;
  // 5: shown_count() == 0.
  virtual bool is_empty() const = 0;
  // 6: applies `term` to the listed assets (none removes the search). Blocks until done.
  virtual void apply_search(std::optional<SearchTerm> term) = 0;
  // 7: the sort states to write back into the columns after `request`, given their `states`.
  virtual std::vector<ColumnSortState> sort_columns(SortRequest request,
                                                    std::vector<ColumnSortState> states) = 0;
  // 8: replaces the loaded assets with those found from `files`; an error text on failure.
  virtual std::optional<std::string> load_files(Settings settings,
                                                std::vector<std::filesystem::path> files) = 0;
  // 9: loads from a running game; an error text on failure.
  virtual std::optional<std::string> load_game(Settings settings) = 0;
  // 10: the picture for the main window's header, if the game supplies one.
  virtual std::optional<ui::ImageHandle> header_image() const = 0;
  // 11: exports the assets of shown rows `rows`, reporting through `controller`; blocks until
  // done. (The operation the interface calls "export"; that word is reserved in C++.)
  virtual void export_assets(Settings settings, std::vector<std::uint64_t> rows,
                             const Controller& controller) = 0;
  // 12: asks a running export to schedule no further assets.
  virtual void cancel_export() = 0;
  // 13: loads the preview of shown row `row` (as raw data when `raw`) and answers through
  // `controller` with `request_id`.
  virtual void preview(Settings settings, std::uint64_t row, bool raw, std::uint64_t request_id,
                       const Controller& controller) = 0;
};

}  // namespace vantor::app
