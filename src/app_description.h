#pragma once
// What makes the application framework show this game's tool: the program's texts and links,
// the asset table's columns, the file filter of the game's index files, the default settings,
// and a new, empty asset manager for this game. The program's entry hands it to the
// framework's run function; tests build the same state.

#include <string_view>

#include <vantor/app/app_state.h>

namespace duskreaver {

inline constexpr std::string_view APP_NAME = "talvex";
inline constexpr std::string_view APP_MAKER = "Marrowgate";
inline constexpr std::string_view APP_VERSION = "1.1.0";
inline constexpr std::string_view APP_DESCRIPTION = "Duskreaver 4 Asset Extractor";
inline constexpr std::string_view APP_COPYRIGHT = "Copyright \u00A9 2026 Marrowgate";
inline constexpr std::string_view APP_WEBSITE = "https://marrowgate.dev/talvex";
inline constexpr std::string_view APP_DONATE_LINK = "https://marrowgate.dev/donate";

// The file dialog's one filter: the game's resource indices.
inline constexpr std::string_view INDEX_FILTER_NAME = "Duskreaver 4 Csv Files (*.csv)";
inline constexpr std::string_view INDEX_EXTENSION = "csv";

// The application state the program starts with: the texts and links above; the columns Name
// (350 px), Type (115), Status (150) and Info (250, light grey), none sortable; the one file
// filter; the default settings; a new, empty GameAssetManager behind the AssetManager
// interface; a placeholder controller; everything else empty, zero or false.
vantor::app::AppState describe_application();

}  // namespace duskreaver
