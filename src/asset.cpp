/*
 * Turns resource entries into compact Asset records and rebuilds entries from them. pack_entry
 * writes the name, optional raw-file texts, block numbers and members into one byte buffer with
 * PackedWriter; the getters and entry() read it back with PackedReader and read_head, so the write
 * and read order of the fields must stay identical. Classification maps an entry's database type
 * name to a kind, reads at most one header member through read_header, and builds the record with
 * its Info numbers. classify_entries and classify_index run that per entry in parallel runs, and
 * the first error recorded becomes the result.
 */
#include "asset.h"

#include <fmt/format.h>
#include <vantor/core/hash.h>
#include <vantor/core/saturating_cast.h>
#include <vantor/threads/parallel.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <expected>
#include <new>

#include "data_file.h"

namespace duskreaver {

namespace {

// The database type names of the kinds other than raw files, by their code in a record.
constexpr std::array<std::string_view, 7> TYPE_NAMES = {
    "Texture",        "MergeMesh",        "StaticMesh", "SkeletalMesh",
    "BlendShapeMesh", "MaterialInstance", "Motion"};
// Marks a type name outside TYPE_NAMES; type_text clamps it, like any code of 7 or more, to the
// shared empty string.
constexpr std::uint8_t NO_TYPE_CODE = 0xFF;

// Linear search by exact text: "Texture" gives 0, "Motion" gives 6, and a null or unknown name
// gives NO_TYPE_CODE.
std::uint8_t type_code(const std::shared_ptr<const std::string>& type_name) {
  if (!type_name) return NO_TYPE_CODE;
  for (std::size_t i = 0; i < TYPE_NAMES.size(); ++i) {
    if (*type_name == TYPE_NAMES[i]) return static_cast<std::uint8_t>(i);
  }
  return NO_TYPE_CODE;
}

// The shared texts of the type codes, made once.
const std::shared_ptr<const std::string>& type_text(std::uint8_t code) {
  // Built on the first call only, since a function-local static is initialized once, even with
  // several threads calling at the same time; the extra last slot holds an empty string.
  static const auto texts = [] {
    std::array<std::shared_ptr<const std::string>, TYPE_NAMES.size() + 1> t;
    for (std::size_t i = 0; i < TYPE_NAMES.size(); ++i) {
      t[i] = std::make_shared<const std::string>(TYPE_NAMES[i]);
    }
    t.back() = std::make_shared<const std::string>();
    return t;
  }();
  // The clamp sends NO_TYPE_CODE (255) to index 7, the empty string, so entry() never hands out a
  // null type name for a non-raw record.
  return texts[std::min<std::size_t>(code, TYPE_NAMES.size())];
}

// --- the packed part of a record ---
//
//   varint name length, name bytes
//   raw files: varint type length, type bytes, varint path length, path bytes
//   varint block_offset, block_member_count, size, block_size, block_packed_size
//   varint member count, then per member:
//     one byte: bit 0 set when the offset is where the previous member's stored bytes end (the
//     first member: where the shared block ends), bit 1 set when the packed size is 0, bits 2-7
//     the name's code (0: the name follows as varint length and bytes; k: MEMBER_NAMES[k - 1])
//     varint offset (unless bit 0), block_offset, size, packed_size (unless bit 1), [name]

constexpr std::uint8_t OFFSET_FOLLOWS_PREVIOUS = 0x01;
// Set when the member's packed size is 0, so no packed-size varint is written for it.
constexpr std::uint8_t NOT_PACKED = 0x02;
// The name code takes bits 2 to 7, above the two flags.
constexpr unsigned NAME_CODE_SHIFT = 2;
constexpr std::size_t MIP_NAMES = 32;  // "mip0.img" .. "mip31.img"

// Member names that take a one-byte code.
const std::array<std::string, 6 + MIP_NAMES>& member_names() {
  // Indices 0 to 5 hold the fixed names (codes 1 to 6) and indices 6 to 37 hold "mip0.img" to
  // "mip31.img" (codes 7 to 38), so code k is always names[k - 1].
  static const auto names = [] {
    std::array<std::string, 6 + MIP_NAMES> n{"Image.img",    "modeldata.mdl", "materialmap.bin",
                                             "Material.dat", "Instance.dat",  "animdata.mot"};
    for (std::size_t i = 0; i < MIP_NAMES; ++i) n[6 + i] = fmt::format("mip{}.img", i);
    return n;
  }();
  return names;
}
// The highest code, 38, shifted left by two still fits in one byte with both flag bits free.
static_assert(6 + MIP_NAMES < 64, "name codes fit in six bits");

// The one-byte code of `name` (1 to 38), or 0 when it has none.
std::uint8_t member_name_code(std::string_view name) {
  // Example: "mip12.img" gives digits = substr(3, 9 - 7) = "12", level 12 and code 19, and
  // member_names()[18] is "mip12.img" again. "mip.img" gives empty digits and code 0.
  if (name.starts_with("mip") && name.ends_with(".img")) {
    // "mip{i}.img" for i below 32, written without leading zeros.
    const std::string_view digits = name.substr(3, name.size() - 7);
    // Leading zeros are rejected so that a coded name rebuilds byte for byte; "mip05.img" gets
    // code 0 and is stored as text.
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return 0;
    std::size_t level = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return 0;
      level = level * 10 + static_cast<std::size_t>(c - '0');
    }
    // Levels 32 to 99 have no code and are written out as text.
    return level < MIP_NAMES ? static_cast<std::uint8_t>(7 + level) : 0;
  }
  const auto& names = member_names();
  // Only the six fixed names are searched here, because every mip name was settled by the branch
  // above.
  for (std::size_t i = 0; i < 6; ++i) {
    if (names[i] == name) return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

// The constructor clears the target vector, so each record is written into an empty buffer.
class PackedWriter {
 public:
  explicit PackedWriter(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }
  // Seven bits per byte, lowest group first, high bit set while more bytes follow. Example: 300
  // becomes 0xAC 0x02; the cast keeps the low seven bits plus the continuation flag.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void byte(std::uint8_t b) { out_.push_back(b); }
  // A length varint, then the raw bytes with no terminator.
  void text(std::string_view s) {
    varint(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads what PackedWriter wrote; the bytes are the record's own, so they are trusted.
class PackedReader {
 public:
  explicit PackedReader(const std::uint8_t* p) : p_(p) {}
  // Reverses PackedWriter::varint with no bounds check: 0xAC 0x02 gives 0x2C | (2 << 7) = 300.
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t b = *p_++;
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if (b < 0x80) return v;
    }
  }
  std::uint8_t byte() { return *p_++; }
  // The view points into the record's buffer and is valid only while that buffer lives.
  std::string_view text() {
    const auto n = static_cast<std::size_t>(varint());
    const std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const std::uint8_t* p_;
};

// The end of what a member (or the shared block) stores in the data file.
std::uint64_t stored_end(std::uint64_t offset, std::uint32_t packed_size, std::uint32_t size) {
  // A packed member occupies packed_size bytes on disk and an unpacked one size bytes. Example:
  // offset 1000, packed size 0, size 64 gives 1064.
  return offset + (packed_size != 0 ? packed_size : size);
}

// The thread_local scratch keeps its capacity between calls on one thread, so only the final
// exact-size copy is a new allocation; make_unique_for_overwrite leaves the bytes uninitialized,
// and the memcpy fills all of them.
std::unique_ptr<std::uint8_t[]> pack_entry(const ResourceEntry& entry, bool raw_file) {
  thread_local std::vector<std::uint8_t> scratch;
  PackedWriter w(scratch);
  w.text(entry.name);
  if (raw_file) {
    w.text(entry.type_name ? std::string_view(*entry.type_name) : std::string_view());
    w.text(entry.path);
  }
  w.varint(entry.block_offset);
  w.varint(entry.block_member_count);
  w.varint(entry.size);
  w.varint(entry.block_size);
  w.varint(entry.block_packed_size);
  w.varint(entry.members.size());
  // Starting from the shared block's end lets the first member that directly follows the block
  // omit its offset.
  std::uint64_t previous_end =
      stored_end(entry.block_offset, entry.block_packed_size, entry.block_size);
  for (const ResourceMember& m : entry.members) {
    const std::uint8_t code = member_name_code(m.name);
    std::uint8_t flags = static_cast<std::uint8_t>(code << NAME_CODE_SHIFT);
    // Example: block offset 4096, block packed size 0, block size 512 give previous_end 4608, so a
    // member at 4608 gets the flag and stores no offset.
    if (m.offset == previous_end) flags |= OFFSET_FOLLOWS_PREVIOUS;
    if (m.packed_size == 0) flags |= NOT_PACKED;
    w.byte(flags);
    if (!(flags & OFFSET_FOLLOWS_PREVIOUS)) w.varint(m.offset);
    w.varint(m.block_offset);
    w.varint(m.size);
    if (!(flags & NOT_PACKED)) w.varint(m.packed_size);
    // An uncoded name comes after the numbers, the same position where entry() reads it.
    if (code == 0) w.text(m.name);
    // Each member's end is computed from its own numbers, so a chain of contiguous members saves
    // every offset after the first.
    previous_end = stored_end(m.offset, m.packed_size, m.size);
  }
  auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(scratch.size());
  std::memcpy(packed.get(), scratch.data(), scratch.size());
  return packed;
}

// The fields of the packed part up to the members.
struct PackedHead {
  std::string_view name;
  std::string_view type_name;
  std::string_view path;
  std::uint64_t block_offset = 0;
  std::uint64_t block_member_count = 0;
  std::uint32_t size = 0;
  std::uint32_t block_size = 0;
  std::uint32_t block_packed_size = 0;
};

// Mirrors pack_entry field for field. raw_file must match the flag used when packing, otherwise
// every later field is read from the wrong position; each caller takes it from kind_.
PackedHead read_head(PackedReader& r, bool raw_file) {
  PackedHead h;
  h.name = r.text();
  if (raw_file) {
    h.type_name = r.text();
    h.path = r.text();
  }
  h.block_offset = r.varint();
  h.block_member_count = r.varint();
  h.size = static_cast<std::uint32_t>(r.varint());
  h.block_size = static_cast<std::uint32_t>(r.varint());
  h.block_packed_size = static_cast<std::uint32_t>(r.varint());
  return h;
}

// memcpy allows unaligned positions and reads in host byte order; each caller checks the span's
// length first.
std::uint32_t load_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

}  // namespace

// The return after the switch covers values outside the enumerators.
std::string_view kind_name(AssetKind kind) noexcept {
  switch (kind) {
    case AssetKind::Image:
      return "Image";
    case AssetKind::Model:
      return "Model";
    case AssetKind::Material:
      return "Material";
    case AssetKind::Animation:
      return "Animation";
    case AssetKind::RawFile:
      return "Raw File";
  }
  return "Raw File";
}

// --- Asset ---

static_assert(sizeof(Asset) == 64, "the record stays at one cache line");

// The initializer order matters: container_ takes the entry's container, the rest of the entry is
// packed, and id_ is set in the body because asset_id reads kind_, key_ and the packed texts. Raw
// files keep their type name as packed text, so their type code is NO_TYPE_CODE.
Asset::Asset(AssetKind kind, ResourceEntry&& entry, AssetStatus status, std::uint32_t a,
             std::uint32_t b)
    : container_(std::move(entry.container)),
      packed_(pack_entry(entry, kind == AssetKind::RawFile)),
      key_(entry.key),
      a_(a),
      b_(b),
      status_(static_cast<std::uint32_t>(status)),
      kind_(kind),
      type_code_(kind == AssetKind::RawFile ? NO_TYPE_CODE : type_code(entry.type_name)) {
  id_ = asset_id(*this);
}

Asset Asset::image(ResourceEntry entry, AssetStatus status, std::uint32_t width,
                   std::uint32_t height) {
  return Asset(AssetKind::Image, std::move(entry), status, width, height);
}

Asset Asset::model(ResourceEntry entry, AssetStatus status, std::uint32_t mesh_count,
                   std::uint32_t bone_count) {
  return Asset(AssetKind::Model, std::move(entry), status, mesh_count, bone_count);
}

Asset Asset::material(ResourceEntry entry, AssetStatus status) {
  return Asset(AssetKind::Material, std::move(entry), status, 0, 0);
}

Asset Asset::animation(ResourceEntry entry, AssetStatus status, float frame_rate,
                       std::uint32_t frame_count) {
  // The float is kept bit for bit in the 32-bit slot a_, and frame_rate() converts it back.
  return Asset(AssetKind::Animation, std::move(entry), status,
               std::bit_cast<std::uint32_t>(frame_rate), frame_count);
}

Asset Asset::raw_file(ResourceEntry entry) {
  return Asset(AssetKind::RawFile, std::move(entry), AssetStatus::Loaded, 0, 0);
}

// An atomic cannot be moved, so the status word is loaded and copied into the new atomic.
Asset::Asset(Asset&& other) noexcept
    : container_(std::move(other.container_)),
      packed_(std::move(other.packed_)),
      id_(other.id_),
      key_(other.key_),
      a_(other.a_),
      b_(other.b_),
      status_(other.status_.load(std::memory_order_relaxed)),
      kind_(other.kind_),
      type_code_(other.type_code_) {}

Asset& Asset::operator=(Asset&& other) noexcept {
  container_ = std::move(other.container_);
  packed_ = std::move(other.packed_);
  id_ = other.id_;
  key_ = other.key_;
  a_ = other.a_;
  b_ = other.b_;
  status_.store(other.status_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  kind_ = other.kind_;
  type_code_ = other.type_code_;
  return *this;
}

Asset::~Asset() = default;

// The name is the first packed field, so one text read suffices.
std::string_view Asset::name() const noexcept { return PackedReader(packed_.get()).text(); }

std::uint32_t Asset::size() const noexcept {
  PackedReader r(packed_.get());
  return read_head(r, kind_ == AssetKind::RawFile).size;
}

std::string_view Asset::type_name() const noexcept {
  // Other kinds packed no type or path texts, so reading their head as a raw file would misread
  // the buffer.
  if (kind_ != AssetKind::RawFile) return {};
  PackedReader r(packed_.get());
  return read_head(r, true).type_name;
}

std::string_view Asset::path() const noexcept {
  if (kind_ != AssetKind::RawFile) return {};
  PackedReader r(packed_.get());
  return read_head(r, true).path;
}

float Asset::frame_rate() const noexcept {
  return kind_ == AssetKind::Animation ? std::bit_cast<float>(a_) : 0.0f;
}

// Rebuilds the entry by decoding the packed members in order, taking each implied offset from the
// end of the block or member before it.
ResourceEntry Asset::entry() const {
  const bool raw_file = kind_ == AssetKind::RawFile;
  PackedReader r(packed_.get());
  const PackedHead h = read_head(r, raw_file);
  ResourceEntry e;
  e.name = std::string(h.name);
  e.container = container_;
  e.key = key_;
  e.block_offset = h.block_offset;
  e.block_member_count = h.block_member_count;
  e.size = h.size;
  e.block_size = h.block_size;
  e.block_packed_size = h.block_packed_size;
  // Raw files get a new string of their packed type; other kinds share the static text of their
  // code.
  e.type_name = raw_file ? std::make_shared<const std::string>(h.type_name) : type_text(type_code_);
  e.path = std::string(h.path);
  const auto count = static_cast<std::size_t>(r.varint());
  e.members.reserve(count);
  std::uint64_t previous_end = stored_end(h.block_offset, h.block_packed_size, h.block_size);
  for (std::size_t i = 0; i < count; ++i) {
    ResourceMember m;
    // The index is the member's position in the packed list, which keeps the entry's member order.
    m.index = i;
    const std::uint8_t flags = r.byte();
    m.offset = (flags & OFFSET_FOLLOWS_PREVIOUS) ? previous_end : r.varint();
    m.block_offset = static_cast<std::uint32_t>(r.varint());
    m.size = static_cast<std::uint32_t>(r.varint());
    m.packed_size = (flags & NOT_PACKED) ? 0 : static_cast<std::uint32_t>(r.varint());
    const unsigned code = flags >> NAME_CODE_SHIFT;
    // Example: flags 0x4E is code 19 with NOT_PACKED set, so the offset is read, the packed size
    // is 0 and the name is member_names()[18], "mip12.img".
    m.name = code == 0 ? std::string(r.text()) : member_names()[code - 1];
    previous_end = stored_end(m.offset, m.packed_size, m.size);
    e.members.push_back(std::move(m));
  }
  return e;
}

// Called from the constructor once packing is done. Non-raw records hash their 16 key bytes; raw
// files hash the joined text, so type "T", path "p" and name "n" hash "T/p/n".
AssetId asset_id(const Asset& asset) {
  if (asset.kind() != AssetKind::RawFile)
    return vantor::xxh3_64(asset.key().data(), asset.key().size());
  return vantor::xxh3_64(fmt::format("{}/{}/{}", asset.type_name(), asset.path(), asset.name()));
}

std::string asset_name(const Asset& asset) { return std::string(asset.name()); }

// The positions match the byte order of the kind_name strings, so sorting by this number gives the
// same order as asset_before.
std::uint8_t kind_order(AssetKind kind) noexcept {
  switch (kind) {
    case AssetKind::Animation:
      return 0;
    case AssetKind::Image:
      return 1;
    case AssetKind::Material:
      return 2;
    case AssetKind::Model:
      return 3;
    case AssetKind::RawFile:
      return 4;
  }
  return 4;
}

bool asset_before(AssetKind a_kind, std::string_view a_name, AssetKind b_kind,
                  std::string_view b_name) noexcept {
  // Kinds are ordered by their names, not their enum values: Animation, the fourth enumerator,
  // comes before Image, the first.
  const int by_kind = kind_name(a_kind).compare(kind_name(b_kind));
  if (by_kind != 0) return by_kind < 0;
  return a_name < b_name;  // std::string_view compares bytes as unsigned char
}

bool compare_assets(const Asset& a, const Asset& b) noexcept {
  return asset_before(a.kind(), a.name(), b.kind(), b.name());
}

// --- classification ---

ReaderResult<ImageInfo> read_image_info(std::span<const std::uint8_t> member) {
  // The mip count at byte 4 sets where the descriptor fields sit. Example: 3 mips give descriptor
  // 32, so 52 bytes are required, the height is at 44 and the width at 48.
  if (member.size() < 8)
    return fail(ReaderError::unexpected_eof(8, std::string(IMAGE_HEADER_MEMBER)));
  const std::uint32_t mip_count = load_u32(member, 4);
  // The game computes the size of the mip table in 32 bits.
  const std::uint64_t descriptor = 8 + std::uint64_t{static_cast<std::uint32_t>(8u * mip_count)};
  // The check is done in 64 bits, so descriptor + 20 cannot wrap; the width read ends exactly at
  // descriptor + 20.
  if (member.size() < descriptor + 20) {
    return fail(ReaderError::unexpected_eof(descriptor + 20, std::string(IMAGE_HEADER_MEMBER)));
  }
  ImageInfo info;
  info.height = load_u32(member, static_cast<std::size_t>(descriptor + 12));
  info.width = load_u32(member, static_cast<std::size_t>(descriptor + 16));
  return info;
}

ReaderResult<ModelInfo> read_model_info(std::span<const std::uint8_t> member) {
  // At least 128 bytes are required, although only the mesh count at 52 and the bone count at 16
  // are read.
  if (member.size() < MODEL_HEADER_SIZE) {
    return fail(ReaderError::unexpected_eof(MODEL_HEADER_SIZE, std::string(MODEL_HEADER_MEMBER)));
  }
  return ModelInfo{load_u32(member, 52), load_u32(member, 16)};
}

ReaderResult<AnimationInfo> read_animation_info(std::span<const std::uint8_t> member) {
  if (member.size() < ANIMATION_HEADER_SIZE) {
    return fail(
        ReaderError::unexpected_eof(ANIMATION_HEADER_SIZE, std::string(ANIMATION_HEADER_MEMBER)));
  }
  AnimationInfo info;
  // The frame rate is at 12, the duration at 16 and the curve count at 20. Example: rate 30 and
  // duration 2.51 give ceil(75.3) = 76 frames.
  info.frame_rate = std::bit_cast<float>(load_u32(member, 12));
  const float duration = std::bit_cast<float>(load_u32(member, 16));
  info.curve_count = load_u32(member, 20);
  // A damaged header may give any float: NaN and negative counts become 0, huge ones the most.
  info.frame_count = vantor::saturating_cast<std::uint32_t>(std::ceil(duration * info.frame_rate));
  return info;
}

namespace {

// Returns the first member whose name matches exactly, or null.
const ResourceMember* find_member(const ResourceEntry& entry, std::string_view name) {
  for (const ResourceMember& m : entry.members) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// The header member `name` of `entry`: none when the entry has no such member.
ReaderResult<std::optional<vantor::BulkBytes>> read_header(const ResourceEntry& entry,
                                                           std::string_view name,
                                                           const DataFile* data_file) {
  const ResourceMember* member = find_member(entry, name);
  // A missing member is a success holding an empty optional, which callers turn into a placeholder
  // rather than an error.
  if (member == nullptr) return std::optional<vantor::BulkBytes>{};
  // With a shared handle the read goes through the file that is already open; without one,
  // read_member opens the entry's file itself.
  auto bytes = data_file ? read_member(*data_file, entry, *member) : read_member(entry, *member);
  if (!bytes) return fail(std::move(bytes.error()));
  return std::optional<vantor::BulkBytes>(std::move(*bytes));
}

// The asset `make` builds from `entry` and the numbers `read` takes from its header member
// `name`, or from no numbers (null) when the entry has no such member.
template <class Read, class Make>
ReaderResult<std::optional<Asset>> with_header(ResourceEntry&& entry, std::string_view name,
                                               const DataFile* data_file, Read read, Make make) {
  // Three outcomes: a failed read is the error, a missing member gives make a null info, and a
  // present member is parsed by read, whose error for a short header is returned.
  auto header = read_header(entry, name, data_file);
  if (!header) return fail(std::move(header.error()));
  if (!*header) return std::optional<Asset>(make(std::move(entry), nullptr));
  const auto info = read(**header);
  if (!info) return fail(info.error());
  return std::optional<Asset>(make(std::move(entry), &*info));
}

enum class TypeKind : std::uint8_t { Image, Model, Material, Animation, Other };

// All four mesh types map to Model; a null or unknown name becomes Other and so a raw-file
// candidate.
TypeKind kind_of_type(const std::shared_ptr<const std::string>& type_name) {
  if (!type_name) return TypeKind::Other;
  const std::string_view t = *type_name;
  if (t == "Motion") return TypeKind::Animation;
  if (t == "Texture") return TypeKind::Image;
  if (t == "MergeMesh" || t == "StaticMesh" || t == "SkeletalMesh" || t == "BlendShapeMesh") {
    return TypeKind::Model;
  }
  if (t == "MaterialInstance") return TypeKind::Material;
  return TypeKind::Other;
}

}  // namespace

ReaderResult<std::optional<Asset>> classify_entry(ResourceEntry entry, std::uint32_t load_settings,
                                                  const DataFile* data_file) {
  using vantor::app::LoadSettings;
  using Result = std::optional<Asset>;
  // RAW_FILES_ONLY sends every entry to Other, so no header is read and every entry becomes a raw
  // file.
  const TypeKind type = (load_settings & LoadSettings::RAW_FILES_ONLY)
                            ? TypeKind::Other
                            : kind_of_type(entry.type_name);
  switch (type) {
    case TypeKind::Other:
      // Without either raw-file flag the entry is dropped as an empty optional, not as an error.
      if (!(load_settings & (LoadSettings::RAW_FILES_ONLY | LoadSettings::LOAD_RAW_FILES))) {
        return Result{};
      }
      return Result(Asset::raw_file(std::move(entry)));
    case TypeKind::Material: {
      // Materials read no header; either data member makes them Loaded.
      const bool has_data =
          find_member(entry, MATERIAL_MEMBER) || find_member(entry, MATERIAL_INSTANCE_MEMBER);
      return Result(Asset::material(std::move(entry),
                                    has_data ? AssetStatus::Loaded : AssetStatus::Placeholder));
    }
    case TypeKind::Image:
      return with_header(std::move(entry), IMAGE_HEADER_MEMBER, data_file, read_image_info,
                         [](ResourceEntry&& e, const ImageInfo* info) {
                           if (!info)
                             return Asset::image(std::move(e), AssetStatus::Placeholder, 0, 0);
                           return Asset::image(std::move(e), AssetStatus::Loaded, info->width,
                                               info->height);
                         });
    case TypeKind::Model:
      return with_header(std::move(entry), MODEL_HEADER_MEMBER, data_file, read_model_info,
                         [](ResourceEntry&& e, const ModelInfo* info) {
                           if (!info)
                             return Asset::model(std::move(e), AssetStatus::Placeholder, 0, 0);
                           return Asset::model(std::move(e), AssetStatus::Loaded, info->mesh_count,
                                               info->bone_count);
                         });
    case TypeKind::Animation:
      return with_header(
          std::move(entry), ANIMATION_HEADER_MEMBER, data_file, read_animation_info,
          [](ResourceEntry&& e, const AnimationInfo* info) {
            // No header gives a zeroed placeholder; zero curves keep the numbers read but stay a
            // placeholder; otherwise the frame count is at least 1, so a duration of 0 shows one
            // frame.
            if (!info) return Asset::animation(std::move(e), AssetStatus::Placeholder, 0.0f, 0);
            // An animation without curves is a placeholder; one with curves has a frame.
            if (info->curve_count == 0) {
              return Asset::animation(std::move(e), AssetStatus::Placeholder, info->frame_rate,
                                      info->frame_count);
            }
            return Asset::animation(std::move(e), AssetStatus::Loaded, info->frame_rate,
                                    std::max<std::uint32_t>(info->frame_count, 1));
          });
  }
  // Reached only for a value outside TypeKind, and leaves the entry out.
  return Result{};
}

namespace {

// Entries (or index lines) per sequential run of the classification.
constexpr std::size_t CLASSIFY_RUN = 256;

// Classifies one entry into `out`; an allocation failure is an error like any other.
std::expected<void, ReaderError> classify_into(ResourceEntry&& entry, std::uint32_t load_settings,
                                               const DataFile* data_file,
                                               std::vector<Asset>& out) try {
  // The function-try-block turns a bad_alloc thrown by classification or by push_back into an
  // out-of-memory error.
  auto asset = classify_entry(std::move(entry), load_settings, data_file);
  if (!asset) return std::unexpected(std::move(asset.error()));
  // An entry the load settings leave out appends nothing.
  if (*asset) out.push_back(std::move(**asset));
  return {};
} catch (const std::bad_alloc&) {
  return std::unexpected(ReaderError::out_of_memory(0));
}

}  // namespace

// Each task moves only its own entries[i], so the tasks touch disjoint elements; with no shared
// handle every header read opens the data file itself.
ReaderResult<std::vector<Asset>> classify_entries(std::vector<ResourceEntry> entries,
                                                  const vantor::app::Settings& settings) try {
  const std::uint32_t load_settings = settings.load_settings;
  return vantor::threads::parallel_collect_until_failure<Asset, ReaderError>(
      entries.size(), CLASSIFY_RUN, [&](std::size_t i, std::vector<Asset>& out) {
        return classify_into(std::move(entries[i]), load_settings, nullptr, out);
      });
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(entries.size()));
}

ReaderResult<std::vector<Asset>> classify_index(
    std::string_view text, const std::shared_ptr<const ResourceContainer>& container,
    const AssetDatabase& database, const vantor::app::Settings& settings) try {
  const std::uint32_t load_settings = settings.load_settings;
  // The line views point into text, which outlives the parallel work because the call blocks until
  // it returns.
  const std::vector<std::string_view> lines = split_index_lines(text);
  // One handle for every header read of the index. When the file does not open, each read that
  // is needed opens it again by itself, and fails as it would have.
  const auto data_file = DataFile::open(container->data_path());
  const DataFile* shared_file = data_file ? &*data_file : nullptr;
  // Task i works on lines[i + 1]; an empty text gives 0 tasks and an empty result.
  const std::size_t count = lines.empty() ? 0 : lines.size() - 1;  // the header is no entry
  return vantor::threads::parallel_collect_until_failure<Asset, ReaderError>(
      count, CLASSIFY_RUN,
      [&](std::size_t i, std::vector<Asset>& out) -> std::expected<void, ReaderError> {
        auto parsed = parse_index_line(lines[i + 1]);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        if (!*parsed) return {};  // no members
        // Lines whose key the database does not list produce no asset and no error.
        const DatabaseRecordNames* names = database.find((*parsed)->key);
        if (names == nullptr) return {};  // not in the database: skipped
        // An allocation failure while building the entry is reported with the length of its line;
        // classify_into handles the ones that come after.
        try {
          return classify_into(make_resource_entry(std::move(**parsed), *names, container),
                               load_settings, shared_file, out);
        } catch (const std::bad_alloc&) {
          return std::unexpected(ReaderError::out_of_memory(lines[i + 1].size()));
        }
      });
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(text.size()));
}

}  // namespace duskreaver
