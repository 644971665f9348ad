/*
 * Reads resource indices and the member bytes they describe. read_index_file checks that the index
 * text is UTF-8, then read_index_entries walks its lines with for_each_line. Each line goes
 * through parse_index_line into an IndexLine, and make_resource_entry joins it with the names the
 * asset database holds for its key. read_member later opens the container's data file and takes a
 * member either from the entry's shared block or from the member's own range, passing packed bytes
 * through decompress_tile_stream. IndexLine::path borrows from the index text, so entries must be
 * made before that text is released.
 */
#include "resource_file.h"

#include <vantor/core/decimal.h>
#include <vantor/core/path.h>
#include <vantor/core/unicode.h>

#include <charconv>
#include <limits>
#include <new>

#include "asset_database.h"
#include "data_file.h"
#include "tile_stream.h"

namespace duskreaver {

namespace {

// Cuts `text` at `separator`, one piece per call; `done` once the last piece was taken.
struct Splitter {
  std::string_view rest;
  char separator;
  bool done = false;

  // Example: "a,,b" with ',' yields "a", "", "b", then nullopt; an empty text yields one empty
  // piece; a trailing separator yields a final empty piece.
  std::optional<std::string_view> next() {
    if (done) return std::nullopt;
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) {
      done = true;
      return rest;
    }
    std::string_view piece = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return piece;
  }
};

// Gives the value of one hexadecimal digit of either case, or -1 for any other character,
// including '+'.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A pair of a key group: two hexadecimal digits, or '+' and one digit.
std::optional<std::uint8_t> parse_hex_pair(char a, char b) {
  const int hi = hex_digit(a);
  const int lo = hex_digit(b);
  if (lo < 0) return std::nullopt;
  // The second character is checked before '+', so it must still be a digit: "+7" gives 7, while
  // "1f" gives 0x1f, which is 31.
  if (a == '+') return static_cast<std::uint8_t>(lo);
  if (hi < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi << 4 | lo);
}

// Every parse error is reported as InvalidData at position 0, with `what` as its only detail.
std::unexpected<ReaderError> malformed(std::string_view what) {
  return fail(ReaderError::invalid_data(0, std::string(what)));
}

ReaderResult<vantor::BulkBytes> read_stored(const DataFile& file, std::uint64_t offset,
                                                    std::uint32_t packed_size, std::uint32_t size) {
  // A packed size of 0 means the bytes are stored plainly, so exactly `size` bytes are read;
  // otherwise `packed_size` stored bytes are read and unpacked to `size`.
  if (packed_size == 0) return file.read_exact(offset, size);
  auto packed = file.read_exact(offset, packed_size);
  if (!packed) return packed;
  return decompress_tile_stream(*packed, size);
}

}  // namespace

// The data file sits beside the index: the same path with the extension changed to "dat".
std::filesystem::path ResourceContainer::data_path() const {
  return vantor::with_extension(path, "dat");
}

namespace {

ReaderResult<vantor::BulkBytes> read_member_bytes(const DataFile& file, const ResourceEntry& entry,
                                                  const ResourceMember& member) {
  // Members whose index is below block_member_count live in the shared block, and the whole block
  // is read and unpacked for each such member.
  if (member.index < entry.block_member_count) {
    auto block = read_stored(file, entry.block_offset, entry.block_packed_size, entry.block_size);
    if (!block) return block;
    // Clamping the start keeps an out-of-range block_offset from stepping past the block, after
    // which the size check fails unless the member is empty. Example: a 100-byte block with
    // block_offset 40 and size 30 gives bytes 40 to 70, while block_offset 90 with size 30 fails
    // as an unexpected end.
    const std::uint64_t start = std::min<std::uint64_t>(block->size(), member.block_offset);
    if (block->size() - start < member.size) {
      return fail(ReaderError::unexpected_eof(member.size, member.name));
    }
    // A member covering the whole block returns the block as it is instead of building a new
    // range.
    if (start == 0 && member.size == block->size()) return block;
    return vantor::BulkBytes(block->begin() + static_cast<std::ptrdiff_t>(start),
                             block->begin() + static_cast<std::ptrdiff_t>(start + member.size));
  }
  return read_stored(file, member.offset, member.packed_size, member.size);
}

}  // namespace

ReaderResult<vantor::BulkBytes> read_member(const ResourceEntry& entry,
                                            const ResourceMember& member) {
  // Each call opens the data file anew; callers reading many members can open it once and use the
  // DataFile overload.
  if (!entry.container) return fail(ReaderError::os(ENOENT, "no resource container"));
  auto file = DataFile::open(entry.container->data_path());
  if (!file) return fail(std::move(file.error()));
  return read_member(*file, entry, member);
}

ReaderResult<vantor::BulkBytes> read_member(const DataFile& file, const ResourceEntry& entry,
                                            const ResourceMember& member) {
  try {
    return read_member_bytes(file, entry, member);
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(member.size));
  }
}

ReaderResult<vantor::BulkBytes> read_member_by_name(const ResourceEntry& entry,
                                                            std::string_view name) {
  // A linear scan, so with duplicate names the first match wins.
  for (const ResourceMember& member : entry.members) {
    if (member.name == name) return read_member(entry, member);
  }
  return fail(ReaderError::missing_member(std::string(name)));
}

ReaderResult<ResourceKey> parse_resource_key(std::string_view text) {
  ResourceKey key{};
  // Groups are cut at '-'; an empty text gives one empty group, which then fails the length check.
  Splitter groups{text, '-'};
  for (unsigned g = 0;; ++g) {
    const auto group = groups.next();
    if (!group) break;
    if (g == 4) return malformed("key: a fifth group");
    // Characters past the first eight of a group are ignored.
    if (group->size() < 8) return malformed("key: a group shorter than eight characters");
    for (unsigned p = 0; p < 4; ++p) {
      // Example: group 0 spelled "11223344" stores 0x44 at key[0], 0x33 at key[1], 0x22 at key[2]
      // and 0x11 at key[3].
      const auto byte = parse_hex_pair((*group)[2 * p], (*group)[2 * p + 1]);
      if (!byte) return malformed("key: not a hexadecimal byte");
      key[4 * g + 3 - p] = *byte;  // the group spells a little-endian u32
    }
  }
  return key;
}

namespace {

ReaderResult<std::optional<IndexLine>> parse_line(std::string_view line) {
  Splitter fields{line, ','};
  std::string_view field[8];
  // Fields beyond the eighth are never read and are not rejected.
  for (auto& f : field) {
    const auto piece = fields.next();
    if (!piece) return malformed("index line: fewer than eight fields");
    f = *piece;
  }
  IndexLine out;
  const auto block_offset = vantor::parse_decimal<std::uint64_t>(field[1]);
  const auto size = vantor::parse_decimal<std::uint32_t>(field[2]);
  const auto block_size = vantor::parse_decimal<std::uint32_t>(field[3]);
  const auto block_packed_size = vantor::parse_decimal<std::uint32_t>(field[4]);
  const auto block_member_count = vantor::parse_decimal<std::uint64_t>(field[5]);
  if (!block_offset || !size || !block_size || !block_packed_size || !block_member_count) {
    return malformed("index line: a malformed number");
  }
  // Field 6 holds three '/'-separated counts; all three must parse, but only the second is used as
  // the member count.
  Splitter counts{field[6], '/'};
  std::optional<std::uint32_t> numbers[3];
  for (auto& n : numbers) {
    const auto piece = counts.next();
    if (!piece) return malformed("index line: member counts");
    n = vantor::parse_decimal<std::uint32_t>(*piece);
    if (!n) return malformed("index line: member counts");
  }
  const std::uint32_t member_count = *numbers[1];
  // A line with no members gives no entry, but its numeric fields up to here must still be valid;
  // its path and key are never checked.
  if (member_count == 0) return std::optional<IndexLine>{};

  // Members grow one by one with the tokens really present: a count never sizes a buffer.
  Splitter tokens{field[7], '/'};
  // Field 7 repeats five tokens per member: name, own offset, offset in the block, unpacked size
  // and packed size.
  for (std::uint32_t i = 0; i < member_count; ++i) {
    const auto name = tokens.next();
    // `done` being set after the name means the name was the last token, so its four numbers are
    // absent.
    if (!name || tokens.done) return malformed("index line: a missing member token");
    std::optional<std::string_view> t[4];
    for (auto& token : t) {
      token = tokens.next();
      if (!token) return malformed("index line: a missing member token");
    }
    const auto offset = vantor::parse_decimal<std::uint64_t>(*t[0]);
    const auto member_block_offset = vantor::parse_decimal<std::uint32_t>(*t[1]);
    const auto member_size = vantor::parse_decimal<std::uint32_t>(*t[2]);
    const auto packed_size = vantor::parse_decimal<std::uint32_t>(*t[3]);
    if (!offset || !member_block_offset || !member_size || !packed_size) {
      return malformed("index line: a malformed member number");
    }
    // The member's index is its position i, which read_member_bytes compares with
    // block_member_count.
    out.members.push_back(ResourceMember{std::string(*name), i, *offset, *member_block_offset,
                                         *member_size, *packed_size});
  }

  std::string_view pieces[3];
  std::string_view second_to_last;
  std::string_view last;
  std::size_t piece_count = 0;
  // While scanning, only the first three pieces and the last two are kept, so any number of pieces
  // may lie in between.
  Splitter path_pieces{field[0], '/'};
  while (const auto piece = path_pieces.next()) {
    if (piece_count < 3) pieces[piece_count] = *piece;
    second_to_last = last;
    last = *piece;
    ++piece_count;
  }
  // Example: "a/b/c/K/x" gives the path "c" and the key text "K"; with exactly three pieces,
  // "a/b/c", the path is "c" and the key is parsed from "b".
  if (piece_count < 3) return malformed("index line: fewer than three pieces in the first field");
  const auto key = parse_resource_key(second_to_last);
  if (!key) return fail(key.error());
  out.key = *key;
  // The path borrows from `line`, so the IndexLine must not outlive the text it was parsed from.
  out.path = pieces[2];
  out.block_offset = *block_offset;
  out.size = *size;
  out.block_size = *block_size;
  out.block_packed_size = *block_packed_size;
  out.block_member_count = *block_member_count;
  return std::optional<IndexLine>(std::move(out));
}

}  // namespace

ReaderResult<std::optional<IndexLine>> parse_index_line(std::string_view line) {
  try {
    return parse_line(line);
  } catch (const std::bad_alloc&) {
    // An allocation failure while parsing reports the line's length.
    return fail(ReaderError::out_of_memory(line.size()));
  }
}

namespace {

// Calls `f(line)` for every line of an index text, header included.
template <class F>
bool for_each_line(std::string_view text, F&& f) {
  // For an empty text `f` is never called. A final line feed produces no empty trailing line, but
  // blank lines in between are passed on as empty.
  while (!text.empty()) {
    const std::size_t at = text.find('\n');
    std::string_view line;
    if (at == std::string_view::npos) {
      line = text;  // the rest after the last line feed, unchanged
      text = {};
    } else {
      line = text.substr(0, at);
      // Only a carriage return directly before a line feed is dropped; one that ends the
      // unterminated rest stays.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      text.remove_prefix(at + 1);
    }
    // Returning false from `f` stops the walk at once and makes the result false.
    if (!f(line)) return false;
  }
  return true;
}

}  // namespace

ResourceEntry make_resource_entry(IndexLine&& line, const DatabaseRecordNames& names,
                                  const std::shared_ptr<const ResourceContainer>& container) {
  ResourceEntry e;
  // The name is copied, while the type name's shared pointer is shared with the database record.
  e.name = std::string(names.name);
  e.members = std::move(line.members);
  e.container = container;
  e.key = line.key;
  e.block_offset = line.block_offset;
  e.block_member_count = line.block_member_count;
  e.size = line.size;
  e.block_size = line.block_size;
  e.block_packed_size = line.block_packed_size;
  e.type_name = names.type_name;
  // Copying the borrowed path here ends the entry's dependence on the index text.
  e.path = std::string(line.path);
  return e;
}

std::vector<std::string_view> split_index_lines(std::string_view text) {
  // The views point into `text` and stay valid only as long as it does.
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

ReaderResult<std::vector<ResourceEntry>> read_index_entries(
    std::string_view text, const std::shared_ptr<const ResourceContainer>& container,
    const AssetDatabase& database) try {
  std::vector<ResourceEntry> entries;
  // for_each_line reports only a bool, so the lambda keeps the first parse error here to return
  // it.
  std::optional<ReaderError> error;
  bool header = true;
  for_each_line(text, [&](std::string_view line) {
    // The first line is skipped whatever it contains.
    if (header) {
      header = false;
      return true;
    }
    // A blank line inside the index has fewer than eight fields, so it fails the whole index.
    auto parsed = parse_index_line(line);
    if (!parsed) {
      error = std::move(parsed.error());
      return false;
    }
    if (!*parsed) return true;  // no members
    const DatabaseRecordNames* names = database.find((*parsed)->key);
    if (names == nullptr) return true;  // not in the database: skipped
    entries.push_back(make_resource_entry(std::move(**parsed), *names, container));
    return true;
  });
  if (error) return fail(std::move(*error));
  return entries;
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(text.size()));
}

ReaderResult<std::vector<ResourceEntry>> read_index_file(
    const std::shared_ptr<const ResourceContainer>& container, const AssetDatabase& database) {
  // `container` must be non-null, since its path is read directly.
  auto bytes = read_whole_file(container->path);
  if (!bytes) return fail(std::move(bytes.error()));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The UTF-8 check runs over the whole file before any line is parsed, so one bad byte fails the
  // index.
  if (!vantor::is_utf8(text)) return fail(ReaderError::invalid_text(0, container->path.string()));
  return read_index_entries(text, container, database);
}

}  // namespace duskreaver
