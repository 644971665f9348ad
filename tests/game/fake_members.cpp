/*
 * Builds the byte images that tests place in fake members: images, models, material maps, material
 * instances and files, and animations. The images are assembled through ByteBuilder, a
 * little-endian appender that can also back-patch words already written. Most builders append
 * sections in a fixed order and record each section's start. Only afterwards do they write those
 * starts into header slots. The model and animation builders can hand the recorded layout back so
 * that a test can check or damage a chosen field. install_assets ties this to write_fake_game and
 * the real readers, and write_fuzz_seed optionally saves bytes as fuzzing seeds.
 */
#include "fake_members.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "asset_database.h"

namespace duskreaver::testing {

// Every ByteBuilder writer appends to bytes and returns the builder so that calls chain;
// multi-byte values go least significant byte first.
ByteBuilder& ByteBuilder::u8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
ByteBuilder& ByteBuilder::u16(std::uint16_t v) {
  bytes.push_back(static_cast<std::uint8_t>(v));
  bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}
ByteBuilder& ByteBuilder::u32(std::uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  return *this;
}
// Writes the float's IEEE bit pattern unchanged, so 1.0f becomes 00 00 80 3F.
ByteBuilder& ByteBuilder::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
// Stores the bits from half_bits, so 1.0f becomes 00 3C.
ByteBuilder& ByteBuilder::half(float v) { return u16(half_bits(v)); }
ByteBuilder& ByteBuilder::raw(const Bytes& b) {
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}
ByteBuilder& ByteBuilder::key(const ResourceKey& k) {
  bytes.insert(bytes.end(), k.begin(), k.end());
  return *this;
}
ByteBuilder& ByteBuilder::cstring(const std::string& s) {
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
  return *this;
}
// The length word counts the terminating NUL: "ab" is written as 03 00 00 00, then 'a', 'b' and
// 00.
ByteBuilder& ByteBuilder::prefixed_string(const std::string& s) {
  u32(static_cast<std::uint32_t>(s.size() + 1));
  return cstring(s);
}
ByteBuilder& ByteBuilder::zeros(std::size_t n) {
  bytes.insert(bytes.end(), n, 0);
  return *this;
}
// Grows the buffer with zeros up to offset. When the buffer is already longer it throws
// std::logic_error rather than truncating, so a layout overrun fails the test.
ByteBuilder& ByteBuilder::pad_to(std::size_t offset) {
  if (bytes.size() > offset) throw std::logic_error("pad_to: already past the offset");
  bytes.resize(offset, 0);
  return *this;
}
// Overwrites four bytes in place to back-patch a value, first extending the buffer with zeros if
// it ends before offset + 4.
void ByteBuilder::put_u32_at(std::size_t offset, std::uint32_t v) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void ByteBuilder::put_u16_at(std::size_t offset, std::uint16_t v) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2, 0);
  bytes[offset] = static_cast<std::uint8_t>(v);
  bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Converts to IEEE half precision, rounding to nearest with ties to even on the dropped mantissa
// bits. For 1.0f the exponent 127 rebiases to 15, and the result is 15 << 10 = 0x3C00.
std::uint16_t half_bits(float v) {
  const std::uint32_t f = std::bit_cast<std::uint32_t>(v);
  const std::uint16_t sign = static_cast<std::uint16_t>((f >> 16) & 0x8000);
  const std::uint32_t exp = (f >> 23) & 0xFF;
  std::uint32_t mant = f & 0x7FFFFF;
  // Infinity stays infinity; a NaN keeps its top mantissa bits with 0x200 set, so it does not turn
  // into infinity.
  if (exp == 0xFF) return sign | 0x7C00 | (mant ? 0x200 | (mant >> 13) : 0);
  const int e = static_cast<int>(exp) - 127 + 15;
  // Exponents too large for half precision become infinity of the same sign.
  if (e >= 31) return sign | 0x7C00;
  if (e <= 0) {
    // Values below the smallest half subnormal become a zero of the same sign.
    if (e < -10) return sign;
    // The implicit leading bit is restored before shifting into a subnormal. For 2^-15, e is 0,
    // the shift is 14, and 0x800000 >> 14 gives 0x0200.
    mant |= 0x800000;
    const int shift = 14 - e;
    std::uint32_t h = mant >> shift;
    const std::uint32_t rest = mant & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (h & 1))) ++h;
    return static_cast<std::uint16_t>(sign | h);
  }
  std::uint32_t h = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
  const std::uint32_t rest = mant & 0x1FFF;
  // Rounding up can carry from the mantissa into the exponent field, giving the next power of two,
  // or 0x7C00 (infinity) from the largest exponent.
  if (rest > 0x1000 || (rest == 0x1000 && (h & 1))) ++h;
  return static_cast<std::uint16_t>(sign | h);
}

// ---- Images -----------------------------------------------------------------------------

Bytes image_header(const FakeImage& image) {
  // The layout is a magic word and the mip count, then an 8-byte entry per mip. At d = 8 + 8 *
  // mip_count come twelve zeros, the height and the width, with the format at d + 128. With two
  // mips d is 24, the height is at 36, the width at 40 and the format at 152.
  ByteBuilder b;
  b.u32(0x474D4921).u32(image.mip_count);
  const std::uint64_t d = 8 + ((8 * std::uint64_t{image.mip_count}) & 0xFFFFFFFFu);
  // A mip count whose table would exceed 64 MiB throws std::logic_error before the table is
  // written.
  if (d > (64u << 20)) throw std::logic_error("image_header: mip table too large for a test");
  // Each table entry is a filler word followed by the mip's index.
  for (std::uint32_t i = 0; i < image.mip_count; ++i) b.u32(0xAAAAAAAA).u32(i);
  b.pad_to(d).zeros(12).u32(image.height).u32(image.width);
  b.pad_to(d + 128).u32(image.format);
  return b.bytes;
}

// The byte depends on row, column and seed, and x >> 8 also changes it every 256 columns, so tests
// can recompute any expected byte.
std::uint8_t image_mip_byte(std::uint64_t k, std::uint64_t x, std::uint8_t seed) {
  return static_cast<std::uint8_t>(seed + 31 * k + 7 * x + (x >> 8));
}

Bytes image_mip(std::uint64_t rows, std::uint64_t row_bytes, std::uint8_t seed) {
  Bytes out;
  // Rows start at multiples of 256 bytes, with 0xEE padding between them and none after the last
  // row. Two rows of 300 bytes give a pitch of 512 and 812 bytes in all; zero rows give no bytes.
  const std::uint64_t pitch = (row_bytes + 255) / 256 * 256;
  for (std::uint64_t k = 0; k < rows; ++k) {
    out.resize(k * pitch, 0xEE);  // padding between rows: never read
    for (std::uint64_t x = 0; x < row_bytes; ++x) out.push_back(image_mip_byte(k, x, seed));
  }
  return out;
}

// ---- Models -----------------------------------------------------------------------------

namespace {

// Writes `names` as u32 offsets (at the current end) followed by the NUL-terminated names.
void put_names(ByteBuilder& b, const std::vector<std::string>& names, FakeLayout& layout,
               const std::string& key) {
  // The table's start goes into layout under key. Each entry is then patched with the absolute
  // buffer offset of its name as that name is appended. An empty list records the current end and
  // adds no bytes.
  layout[key] = b.size();
  const std::uint32_t table = b.size();
  b.zeros(4 * names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    b.put_u32_at(table + 4 * i, b.size());
    b.cstring(names[i]);
  }
}

}  // namespace

Bytes model_data(const FakeModel& m, FakeLayout* layout_out) {
  FakeLayout layout;
  ByteBuilder b;
  // The first 128 bytes are a header. Each section's count is written into it as the section is
  // appended, while the section offsets are patched in only at the end.
  b.zeros(128);
  const auto count = [](const auto& v) { return static_cast<std::uint32_t>(v.size()); };

  b.put_u32_at(16, count(m.bones));
  layout["bone_transforms_offset"] = b.size();
  // Each bone is its parent index, the position, rotation and scale floats, and then 36 zero
  // bytes.
  for (const FakeBone& bone : m.bones) {
    b.u32(bone.parent);
    for (float v : bone.position) b.f32(v);
    for (float v : bone.rotation) b.f32(v);
    for (float v : bone.scale) b.f32(v);
    b.zeros(36);
  }
  std::vector<std::string> bone_names;
  for (const FakeBone& bone : m.bones) bone_names.push_back(bone.name);
  put_names(b, bone_names, layout, "bone_names_offset");

  b.put_u32_at(52, count(m.material_names));
  put_names(b, m.material_names, layout, "material_names_offset");

  b.put_u32_at(68, count(m.parts));
  layout["parts_offset"] = b.size();
  for (const FakePart& p : m.parts) {
    // Each part is seven u32 words: filler, material, palette, mesh, filler, first index and face
    // count.
    b.u32(0xDDDDDDDD).u32(p.material).u32(p.palette).u32(p.mesh).u32(0xCCCCCCCC);
    b.u32(p.first_index).u32(p.face_count);
  }

  b.put_u32_at(76, count(m.elements));
  layout["elements_offset"] = b.size();
  // Each element is ten bytes: stream, a filler u16, type, index and another filler u16.
  for (const FakeElement& e : m.elements) b.u16(e.stream).u16(0x7777).u16(e.type).u16(e.index).u16(0x8888);
  std::vector<std::string> element_names;
  for (const FakeElement& e : m.elements) element_names.push_back(e.name);
  put_names(b, element_names, layout, "element_names_offset");

  b.put_u32_at(88, count(m.stream_strides));
  layout["stream_strides_offset"] = b.size();
  for (std::uint32_t s : m.stream_strides) b.u32(s);

  b.put_u32_at(96, count(m.mesh_vertex_counts));
  layout["mesh_vertex_counts_offset"] = b.size();
  for (std::uint32_t n : m.mesh_vertex_counts) b.u32(n);

  layout["stream_offsets_offset"] = b.size();
  // The builder writes one offset per stride. A stride without stream bytes gets the same offset
  // as the next one, and streams beyond the stride count are not written.
  const std::uint32_t stream_offsets = b.size();
  b.zeros(4 * m.stream_strides.size());
  for (std::size_t s = 0; s < m.stream_strides.size(); ++s) {
    b.put_u32_at(stream_offsets + 4 * s, b.size());
    if (s < m.streams.size()) b.raw(m.streams[s]);
  }

  layout["index_data_offset"] = b.size();
  for (std::uint16_t i : m.indices) b.u16(i);

  b.put_u32_at(116, count(m.palettes));
  layout["palette_sizes_offset"] = b.size();
  // All palette sizes come first, then every palette's u16 entries back to back.
  for (const auto& p : m.palettes) b.u32(count(p));
  layout["palette_data_offset"] = b.size();
  for (const auto& p : m.palettes)
    for (std::uint16_t v : p) b.u16(v);

  // Maps each recorded section start to its header slot; layout.at throws std::out_of_range if a
  // name here was never recorded.
  for (const auto& [field, at] : std::map<std::string, std::uint32_t>{
           {"bone_transforms_offset", 24}, {"bone_names_offset", 28},
           {"material_names_offset", 56}, {"parts_offset", 72}, {"elements_offset", 80},
           {"element_names_offset", 84}, {"stream_strides_offset", 92},
           {"mesh_vertex_counts_offset", 100}, {"stream_offsets_offset", 104},
           {"index_data_offset", 112}, {"palette_sizes_offset", 120},
           {"palette_data_offset", 124}}) {
    b.put_u32_at(at, layout.at(field));
  }
  // When layout_out is given, it receives every section start by name.
  if (layout_out) *layout_out = layout;
  return b.bytes;
}

Bytes material_map(const std::vector<FakeMaterialRef>& materials) {
  ByteBuilder b;
  // Twenty zero bytes, the count at 20 and four more zeros put the offset table at 28. Each entry
  // holds the absolute offset of a record made of 44 zero bytes, the prefixed name and the key.
  b.zeros(20).u32(static_cast<std::uint32_t>(materials.size())).zeros(4);
  const std::uint32_t table = b.size();
  b.zeros(4 * materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) {
    b.put_u32_at(table + 4 * i, b.size());
    b.zeros(44).prefixed_string(materials[i].name).key(materials[i].key);
  }
  return b.bytes;
}

// ---- Materials --------------------------------------------------------------------------

namespace {

// The shared frame: 8 skipped bytes, the section count, the section table, then each section's
// content (which the builder writes at O + 4, its offset O pointing 4 bytes before it).
struct SectionWriter {
  ByteBuilder b;
  std::vector<std::pair<std::uint32_t, Bytes>> sections;

  // Writes three header words, then an 8-byte table entry per section in insertion order: its
  // type, then the offset of a 4-byte marker word that the content follows.
  Bytes finish() {
    b.u32(0x5441454D).u32(1).u32(static_cast<std::uint32_t>(sections.size()));
    const std::uint32_t table = b.size();
    b.zeros(8 * sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
      b.put_u32_at(table + 8 * i, sections[i].first);
      b.put_u32_at(table + 8 * i + 4, b.size());
      b.u32(0x53454354).raw(sections[i].second);
    }
    return b.bytes;
  }
};

// A list section: count, 4 skipped bytes, offsets (from the section's content start), items.
Bytes list_section(const std::vector<Bytes>& items, std::uint32_t item_pad) {
  // Each item's offset points at its item_pad zero bytes, not at the item itself; with two items
  // the table starts at 8 and the first pad at 16.
  ByteBuilder s;
  s.u32(static_cast<std::uint32_t>(items.size())).u32(0x99999999);
  const std::uint32_t table = s.size();
  s.zeros(4 * items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    s.put_u32_at(table + 4 * i, s.size());
    s.zeros(item_pad).raw(items[i]);
  }
  return s.bytes;
}

}  // namespace

Bytes material_instance(const std::optional<std::vector<FakeTextureParameter>>& textures,
                        const std::optional<ResourceKey>& parent,
                        const std::vector<std::uint32_t>& extra_sections) {
  SectionWriter w;
  // Extra sections come first, each 32 bytes of 0x11 under the given type, then textures as type 3
  // and the parent as type 0.
  for (std::uint32_t type : extra_sections) w.sections.emplace_back(type, Bytes(32, 0x11));
  // An engaged but empty list still writes a type 3 section with a count of zero, whereas nullopt
  // writes no section.
  if (textures) {
    std::vector<Bytes> items;
    // Each texture item is its prefixed name followed by its key.
    for (const auto& t : *textures) items.push_back(ByteBuilder{}.prefixed_string(t.name).key(t.key).bytes);
    w.sections.emplace_back(3, list_section(items, 24));
  }
  if (parent) w.sections.emplace_back(0, ByteBuilder{}.key(*parent).bytes);
  return w.finish();
}

Bytes material_dat(const std::optional<std::vector<ResourceKey>>& keys,
                   const std::optional<std::vector<FakeTextureParameter>>& parameters) {
  SectionWriter w;
  if (keys) {
    std::vector<Bytes> items;
    for (const auto& k : *keys) items.push_back(ByteBuilder{}.key(k).bytes);
    // Key items are bare keys after 44 pad bytes; parameter items, in type 15, are a prefixed name
    // and a u32 key_index after 24 pad bytes.
    w.sections.emplace_back(10, list_section(items, 44));
  }
  if (parameters) {
    std::vector<Bytes> items;
    for (const auto& p : *parameters)
      items.push_back(ByteBuilder{}.prefixed_string(p.name).u32(p.key_index).bytes);
    w.sections.emplace_back(15, list_section(items, 24));
  }
  return w.finish();
}

// ---- Animations -------------------------------------------------------------------------

Bytes animation_data(const FakeAnimation& a, FakeLayout* layout_out) {
  FakeLayout layout;
  ByteBuilder b;
  // The header is 12 zero bytes, then framerate at 12, duration at 16 and the curve count at 20.
  // Next come a curve table offset patched in at 24, 0xFFFFFFFF at 28, the track count at 32 and
  // the names offset patched in at 36, so the names table starts at 40.
  b.zeros(12).f32(a.framerate).f32(a.duration).u32(static_cast<std::uint32_t>(a.curves.size()));
  b.u32(0).u32(0xFFFFFFFF).u32(static_cast<std::uint32_t>(a.tracks.size())).u32(0);
  put_names(b, a.tracks, layout, "names");
  b.put_u32_at(36, layout["names"]);
  const std::uint32_t table = b.size();
  layout["curves"] = table;
  b.put_u32_at(24, table);
  b.zeros(16 * a.curves.size());
  // Each curve record is 16 bytes: the track at 0, 0xFFFF for a root curve or 1 otherwise at 2,
  // the key type at 6 and the value count at 8. At 12 sits the offset of its floats from the
  // record's own start; bytes 4 and 10 stay zero.
  for (std::size_t r = 0; r < a.curves.size(); ++r) {
    const FakeCurve& c = a.curves[r];
    const std::size_t at = table + 16 * r;
    b.put_u16_at(at, c.track);
    b.put_u16_at(at + 2, c.root ? 0xFFFF : 0x0001);
    b.put_u16_at(at + 6, c.key_type);
    b.put_u16_at(at + 8, static_cast<std::uint16_t>(c.values.size()));
    // Values follow the whole table in curve order. With two curves the first gets 32, and if it
    // holds three floats the second gets 32 + 12 - 16 = 28.
    b.put_u32_at(at + 12, b.size() - static_cast<std::uint32_t>(at));
    for (float v : c.values) b.f32(v);
  }
  if (layout_out) *layout_out = layout;
  return b.bytes;
}

// ---- Assets -----------------------------------------------------------------------------

FakeAsset fake_asset(std::uint32_t key_seed, std::string name, std::string type_name,
                     std::vector<FakeMember> members) {
  // Gives the asset the key from make_key(key_seed) and leaves the path piece, packing, size and
  // database flag at their defaults.
  FakeAsset a;
  a.key = make_key(key_seed);
  a.name = std::move(name);
  a.type_name = std::move(type_name);
  a.members = std::move(members);
  return a;
}

std::vector<ResourceEntry> install_assets(const std::filesystem::path& folder,
                                          const std::vector<FakeAsset>& assets) {
  // Writes the assets as the only index, "@assets.csv", then reads them back through the database
  // and index readers. Either failure throws std::runtime_error with the reader's message.
  FakeGame game;
  game.indices.push_back(FakeIndex{"@assets.csv", assets, {}});
  const WrittenGame written = write_fake_game(folder, game);
  auto db = load_asset_database(folder);
  if (!db) throw std::runtime_error(db.error().message());
  auto container = std::make_shared<const ResourceContainer>(ResourceContainer{written.indices[0]});
  auto entries = read_index_file(container, *db);
  if (!entries) throw std::runtime_error(entries.error().message());
  return std::move(*entries);
}

}  // namespace duskreaver::testing

namespace duskreaver::testing {

void write_fuzz_seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  // With VANTOR_FUZZ_SEEDS unset this does nothing, so ordinary runs write no files; otherwise the
  // bytes go to <root>/<target>/<name>, and any missing folders are created.
  const char* root = std::getenv("VANTOR_FUZZ_SEEDS");
  if (root == nullptr) return;
  const std::filesystem::path folder = std::filesystem::path(root) / target;
  std::filesystem::create_directories(folder);
  write_bytes(folder / name, bytes);
}

}  // namespace duskreaver::testing
