/*
 * Reads the game's asset database into an AssetDatabase that maps each 16-byte key to a name and a
 * type name. parse_asset_database checks every header count against the bytes left, checks the
 * trailing string area, and copies that area into the database before building any record, because
 * each name is a view into that copy. Records sit in a linear-probing table whose slots hold a
 * record index plus one, and find probes it through slot_of. A key that appears again keeps its
 * first position but takes the later names. find_asset_database chooses the folder, and
 * load_asset_database reads the file and hands its bytes to the parser.
 */
#include "asset_database.h"

#include <vantor/core/unicode.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "data_file.h"
#include "table_hash.h"

namespace duskreaver {

namespace {

// The four bytes are copied as they are, so `p` needs no alignment.
std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Whether `offset` is where a string of the area starts. The area has been walked: it is a run
// of NUL-terminated strings, so a string starts at 0 and right after every NUL before its end.
bool is_string_start(std::span<const char> area, std::uint32_t offset) {
  // Example: for the area "ab\0c\0" of size 5, offsets 0 and 3 pass, 1 fails because area[0] is
  // 'a', and 5 fails because it is not below the size.
  return offset < area.size() && (offset == 0 || area[offset - 1] == 0);
}

// Checks that the area is NUL-terminated UTF-8 strings back to back.
ReaderResult<bool> walk_strings(std::span<const std::uint8_t> area) {
  std::size_t pos = 0;
  while (pos < area.size()) {
    const auto* begin = reinterpret_cast<const char*>(area.data() + pos);
    // The search is bounded by the bytes left. Without a NUL the last string runs to the end, and
    // the error asks for one byte more than remains, for its missing NUL.
    const void* nul = std::memchr(begin, 0, area.size() - pos);
    if (nul == nullptr) return fail(ReaderError::unexpected_eof(area.size() - pos + 1, "string"));
    const std::string_view text(begin,
                                static_cast<std::size_t>(static_cast<const char*>(nul) - begin));
    // The error offset is where the bad string starts within the area.
    if (!vantor::is_utf8(text)) return fail(ReaderError::invalid_text(pos, "string"));
    // Steps past the NUL to the next string's start. An empty area leaves the loop at once and
    // passes.
    pos += text.size() + 1;
  }
  return true;
}

}  // namespace

std::size_t AssetDatabase::slot_of(const ResourceKey& key) const noexcept {
  // The mask needs a power-of-two slot count. Because the table is at most half full, a free slot
  // always exists and probing stops.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(table_hash(key.data(), key.size())) & mask;
  while (slots_[slot] != 0 && records_[slots_[slot] - 1].key != key) slot = (slot + 1) & mask;
  return slot;
}

const DatabaseRecordNames* AssetDatabase::find(const ResourceKey& key) const noexcept {
  // A default-constructed database has no slots to probe.
  if (slots_.empty()) return nullptr;
  const std::uint32_t at = slots_[slot_of(key)];
  return at == 0 ? nullptr : &records_[at - 1].names;
}

std::filesystem::path find_asset_database(const std::vector<std::filesystem::path>& files) {
  std::filesystem::path p = files.empty() ? std::filesystem::path{} : files.front();
  for (;;) {
    // Example: for "x.pak", the folder "" is tried first, which checks "AssetDatabase.dat"
    // relative to the current folder. If the entry is absent, p becomes "" and "" is returned.
    if (p.empty() || (p.has_root_path() && p == p.root_path())) return p;  // no parent
    std::filesystem::path parent = p.parent_path();
    // The error_code overload does not throw; an error makes exists return false.
    std::error_code ec;  // an entry whose metadata cannot be read counts as absent
    if (std::filesystem::exists(parent / ASSET_DATABASE_FILE_NAME, ec)) return parent;
    p = std::move(parent);
  }
}

ReaderResult<AssetDatabase> parse_asset_database(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < DATABASE_HEADER_SIZE) {
    return fail(ReaderError::unexpected_eof(DATABASE_HEADER_SIZE, "database header"));
  }
  // The u32 at offset 0 is never read.
  const std::uint32_t table16_count = load_u32(bytes.data() + 4);
  const std::uint32_t table12_count = load_u32(bytes.data() + 8);
  const std::uint32_t record_count = load_u32(bytes.data() + 12);
  const std::uint32_t string_ref_count = load_u32(bytes.data() + 16);
  // The two skips are 32-bit products, as the game writes them.
  std::uint64_t pos = DATABASE_HEADER_SIZE;
  // The products wrap modulo 2^32. Example: a table16_count of 0x10000000 skips 0 bytes.
  pos += static_cast<std::uint32_t>(16u * table16_count);
  pos += static_cast<std::uint32_t>(12u * table12_count);
  const std::uint64_t size = bytes.size();
  // The skips can pass the end of the file. left is then clamped to 0 instead of wrapping, so any
  // record count fails below.
  const std::uint64_t left = pos <= size ? size - pos : 0;
  const std::uint64_t records_size = std::uint64_t{record_count} * DATABASE_RECORD_SIZE;
  if (records_size > left)
    return fail(ReaderError::unexpected_eof(records_size, "database records"));
  const std::uint64_t records_at = pos;
  pos += records_size;
  const std::uint64_t refs_size = std::uint64_t{string_ref_count} * 4;
  // This cannot underflow, because records_size <= left was checked above.
  if (refs_size > left - records_size) {
    return fail(ReaderError::unexpected_eof(refs_size, "database string references"));
  }
  const std::uint64_t refs_at = pos;
  pos += refs_size;
  // The string area is every byte after the references. When the references end at the file's end
  // the area is empty, and every offset check fails.
  const std::span<const std::uint8_t> area =
      pos < size ? bytes.subspan(pos) : std::span<const std::uint8_t>{};

  // The area is checked before it is copied, so is_string_start can rely on NUL-terminated
  // strings.
  if (auto walked = walk_strings(area); !walked) return fail(std::move(walked.error()));

  try {
    AssetDatabase db;
    // Records view this buffer. Moving a vector keeps its buffer, so the views survive when the
    // database is moved.
    db.strings_.assign(area.begin(), area.end());
    const std::span<const char> strings(db.strings_);
    // The slots stay at most half full; the record count is backed by 40 bytes each (above).
    db.slots_.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * std::size_t{record_count})), 0);
    db.records_.reserve(record_count);
    // Each distinct type offset gets one shared string, found by a linear search.
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const std::string>>> types;  // few
    for (std::uint32_t i = 0; i < record_count; ++i) {
      const std::uint8_t* record =
          bytes.data() + records_at + std::uint64_t{i} * DATABASE_RECORD_SIZE;
      const std::uint32_t name_offset = load_u32(record + 20);
      const std::uint32_t type_offset = load_u32(record + 24);
      if (!is_string_start(strings, name_offset)) {
        return fail(ReaderError::invalid_data(name_offset, "database name offset"));
      }
      if (!is_string_start(strings, type_offset)) {
        return fail(ReaderError::invalid_data(type_offset, "database type offset"));
      }
      DatabaseRecord r;
      std::memcpy(r.key.data(), record, r.key.size());
      // The view is measured up to the NUL that the string walk guaranteed.
      r.names.name = std::string_view(strings.data() + name_offset);  // ends at its NUL
      auto type = std::find_if(types.begin(), types.end(),
                               [&](const auto& t) { return t.first == type_offset; });
      if (type == types.end()) {
        types.emplace_back(type_offset,
                           std::make_shared<const std::string>(strings.data() + type_offset));
        type = types.end() - 1;
      }
      r.names.type_name = type->second;
      // Probes the table while it is being built; the result is either the key's existing slot or
      // a free one.
      const std::size_t slot = db.slot_of(r.key);
      if (db.slots_[slot] == 0) {
        db.records_.push_back(std::move(r));
        db.slots_[slot] = static_cast<std::uint32_t>(db.records_.size());
      } else {
        // The record keeps its first position, which records() exposes.
        db.records_[db.slots_[slot] - 1].names = std::move(r.names);  // a later record wins
      }
    }
    // References are checked but never stored.
    for (std::uint32_t i = 0; i < string_ref_count; ++i) {
      const std::uint32_t ref = load_u32(bytes.data() + refs_at + 4 * std::uint64_t{i});
      if (!is_string_start(strings, ref)) {
        return fail(ReaderError::invalid_data(ref, "database string reference"));
      }
    }
    return db;
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(bytes.size()));
  }
}

ReaderResult<AssetDatabase> load_asset_database(const std::filesystem::path& folder) {
  // Read errors pass through unchanged.
  auto bytes = read_whole_file(folder / ASSET_DATABASE_FILE_NAME);
  if (!bytes) return fail(std::move(bytes.error()));
  return parse_asset_database(*bytes);
}

}  // namespace duskreaver
