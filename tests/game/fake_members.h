#pragma once
// Builders of the game's member files for tests: describe an image, a model, a material or an
// animation and get the bytes of its members ("Image.img" and "mip{i}.img", "modeldata.mdl" and
// "materialmap.bin", "Instance.dat" or "Material.dat", "animdata.mot"), laid out as the game
// lays them out. Tables follow each other in a fixed order after the header; `FakeLayout`
// reports where each one went so that a test can damage exactly one field.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_game.h"
#include "resource_file.h"

namespace duskreaver::testing {

using Bytes = std::vector<std::uint8_t>;

// Little-endian appends and patches.
struct ByteBuilder {
  Bytes bytes;

  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
  ByteBuilder& u8(std::uint8_t v);
  ByteBuilder& u16(std::uint16_t v);
  ByteBuilder& u32(std::uint32_t v);
  ByteBuilder& f32(float v);
  ByteBuilder& half(float v);  // an IEEE half-precision value (exact for values a half holds)
  ByteBuilder& raw(const Bytes& b);
  ByteBuilder& key(const ResourceKey& k);
  ByteBuilder& cstring(const std::string& s);          // bytes, then a NUL
  ByteBuilder& prefixed_string(const std::string& s);  // u32 length + 1, bytes, a NUL
  ByteBuilder& zeros(std::size_t n);
  ByteBuilder& pad_to(std::size_t offset);  // zeros up to `offset`
  void put_u32_at(std::size_t offset, std::uint32_t v);
  void put_u16_at(std::size_t offset, std::uint16_t v);
};

// The half-precision bits of `v` (round to nearest even; for test data).
std::uint16_t half_bits(float v);

// Where the builder put each table of a member (offset from the member's start).
using FakeLayout = std::map<std::string, std::uint32_t>;

// ---- Images -----------------------------------------------------------------------------

struct FakeImage {
  std::uint32_t format = 28;  // a DXGI format number
  std::uint32_t width = 4;    // of mip 0
  std::uint32_t height = 4;
  std::uint32_t mip_count = 1;
};

// "Image.img": the mip count at 4, the descriptor at 8 + 8n with height, width and format.
Bytes image_header(const FakeImage& image);

// A mip member: `rows` rows of `row_bytes` bytes (row k filled from `seed` and k), each at the
// next multiple of 256; the last row is not padded.
Bytes image_mip(std::uint64_t rows, std::uint64_t row_bytes, std::uint8_t seed);

// The byte at column `x` of row `k` of `image_mip(..., seed)`.
std::uint8_t image_mip_byte(std::uint64_t k, std::uint64_t x, std::uint8_t seed);

// ---- Models -----------------------------------------------------------------------------

struct FakeBone {
  std::string name;
  std::uint32_t parent = 0;  // the bone's own index marks a root
  std::array<float, 3> position{};
  std::array<float, 3> rotation{};  // radians about X, Y, Z
  std::array<float, 3> scale{1, 1, 1};
};

struct FakePart {
  std::uint32_t material = 0;  // index into the material names
  std::uint32_t palette = 0;
  std::uint32_t mesh = 0;
  std::uint32_t first_index = 0;  // in u16 indices from the start of the index data
  std::uint32_t face_count = 0;
};

struct FakeElement {
  std::uint16_t stream = 0;
  std::uint16_t type = 0;
  std::uint16_t index = 0;
  std::string name = "element";
};

struct FakeModel {
  std::vector<FakeBone> bones;
  std::vector<std::string> material_names;
  std::vector<FakePart> parts;
  std::vector<FakeElement> elements;
  std::vector<std::uint32_t> stream_strides;
  std::vector<Bytes> streams;  // each stream's vertex bytes, every mesh's vertices back to back
  std::vector<std::uint32_t> mesh_vertex_counts;
  std::vector<std::uint16_t> indices;  // the index data
  std::vector<std::vector<std::uint16_t>> palettes;
};

// "modeldata.mdl": the 128-byte header, then bone records, bone name offsets, names, material
// name offsets and names, parts, elements, element name offsets and names, strides, vertex
// counts, stream offsets, the streams, the index data, palette sizes and palette data.
// `layout` (when given) receives the offset of each table under its header field's name.
Bytes model_data(const FakeModel& model, FakeLayout* layout = nullptr);

struct FakeMaterialRef {
  std::string name;
  ResourceKey key{};
};

// "materialmap.bin": the count at 20, record offsets at 28, records with the name at +44
// (length-prefixed) followed by the key.
Bytes material_map(const std::vector<FakeMaterialRef>& materials);

// ---- Materials --------------------------------------------------------------------------

struct FakeTextureParameter {
  std::string name;
  ResourceKey key{};  // Instance.dat: the image's key
  std::uint32_t key_index = 0;  // Material.dat: index into the key list
};

// "Instance.dat": a textures section (type 3) when `textures` is given and a parent section
// (type 0) when `parent` is; `extra_sections` are appended as empty sections of those types.
Bytes material_instance(const std::optional<std::vector<FakeTextureParameter>>& textures,
                        const std::optional<ResourceKey>& parent,
                        const std::vector<std::uint32_t>& extra_sections = {});

// "Material.dat": a key list (type 10) and texture parameters (type 15), each when given.
Bytes material_dat(const std::optional<std::vector<ResourceKey>>& keys,
                   const std::optional<std::vector<FakeTextureParameter>>& parameters);

// ---- Animations -------------------------------------------------------------------------

struct FakeCurve {
  std::uint16_t track = 0;
  bool root = false;  // marked 0xFFFF
  std::uint16_t key_type = 0;
  std::vector<float> values;
};

struct FakeAnimation {
  float framerate = 30.0f;
  float duration = 1.0f;
  std::vector<std::string> tracks;
  std::vector<FakeCurve> curves;
};

// "animdata.mot": the 40-byte header, the name offsets, the names, the curve records and the
// values of each curve.
Bytes animation_data(const FakeAnimation& animation, FakeLayout* layout = nullptr);

// ---- Assets -----------------------------------------------------------------------------

// A fake asset with the given members (all in the shared block).
FakeAsset fake_asset(std::uint32_t key_seed, std::string name, std::string type_name,
                     std::vector<FakeMember> members);

// Writes `assets` as one index of a fake install under `folder` and returns its entries (the
// database lookups done), in order.
std::vector<ResourceEntry> install_assets(const std::filesystem::path& folder,
                                          const std::vector<FakeAsset>& assets);

}  // namespace duskreaver::testing

namespace duskreaver::testing {

// Writes `bytes` as the seed `name` of fuzz target `target` when the environment names a seed
// folder (VANTOR_FUZZ_SEEDS=<tests/game/fuzz/seeds>); used by the disabled seed-writing tests.
void write_fuzz_seed(const std::string& target, const std::string& name, const Bytes& bytes);

}  // namespace duskreaver::testing
