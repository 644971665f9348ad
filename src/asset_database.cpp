#include "asset_database.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include <vantor/core/unicode.h>

#include "data_file.h"

namespace duskreaver {

namespace {

std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The strings of the string area by start offset, each made a shared text on first use.
class StringArea {
 public:
  ReaderResult<bool> walk(std::span<const std::uint8_t> area) {
    std::size_t pos = 0;
    while (pos < area.size()) {
      const auto* begin = reinterpret_cast<const char*>(area.data() + pos);
      const void* nul = std::memchr(begin, 0, area.size() - pos);
      if (nul == nullptr) return fail(ReaderError::unexpected_eof(area.size() - pos + 1, "string"));
      const std::string_view text(begin, static_cast<const char*>(nul) - begin);
      if (!vantor::is_utf8(text)) return fail(ReaderError::invalid_text(pos, "string"));
      starts_.push_back(pos);
      texts_.push_back(text);
      pos += text.size() + 1;
    }
    shared_.resize(starts_.size());
    return true;
  }

  // The index of the string starting at `offset`, or -1.
  std::ptrdiff_t find(std::uint32_t offset) const {
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), offset);
    if (it == starts_.end() || *it != offset) return -1;
    return it - starts_.begin();
  }

  std::shared_ptr<const std::string> text(std::ptrdiff_t index) {
    auto& s = shared_[static_cast<std::size_t>(index)];
    if (!s) s = std::make_shared<const std::string>(texts_[static_cast<std::size_t>(index)]);
    return s;
  }

 private:
  std::vector<std::uint64_t> starts_;
  std::vector<std::string_view> texts_;
  std::vector<std::shared_ptr<const std::string>> shared_;
};

}  // namespace

std::size_t ResourceKeyHash::operator()(const ResourceKey& key) const noexcept {
  std::uint64_t a, b;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, key.data() + 8, 8);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a >> 29));
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

const DatabaseRecordNames* AssetDatabase::find(const ResourceKey& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

std::filesystem::path find_asset_database(const std::vector<std::filesystem::path>& files) {
  std::filesystem::path p = files.empty() ? std::filesystem::path{} : files.front();
  for (;;) {
    if (p.empty() || (p.has_root_path() && p == p.root_path())) return p;  // no parent
    std::filesystem::path parent = p.parent_path();
    std::error_code ec;  // an entry whose metadata cannot be read counts as absent
    if (std::filesystem::exists(parent / ASSET_DATABASE_FILE_NAME, ec)) return parent;
    p = std::move(parent);
  }
}

ReaderResult<AssetDatabase> parse_asset_database(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < DATABASE_HEADER_SIZE) {
    return fail(ReaderError::unexpected_eof(DATABASE_HEADER_SIZE, "database header"));
  }
  const std::uint32_t table16_count = load_u32(bytes.data() + 4);
  const std::uint32_t table12_count = load_u32(bytes.data() + 8);
  const std::uint32_t record_count = load_u32(bytes.data() + 12);
  const std::uint32_t string_ref_count = load_u32(bytes.data() + 16);
  // The two skips are 32-bit products, as the game writes them.
  std::uint64_t pos = DATABASE_HEADER_SIZE;
  pos += static_cast<std::uint32_t>(16u * table16_count);
  pos += static_cast<std::uint32_t>(12u * table12_count);
  const std::uint64_t size = bytes.size();
  const std::uint64_t left = pos <= size ? size - pos : 0;
  const std::uint64_t records_size = std::uint64_t{record_count} * DATABASE_RECORD_SIZE;
  if (records_size > left)
    return fail(ReaderError::unexpected_eof(records_size, "database records"));
  const std::uint64_t records_at = pos;
  pos += records_size;
  const std::uint64_t refs_size = std::uint64_t{string_ref_count} * 4;
  if (refs_size > left - records_size) {
    return fail(ReaderError::unexpected_eof(refs_size, "database string references"));
  }
  const std::uint64_t refs_at = pos;
  pos += refs_size;
  const std::span<const std::uint8_t> area =
      pos < size ? bytes.subspan(pos) : std::span<const std::uint8_t>{};

  try {
    StringArea strings;
    if (auto walked = strings.walk(area); !walked) return fail(std::move(walked.error()));

    AssetDatabase db;
    db.entries().reserve(record_count);  // backed by 40 bytes each, checked above
    for (std::uint32_t i = 0; i < record_count; ++i) {
      const std::uint8_t* record =
          bytes.data() + records_at + std::uint64_t{i} * DATABASE_RECORD_SIZE;
      const std::uint32_t name_offset = load_u32(record + 20);
      const std::uint32_t type_offset = load_u32(record + 24);
      const std::ptrdiff_t name = strings.find(name_offset);
      if (name < 0) return fail(ReaderError::invalid_data(name_offset, "database name offset"));
      const std::ptrdiff_t type = strings.find(type_offset);
      if (type < 0) return fail(ReaderError::invalid_data(type_offset, "database type offset"));
      ResourceKey key;
      std::memcpy(key.data(), record, key.size());
      db.entries().insert_or_assign(key,
                                    DatabaseRecordNames{strings.text(name), strings.text(type)});
    }
    for (std::uint32_t i = 0; i < string_ref_count; ++i) {
      const std::uint32_t ref = load_u32(bytes.data() + refs_at + 4 * std::uint64_t{i});
      if (strings.find(ref) < 0)
        return fail(ReaderError::invalid_data(ref, "database string reference"));
    }
    return db;
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(bytes.size()));
  }
}

ReaderResult<AssetDatabase> load_asset_database(const std::filesystem::path& folder) {
  auto bytes = read_whole_file(folder / ASSET_DATABASE_FILE_NAME);
  if (!bytes) return fail(std::move(bytes.error()));
  return parse_asset_database(*bytes);
}

}  // namespace duskreaver
