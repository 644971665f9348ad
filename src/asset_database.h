#pragma once
// The game's asset database, "AssetDatabase.dat": for every 16-byte asset key, the asset's name
// and type name.
//
// File layout (little-endian): a skipped u32; counts of 16-byte and 12-byte table entries
// (both skipped), of 40-byte records and of u32 string references; the two skipped tables; the
// records (key at 0, name offset at 20, type offset at 24); the string references; and to the
// end of the file the string area, NUL-terminated UTF-8 strings back to back. Every offset must
// be the start of a string.
//
// Limits: every count is checked against the bytes that remain before anything is allocated.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

inline constexpr const char* ASSET_DATABASE_FILE_NAME = "AssetDatabase.dat";
inline constexpr std::size_t DATABASE_HEADER_SIZE = 20;
inline constexpr std::size_t DATABASE_RECORD_SIZE = 40;

// The texts of one key: its name, a view into the database's string area (valid while the
// database lives), and its type name, one shared text per distinct type.
struct DatabaseRecordNames {
  std::string_view name;
  std::shared_ptr<const std::string> type_name;
};

struct DatabaseRecord {
  ResourceKey key{};
  DatabaseRecordNames names;
};

// The records by key in an open-addressing table; the string area they view is kept inside.
// Movable, not copyable (the views would dangle).
class AssetDatabase {
 public:
  AssetDatabase() = default;
  AssetDatabase(AssetDatabase&&) noexcept = default;
  AssetDatabase& operator=(AssetDatabase&&) noexcept = default;
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  // The names of `key`, or nullptr.
  const DatabaseRecordNames* find(const ResourceKey& key) const noexcept;
  std::size_t size() const noexcept { return records_.size(); }
  // Every key once, in the order of its first record (a later record's names replace it).
  std::span<const DatabaseRecord> records() const noexcept { return records_; }

 private:
  friend ReaderResult<AssetDatabase> parse_asset_database(std::span<const std::uint8_t> bytes);
  std::size_t slot_of(const ResourceKey& key) const noexcept;

  std::vector<char> strings_;  // the string area
  std::vector<DatabaseRecord> records_;
  std::vector<std::uint32_t> slots_;  // record index + 1; 0 for a free slot
};

// The folder to look for the database in: the nearest folder from the first chosen file upward
// that holds an entry "AssetDatabase.dat", else the last folder tried. `files` is not empty.
std::filesystem::path find_asset_database(const std::vector<std::filesystem::path>& files);

// Parses the bytes of a database file.
ReaderResult<AssetDatabase> parse_asset_database(std::span<const std::uint8_t> bytes);

// Reads and parses "AssetDatabase.dat" in `folder`.
ReaderResult<AssetDatabase> load_asset_database(const std::filesystem::path& folder);

}  // namespace duskreaver
