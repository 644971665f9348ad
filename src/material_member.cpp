/*
 * Parses material members into texture parameters without looking anything up. A section table at
 * offset 12 is scanned for the wanted section types. List sections give offsets relative to their
 * content start, and each parameter's name and image key, or key index, are read from those
 * offsets. One ByteCursor is repositioned for every read, and a DecodeBudget sized to the member
 * caps how much name text can be produced.
 */
#include "material_member.h"

#include <cstring>
#include <new>

#include <vantor/core/hash.h>

#include "byte_cursor.h"

namespace duskreaver {

namespace model = vantor::model;

namespace {

constexpr std::uint32_t SECTION_PARENT = 0;
constexpr std::uint32_t SECTION_TEXTURES = 3;
constexpr std::uint32_t SECTION_IMAGE_KEYS = 10;
constexpr std::uint32_t SECTION_TEXTURE_PARAMETERS = 15;

std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

vantor::AssetId key_id(const std::uint8_t* key) { return vantor::xxh3_64(key, 16); }

// The content start (offset + 4, in 32 bits) of the first section of `type`, if any.
std::optional<std::uint32_t> section(const std::vector<Record<8>>& table, std::uint32_t type) {
  for (const Record<8>& s : table) {
    // The content start wraps in 32 bits, as the stored offset does, and only the first section of
    // a type is ever used.
    if (load_u32(s.data()) == type) return static_cast<std::uint32_t>(load_u32(s.data() + 4) + 4);
  }
  return std::nullopt;
}

// A list section at `p`: its count, 4 bytes present, then that many u32 offsets.
ReaderResult<std::vector<Record<4>>> list_offsets(ByteCursor& cursor, std::uint32_t p) {
  cursor.position = p;
  auto head = read_array_4(cursor, 2);
  if (!head) return fail(std::move(head.error()));
  // The second word of the head is read but not used; the offsets follow it directly.
  return read_array_4(cursor, load_u32((*head)[0].data()));
}

ReaderResult<std::string> name_at(ByteCursor& cursor, DecodeBudget& budget, std::uint64_t at) {
  cursor.position = at;
  auto name = read_prefixed_string(cursor);
  if (!name) return name;
  // Each name costs its length plus 32, so the names of one member cannot together outgrow a
  // budget sized from that member.
  if (!budget.take(name->size() + 32)) return fail(over_budget(name->size(), "parameter names"));
  return name;
}

}  // namespace

model::TextureUsage texture_usage_for_parameter(std::string_view name) noexcept {
  using model::TextureUsage;
  // These are exact, case-sensitive comparisons, and the short codes are matched as written.
  if (name == "AAAx" || name == "BaseColorMap" || name == "AlbedoTexture" || name == "Map01_BaseColorMap") {
    return TextureUsage::Albedo;
  }
  if (name == "IrisMap" || name == "ColorTexture") return TextureUsage::Diffuse;
  if (name == "NNxx" || name == "NormalMap" || name == "NormalTexture" || name == "Map01_NormalMap" ||
      name == "NormalMapTexture") {
    return TextureUsage::Normal;
  }
  return TextureUsage::Unknown;
}

ReaderResult<MaterialMember> parse_material_member(vantor::BulkBytes bytes, bool instance) try {
  // The budget is sized here, before the bytes move into the cursor.
  DecodeBudget budget(bytes.size());
  ByteCursor cursor{std::move(bytes), 8};
  auto count = read_array_4(cursor, 1);
  if (!count) return fail(std::move(count.error()));
  auto table = read_array<8>(cursor, load_u32((*count)[0].data()));
  if (!table) return fail(std::move(table.error()));

  MaterialMember out;
  if (instance) {
    const auto p = section(*table, SECTION_TEXTURES);
    if (!p) return out;  // no textures, and the parent is not read
    auto offsets = list_offsets(cursor, *p);
    if (!offsets) return fail(std::move(offsets.error()));
    for (const Record<4>& at : *offsets) {
      // Offsets in the list are relative to the section's content start. The name sits 24 bytes
      // in, and the 16-byte image key follows the name directly.
      auto name = name_at(cursor, budget, std::uint64_t{*p} + load_u32(at.data()) + 24);
      if (!name) return fail(std::move(name.error()));
      auto key = read_array_16(cursor, 1);
      if (!key) return fail(std::move(key.error()));
      const auto usage = texture_usage_for_parameter(*name);
      out.parameters.push_back({std::move(*name), usage, key_id(key->front().data())});
    }
    // The parent is looked for only when a texture section exists, and its key is read at that
    // section's content start.
    if (const auto parent = section(*table, SECTION_PARENT)) {
      cursor.position = *parent;
      auto key = read_array_16(cursor, 1);
      if (!key) return fail(std::move(key.error()));
      out.parent = key_id(key->front().data());
    }
    return out;
  }
  const auto keys_at = section(*table, SECTION_IMAGE_KEYS);
  const auto params_at = section(*table, SECTION_TEXTURE_PARAMETERS);
  // A material member needs both the key list and the parameters; if either section is missing, it
  // has no parameters.
  if (!keys_at || !params_at) return out;
  auto key_offsets = list_offsets(cursor, *keys_at);
  if (!key_offsets) return fail(std::move(key_offsets.error()));
  std::vector<vantor::AssetId> keys;
  keys.reserve(key_offsets->size());
  for (const Record<4>& at : *key_offsets) {
    // Each key entry holds its 16-byte key 44 bytes after its offset.
    cursor.position = std::uint64_t{*keys_at} + load_u32(at.data()) + 44;
    auto key = read_array_16(cursor, 1);
    if (!key) return fail(std::move(key.error()));
    keys.push_back(key_id(key->front().data()));
  }
  auto offsets = list_offsets(cursor, *params_at);
  if (!offsets) return fail(std::move(offsets.error()));
  for (const Record<4>& at : *offsets) {
    auto name = name_at(cursor, budget, std::uint64_t{*params_at} + load_u32(at.data()) + 24);
    if (!name) return fail(std::move(name.error()));
    // In this format the name is followed by a u32 index into the key list, not by a key.
    auto index = read_array_4(cursor, 1);
    if (!index) return fail(std::move(index.error()));
    const std::uint32_t i = load_u32(index->front().data());
    // Example: with 3 keys read, index 3 fails, while indices 0 to 2 each pick a key id.
    if (i >= keys.size()) return fail(ReaderError::invalid_data(i, "image key index"));
    const auto usage = texture_usage_for_parameter(*name);
    out.parameters.push_back({std::move(*name), usage, keys[i]});
  }
  return out;
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(0));
}

}  // namespace duskreaver
