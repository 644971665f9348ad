/*
 * Writes a fake game install to disk so that tests can read it back. For each index, every asset
 * becomes one CSV line, and its member bytes are appended to a data file for that index. The bytes
 * are stored plainly or tile-packed, either inside a shared block or by themselves. The database
 * records from all indices, plus any extra records, then go into one AssetDatabase.dat built by
 * make_asset_database.
 */
#include "fake_game.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace duskreaver::testing {

namespace {

// Appends v as four bytes, least significant first, so 0x01020304 becomes 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Plain data comes back unchanged; Tiles data is encoded as a GDeflate tile stream with the game's
// options, so its stored size usually differs from the input size.
std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& data, Packing packing,
                               const gdeflate_test::StreamOptions& options) {
  if (packing == Packing::Plain) return data;
  return gdeflate_test::encode_tile_stream(data, options);
}

}  // namespace

ResourceKey make_key(std::uint32_t seed) {
  ResourceKey key{};
  // The seed is spread by a multiply and an add, then each key byte takes the low eight bits of
  // the state after three xorshift steps.
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (auto& b : key) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return key;
}

std::string key_text(const ResourceKey& key) {
  std::string out;
  for (int g = 0; g < 4; ++g) {
    if (g) out += '-';
    // Within a group the bytes go from highest index to lowest, so key bytes 01 02 03 04 print as
    // "04030201", the hex of a little-endian u32.
    for (int k = 3; k >= 0; --k) out += fmt::format("{:02X}", key[4 * g + k]);
  }
  return out;
}

std::vector<std::uint8_t> make_asset_database(const std::vector<FakeRecord>& records) {
  std::vector<std::uint8_t> area;
  std::map<std::string, std::uint32_t> offsets;
  // Returns the offset of s in the string area, appending it with a NUL only the first time, so a
  // string used by several records is stored once.
  auto string_offset = [&](const std::string& s) {
    auto it = offsets.find(s);
    if (it != offsets.end()) return it->second;
    const auto at = static_cast<std::uint32_t>(area.size());
    area.insert(area.end(), s.begin(), s.end());
    area.push_back(0);
    offsets.emplace(s, at);
    return at;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
  for (const auto& r : records)
    names.emplace_back(string_offset(r.name), string_offset(r.type_name));

  std::vector<std::uint8_t> out;
  // The header is five u32 words: a skipped word, the two table counts, the record count and the
  // string count. The two tables are then filled with 16 * 2 + 12 * 3 = 68 bytes of 0xEE.
  const std::uint32_t table16 = 2, table12 = 3;
  put32(out, 0x31424441);  // skipped word
  put32(out, table16);
  put32(out, table12);
  put32(out, static_cast<std::uint32_t>(records.size()));
  put32(out, static_cast<std::uint32_t>(offsets.size()));
  out.insert(out.end(), 16 * table16 + 12 * table12, 0xEE);
  // Each record is the key, a filler word, the name and type offsets into the string area, and 12
  // filler bytes.
  for (std::size_t i = 0; i < records.size(); ++i) {
    out.insert(out.end(), records[i].key.begin(), records[i].key.end());
    put32(out, 0xAAAAAAAA);
    put32(out, names[i].first);
    put32(out, names[i].second);
    out.insert(out.end(), 12, 0xBB);
  }
  // This table follows std::map order, which sorts by string text, not by position in the area.
  // Names "a" and "b", both of type "T", give area "a\0T\0b\0" but a table of 2, 0, 4.
  for (const auto& [text, at] : offsets) put32(out, at);
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so failing to open the file also throws here.
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  write_bytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

WrittenGame write_fake_game(const std::filesystem::path& folder, const FakeGame& game) {
  std::filesystem::create_directories(folder);
  WrittenGame written;
  written.folder = folder;
  std::vector<FakeRecord> records;
  for (const auto& index : game.indices) {
    std::vector<std::uint8_t> data;
    std::string text =
        "path,block_offset,size,block_size,block_packed_size,block_member_count,counts,members\n";
    // Each asset adds one CSV line and appends its bytes to the data file in order: the packed
    // shared block first, then each member stored by itself.
    for (const auto& asset : index.assets) {
      if (asset.in_database) records.push_back({asset.key, asset.name, asset.type_name});
      std::size_t block_members = 0;
      // Block members must form a prefix of the member list; a block member after a non-block one
      // throws std::logic_error.
      while (block_members < asset.members.size() && asset.members[block_members].in_block)
        ++block_members;
      for (std::size_t i = block_members; i < asset.members.size(); ++i) {
        if (asset.members[i].in_block) throw std::logic_error("block members must come first");
      }
      std::vector<std::uint8_t> block;
      std::vector<std::uint32_t> member_block_offsets;
      for (std::size_t i = 0; i < block_members; ++i) {
        member_block_offsets.push_back(static_cast<std::uint32_t>(block.size()));
        block.insert(block.end(), asset.members[i].data.begin(), asset.members[i].data.end());
      }
      // Taken even without block members; the block is then empty and this equals the data offset
      // of the asset's first own member.
      const std::uint64_t block_offset = data.size();
      std::uint32_t block_packed = 0;
      if (block_members > 0) {
        const auto stored = pack(block, asset.block_packing, game.packing_options);
        // The packed size stays 0 for Plain data and is the stored size only for Tiles; the CSV
        // line carries the unpacked size in its own field.
        if (asset.block_packing == Packing::Tiles)
          block_packed = static_cast<std::uint32_t>(stored.size());
        data.insert(data.end(), stored.begin(), stored.end());
      }
      std::string members;
      for (std::size_t i = 0; i < asset.members.size(); ++i) {
        const FakeMember& m = asset.members[i];
        std::uint64_t offset = 0;
        std::uint32_t packed = 0;
        std::uint32_t in_block_offset = 0;
        // A block member keeps offset 0 and is found by its offset inside the unpacked block; any
        // other member gets its data file offset and an in-block offset of 0.
        if (i < block_members) {
          in_block_offset = member_block_offsets[i];
        } else {
          offset = data.size();
          const auto stored = pack(m.data, m.packing, game.packing_options);
          if (m.packing == Packing::Tiles) packed = static_cast<std::uint32_t>(stored.size());
          data.insert(data.end(), stored.begin(), stored.end());
        }
        if (i) members += '/';
        members +=
            fmt::format("{}/{}/{}/{}/{}", m.name, offset, in_block_offset, m.data.size(), packed);
      }
      // The path is "res/<key text>/<path piece>", the counts field is always "1/<member
      // count>/0", and the members are five-part groups joined by '/'.
      text += fmt::format("res/{}/{},{},{},{},{},{},1/{}/0,{}\n", key_text(asset.key),
                          asset.path_piece, block_offset, asset.size, block.size(), block_packed,
                          block_members, asset.members.size(), members);
    }
    for (const auto& line : index.extra_lines) text += line + "\n";
    const auto index_path = folder / index.file_name;
    write_text(index_path, text);
    // The data bytes go to the path the container derives from the index file, so each index
    // yields two files.
    write_bytes(ResourceContainer{index_path}.data_path(), data);
    written.indices.push_back(index_path);
  }
  // Extra records follow every index record, so they come last in the database.
  records.insert(records.end(), game.extra_records.begin(), game.extra_records.end());
  written.database = folder / "AssetDatabase.dat";
  write_bytes(written.database, make_asset_database(records));
  return written;
}

std::vector<std::string> file_listing(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(e.path().lexically_relative(root).generic_string());
  }
  // Sorted so that listings compare equal whatever order the directory iteration yields.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace duskreaver::testing
