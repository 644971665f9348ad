/*
 * Implements the game's AssetManager on shared, lock-guarded tables. A load clears them,
 * classifies every resource index of a folder into the asset map, then builds the id list from the
 * map. A shown row is resolved through the search result, when one is applied, to a position in
 * the id list and then to an asset. Exports and previews read the same tables through an
 * ExportContext. Column texts and colours come from each asset's kind and status word.
 */
#include "duskreaver.h"

#include <fmt/format.h>
#include <vantor/core/path.h>
#include <vantor/core/unicode.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>

#include <vantor/app/message.h>
#include <vantor/threads/thread_pool.h>

#include "asset_database.h"
#include "asset_exporter.h"
#include "data_file.h"
#include "export_job.h"
#include "preview_loader.h"
#include "resource_file.h"

namespace duskreaver {

using vantor::app::AssetCell;
using vantor::ui::Color;

namespace {

constexpr std::size_t COLUMN_COUNT = 4;

// A kind value outside the listed cases falls through to white.
Color kind_color(AssetKind kind) {
  switch (kind) {
    case AssetKind::Image:
      return Color::rgb8(202, 97, 195);
    case AssetKind::Model:
      return Color::rgb8(0, 157, 220);
    case AssetKind::Material:
      return Color::rgb8(27, 153, 139);
    case AssetKind::Animation:
      return Color::rgb8(219, 80, 74);
    case AssetKind::RawFile:
      return Color::rgb8(255, 255, 0);
  }
  return Color::white();
}

// Status words 0 to 5 match the texts of status_text; any other word is white.
Color status_color(std::uint32_t word) {
  switch (word) {
    case 0:
      return Color::rgb8(35, 206, 107);
    case 1:
      return Color::rgb8(33, 184, 235);
    case 2:
      return Color::rgb8(212, 175, 55);
    case 3:
      return Color::rgb8(236, 52, 202);
    case 4:
      return Color::rgb8(144, 122, 214);
    case 5:
      return Color::rgb8(241, 163, 139);
    default:
      return Color::rgb8(255, 255, 255);
  }
}

std::string info_text(const Asset& asset) {
  switch (asset.kind()) {
    case AssetKind::Image:
      return fmt::format("Width: {}, Height: {}", asset.width(), asset.height());
    case AssetKind::Model:
      if (asset.bone_count() != 0) {
        return fmt::format("Meshes: {}, Bones: {}", asset.mesh_count(), asset.bone_count());
      }
      return fmt::format("Meshes: {} ", asset.mesh_count());
    case AssetKind::Material:
      return "N/A";
    case AssetKind::Animation:
      return fmt::format("Frames: {}, Frame Rate: {}", asset.frame_count(),
                         frame_rate_text(asset.frame_rate()));
    case AssetKind::RawFile:
      return fmt::format("Size: {}, Type: {}", size_text(asset.size()), asset.type_name());
  }
  return {};
}

std::vector<AssetCell> empty_cells() { return std::vector<AssetCell>(COLUMN_COUNT); }

}  // namespace

std::string_view status_text(std::uint32_t status_word) noexcept {
  switch (status_word) {
    case 0:
      return "Loaded";
    case 1:
      return "Exported";
    case 2:
      return "Error";
    case 3:
      return "Placeholder";
    case 4:
      return "Exporting...";
    case 5:
      return "Not Supported";
    default:
      return "<unset>";
  }
}

// The unit is chosen by integer thresholds and the value is divided as float: 1536 gives 1536 /
// 1024 = 1.5, shown as "1.50 KB"; 4294967295 rounds to 4294967296 in float and shows as "4.00 GB".
std::string size_text(std::uint32_t size) {
  // Computed in single precision, as the table has always shown it.
  const float s = static_cast<float>(size);
  if (size < 1024u) return fmt::format("{:.2f} B", s);
  if (size < 1048576u) return fmt::format("{:.2f} KB", s / 1024.0f);
  if (size < 1073741824u) return fmt::format("{:.2f} MB", s / 1048576.0f);
  return fmt::format("{:.2f} GB", s / 1073741824.0f);
}

std::string frame_rate_text(float frame_rate) {
  if (std::isnan(frame_rate)) return "NaN";
  if (std::isinf(frame_rate)) return frame_rate < 0 ? "-inf" : "inf";
  // The shortest digits that read back as the same float, then written out without exponent.
  char buffer[64];
  // Without a precision, to_chars writes the shortest digits that round-trip, such as "2.997e+01"
  // for 29.97f.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, frame_rate, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits(text.substr(0, e));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  const auto count = static_cast<int>(digits.size());
  // Three layouts. All digits go before the point plus trailing zeros ("3e+01" gives "30"). Or the
  // point falls inside the digits ("2997" with exponent 1 gives "29.97"). Or a leading "0." comes
  // with -exponent - 1 zeros ("5e-01" gives "0.5").
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

// Name and Info cells carry no colour; Type and Status take theirs from the kind and the status
// word.
std::vector<AssetCell> asset_cells(const Asset& asset) {
  // The status word is read once so that the Status text and its colour agree.
  const std::uint32_t status = asset.status_word();
  std::vector<AssetCell> cells;
  cells.reserve(COLUMN_COUNT);
  cells.push_back({std::string(asset.name()), std::nullopt});
  cells.push_back({std::string(kind_name(asset.kind())), kind_color(asset.kind())});
  cells.push_back({std::string(status_text(status)), status_color(status)});
  cells.push_back({info_text(asset), std::nullopt});
  return cells;
}

// Tables start empty, with no search applied and the cancel flag cleared.
GameAssetManager::GameAssetManager()
    : tables_{std::make_shared<vantor::threads::RwLock<AssetList>>(),
              std::make_shared<vantor::threads::RwLock<SearchResults>>(),
              std::make_shared<vantor::threads::RwLock<AssetMap>>(),
              std::make_shared<std::atomic<bool>>(false)} {}

namespace {

// The asset of shown row `row` (through the search result when one is applied), or null for a
// row past the shown rows or an id with no asset.
const Asset* shown_asset(const SearchResults& results, const AssetList& ids, const AssetMap& assets,
                         std::uint64_t row) {
  // With a search matching positions {7, 2}, row 1 maps to position 2 of the id list; without a
  // search, row and position are equal.
  std::uint64_t position = row;
  if (results.has_value()) {
    if (row >= results->size()) return nullptr;
    position = (*results)[row];
  }
  if (position >= ids.size()) return nullptr;
  return assets.find(ids[position]);
}

}  // namespace

std::vector<AssetCell> GameAssetManager::row_cells(std::uint64_t row) const {
  // Read locks are taken in the order search_results, ids, assets and held until the cells are
  // built, so the asset pointer stays valid.
  const auto results = tables_.search_results->read();
  const auto ids = tables_.ids->read();
  const auto assets = tables_.assets->read();
  const Asset* asset = shown_asset(*results, *ids, *assets, row);
  if (asset == nullptr) return empty_cells();
  return asset_cells(*asset);
}

std::uint64_t GameAssetManager::shown_count() const {
  {
    const auto results = tables_.search_results->read();
    if (results->has_value()) return (*results)->size();
  }
  return tables_.ids->read()->size();
}

std::uint64_t GameAssetManager::total_count() const { return tables_.ids->read()->size(); }

void GameAssetManager::apply_search(std::optional<vantor::app::SearchTerm> term) {
  // No term drops the search, so every listed id shows again.
  if (!term) {
    *tables_.search_results->write() = std::nullopt;
    return;
  }
  const auto ids = tables_.ids->read();
  const auto assets = tables_.assets->read();
  // Matches are positions into the id list, as shown_asset expects.
  std::vector<std::uint64_t> matches = filter_assets(*ids, *term);
  *tables_.search_results->write() = std::move(matches);
}

std::vector<vantor::app::ColumnSortState> GameAssetManager::sort_columns(
    vantor::app::SortRequest, std::vector<vantor::app::ColumnSortState>) {
  // No column is sorted; an empty state list is returned whatever the request.
  return {};
}

namespace {

// The resource indices in `folder` ("@....csv"; folders of such a name too), sorted by path; none
// when the folder cannot be listed.
std::optional<std::vector<std::filesystem::path>> list_indices(
    const std::filesystem::path& folder) {
  std::error_code ec;
  // An empty folder is listed as the current directory, while results keep the folder's form, so
  // they stay relative.
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::path> indices;
  // A failing increment sets ec and ends the iteration, so the loop condition stops first and the
  // check after the loop catches that error.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = vantor::utf8_lossy(it->path().filename().native());
    if (name.starts_with('@') && name.ends_with(".csv"))
      indices.push_back(folder / it->path().filename());
  }
  if (ec) return std::nullopt;
  // Sorting by path fixes the load order; since the map replaces an earlier record with the same
  // id in place, a later index's asset wins.
  std::sort(indices.begin(), indices.end());
  return indices;
}

}  // namespace

std::optional<std::string> GameAssetManager::load_files(vantor::app::Settings settings,
                                                        std::vector<std::filesystem::path> files) {
  *tables_.search_results->write() = std::nullopt;
  *tables_.ids->write() = AssetList();
  // The tables are emptied before anything can fail. If a load fails after some indices were
  // inserted, their assets stay in the map, but ids stays empty and no row shows them.
  tables_.assets->write()->clear();

  // No files means no database to mount.
  if (files.empty()) return std::string(MOUNT_DATABASE_ERROR);
  try {
    const std::filesystem::path folder = find_asset_database(files);
    auto database = load_asset_database(folder);
    if (!database) return std::string(LOAD_DATABASE_ERROR);

    const auto indices = list_indices(folder);
    if (!indices) return std::string(RESOURCE_DIRECTORY_ERROR);

    for (const std::filesystem::path& index : *indices) {
      std::error_code ec;
      // Each index needs a .dat file of the same name beside it; an error while checking counts as
      // missing.
      if (!std::filesystem::exists(vantor::with_extension(index, "dat"), ec)) {
        return std::string(RESOURCE_FILE_ERROR);
      }
      const auto container = std::make_shared<const ResourceContainer>(ResourceContainer{index});
      const auto bytes = read_whole_file(index);
      if (!bytes) return std::string(RESOURCE_FILE_ERROR);
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      // The index text must be UTF-8 as a whole before any line is parsed.
      if (!vantor::is_utf8(text)) return std::string(RESOURCE_FILE_ERROR);
      // Lines are parsed and classified together, in parallel; any failure fails the load.
      auto assets = classify_index(text, container, *database, settings);
      if (!assets) return std::string(RESOURCE_FILE_ERROR);
      // The write lock is held only for each index's insert.
      tables_.assets->write()->insert(std::move(*assets));
    }

    const auto assets = tables_.assets->read();
    // The id list is built once every index is in the map, using the load settings.
    AssetList list = AssetList::build(*assets, settings.load_settings);
    *tables_.ids->write() = std::move(list);
  } catch (const std::exception&) {
    // Out of memory, or a system failure below the readers: the load fails with its text.
    return std::string(RESOURCE_FILE_ERROR);
  }
  return std::nullopt;
}

// Loading from the game itself is not supported; nothing is done.
std::optional<std::string> GameAssetManager::load_game(vantor::app::Settings) {
  return std::nullopt;
}

void GameAssetManager::export_assets(vantor::app::Settings settings, std::vector<std::uint64_t> rows,
                                     const vantor::app::Controller& controller) {
  const ExportContext context{std::move(settings), tables_.ids,  tables_.search_results,
                              tables_.assets,      controller,   std::make_shared<HandedOverIds>()};
  // The flag is reset before scheduling, so a cancel left from an earlier export does not stop
  // this one.
  tables_.cancel->store(false, std::memory_order_release);
  ExportQueue queue;
  {
    const auto results = tables_.search_results->read();
    const auto ids = tables_.ids->read();
    // The queue is built from the rows through the search result, under read locks released before
    // any export is scheduled.
    queue = export_queue(*ids, *results, rows);
  }
  std::unordered_set<AssetId> scheduled(queue.ids.begin(), queue.ids.end());
  ExportProgress progress;
  progress.total.store(rows.size(), std::memory_order_relaxed);
  // Progress counts against all requested rows, with the queue's skipped entries already counted
  // as done.
  progress.done.store(queue.skipped, std::memory_order_relaxed);
  ExportPermits permits(export_permit_count());
  vantor::threads::scope([&](vantor::threads::Scope& scope) {
    schedule_exports(std::move(queue.ids), std::move(scheduled), context.handed_over, progress, permits,
                     *tables_.cancel, scope, [&](AssetId id) { export_asset(context, progress, id); });
  });
  vantor::app::controller_send(controller, vantor::app::Message{vantor::app::Message::Progress{100, true}});
}

void GameAssetManager::preview(vantor::app::Settings settings, std::uint64_t row, bool raw,
                               std::uint64_t request_id, const vantor::app::Controller& controller) {
  // The three read locks are held through the preview load, so the asset stays in place until the
  // answer is built.
  const auto results = tables_.search_results->read();
  const auto ids = tables_.ids->read();
  const auto assets = tables_.assets->read();
  // The answer stays Failed when the row shows no asset.
  vantor::app::AssetPreview answer = vantor::app::AssetPreview::Failed{};
  if (const Asset* asset = shown_asset(*results, *ids, *assets, row)) {
    // Unlike an export, the preview context has no handed-over id set.
    const ExportContext context{std::move(settings), tables_.ids, tables_.search_results,
                                tables_.assets,      controller,  nullptr};
    answer = load_asset_preview(*asset, raw, context);
  }
  // The request id goes back with the answer so the receiver can match it to its request.
  vantor::app::controller_send(
      controller, vantor::app::Message{vantor::app::Message::PreviewResult{std::move(answer), request_id}});
}

}  // namespace duskreaver
