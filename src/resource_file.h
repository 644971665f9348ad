#pragma once
// Resource indices and member reading.
//
// A resource index ("@....csv") lists one asset per line: its database key, where its shared
// block lies in the data file beside the index (same stem, extension "dat") and its member
// files. A member lies either in the shared block (index below `block_member_count`) or by
// itself; either may be stored plainly or as a GDeflate tile stream.
//
// Limits: every offset and size read from an index is checked against the data file before
// anything is allocated or read; member lists grow only with tokens actually present.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/core/bulk_buffer.h>

#include "reader_error.h"

namespace duskreaver {

class AssetDatabase;
class DataFile;
struct DatabaseRecordNames;

using ResourceKey = std::array<std::uint8_t, 16>;

// One resource index; shared by every entry made from it.
struct ResourceContainer {
  std::filesystem::path path;  // the index file; the data file has the extension "dat"

  std::filesystem::path data_path() const;
};

// One member file of an entry.
struct ResourceMember {
  std::string name;
  std::uint64_t index = 0;         // position in the entry's member list
  std::uint64_t offset = 0;        // in the data file, for a member stored by itself
  std::uint32_t block_offset = 0;  // inside the unpacked shared block
  std::uint32_t size = 0;          // unpacked size
  std::uint32_t packed_size = 0;   // stored size by itself; 0: stored unpacked
};

// One line of a resource index, with its name and type from the asset database.
struct ResourceEntry {
  std::string name;
  std::vector<ResourceMember> members;
  std::shared_ptr<const ResourceContainer> container;
  ResourceKey key{};
  std::uint64_t block_offset = 0;
  std::uint64_t block_member_count = 0;
  std::uint32_t size = 0;
  std::uint32_t block_size = 0;
  std::uint32_t block_packed_size = 0;  // 0: the block is stored unpacked, block_size long
  std::shared_ptr<const std::string> type_name;
  std::string path;  // the path piece of the line's first field
};

// The fields of one index line, before the database lookup.
struct IndexLine {
  ResourceKey key{};
  std::string_view path;  // borrowed from the line
  std::uint64_t block_offset = 0;
  std::uint32_t size = 0;
  std::uint32_t block_size = 0;
  std::uint32_t block_packed_size = 0;
  std::uint64_t block_member_count = 0;
  std::vector<ResourceMember> members;
};

// The unpacked bytes of `member` of `entry`, exactly `member.size` of them.
ReaderResult<vantor::BulkBytes> read_member(const ResourceEntry& entry,
                                                    const ResourceMember& member);

// read_member through the entry's data file, already open as `file` (many reads may share one
// handle, at once from several threads).
ReaderResult<vantor::BulkBytes> read_member(const DataFile& file, const ResourceEntry& entry,
                                            const ResourceMember& member);

// read_member of the first member whose name equals `name` exactly; else MissingMember.
ReaderResult<vantor::BulkBytes> read_member_by_name(const ResourceEntry& entry,
                                                            std::string_view name);

// Parses a key "XXXXXXXX-XXXXXXXX-XXXXXXXX-XXXXXXXX": each group is a little-endian u32;
// missing trailing groups leave zero bytes. Malformed text: InvalidData.
ReaderResult<ResourceKey> parse_resource_key(std::string_view text);

// Parses one index line (not the header). A member count of 0 gives no entry (nullopt);
// a malformed line gives InvalidData.
ReaderResult<std::optional<IndexLine>> parse_index_line(std::string_view line);

// The entry of a parsed line whose key the database names `names` (`line` is consumed).
ResourceEntry make_resource_entry(IndexLine&& line, const DatabaseRecordNames& names,
                                  const std::shared_ptr<const ResourceContainer>& container);

// The lines of an index text: cut at line feeds, a carriage return before a line feed dropped,
// a non-empty rest after the last line feed kept unchanged. The header line is included.
std::vector<std::string_view> split_index_lines(std::string_view text);

// The entries of an index text whose keys the database knows, in line order; the first line is
// a header and is ignored; a malformed line fails the whole index.
ReaderResult<std::vector<ResourceEntry>> read_index_entries(
    std::string_view text, const std::shared_ptr<const ResourceContainer>& container,
    const AssetDatabase& database);

// Reads the index file of `container` (UTF-8 text) and returns read_index_entries of it.
ReaderResult<std::vector<ResourceEntry>> read_index_file(
    const std::shared_ptr<const ResourceContainer>& container, const AssetDatabase& database);

}  // namespace duskreaver
