/*
 * Builds fake game installs in memory for the export tests and loads them through the real asset
 * manager. Small helpers turn fake images, models, materials, animations and raw data into named
 * members, and fake_asset wraps those members with a key seed, name and type. sample_export_game
 * and mixed_export_game fill one index each. load_export_game writes the install into a folder
 * with write_fake_game, then loads its first index into a new GameAssetManager after starting the
 * thread pool.
 */
#include "export_fixture.h"

#include <fmt/format.h>

#include <vantor/threads/thread_pool.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace duskreaver::testing {

namespace {

// The image members of one level-0 image: "Image.img" and "mip0.img".
std::vector<FakeMember> image_members(const FakeImage& image, std::uint64_t rows, std::uint64_t row_bytes,
                                      std::uint8_t seed) {
  // Pairs the header with one level of `rows` rows of `row_bytes` bytes each, filled from `seed`.
  return {FakeMember{"Image.img", image_header(image)}, FakeMember{"mip0.img", image_mip(rows, row_bytes, seed)}};
}

FakeAsset raw_asset(std::uint32_t key_seed, std::string name, std::vector<FakeMember> members) {
  // Raw files get the type "Sound" and the path piece "sound".
  FakeAsset a = fake_asset(key_seed, std::move(name), "Sound", std::move(members));
  a.path_piece = "sound";
  return a;
}

// A model of one mesh: a grid of quads cut into `triangles` triangles (row by row), split
// evenly over `materials`; with `bones` > 0 a chain of that many bones and every vertex
// bound wholly to the first.
FakeAsset grid_model(std::uint32_t key_seed, std::string name, std::string type, std::uint32_t triangles,
                     const std::vector<FakeMaterialRef>& materials, std::uint32_t bones, std::size_t used = 0) {
  // Sizes a near-square grid of quads, each split into two triangles. Example with 8 triangles: 4
  // quads give 2 cells a row, (4 + 0 + 1) / 2 = 2 rows, 3 columns, last cell 3, and (1 + 1) × 3 +
  // 1 + 2 = 9 vertices. With 64 triangles: 6 cells, 6 rows, 7 columns, last cell 31, and 6 × 7 + 1
  // + 2 = 45 vertices, not the full 49.
  const auto cells = static_cast<std::uint32_t>(std::ceil(std::sqrt(std::max(1.0, triangles / 2.0))));
  const std::uint32_t rows = (triangles / 2 + triangles % 2 + cells - 1) / cells;
  const std::uint32_t columns = cells + 1;
  // A last row of cells that is not full leaves vertices at the end of the grid unused: the
  // mesh ends at the last one a face names.
  const std::uint32_t last_cell = (triangles - 1) / 2;
  const std::uint32_t vertices = (last_cell / cells + 1) * columns + last_cell % cells + 2;

  FakeModel m;
  for (std::uint32_t b = 0; b < bones; ++b) {
    // Bones form a chain in which bone b's parent is b − 1. Bone 0 points at itself and sits at
    // the origin, and each later bone sits 1 up.
    m.bones.push_back(FakeBone{fmt::format("bone_{}", b), b == 0 ? 0 : b - 1, {0, b == 0 ? 0.0f : 1.0f, 0}});
  }
  for (const FakeMaterialRef& material : materials) m.material_names.push_back(material.name);
  m.elements = {FakeElement{0, 0, 0, "POSITION"}, FakeElement{0, 1, 0, "NORMAL"}, FakeElement{0, 3, 0, "TEXCOORD0"}};
  // Each vertex in stream 0 is 28 bytes: three floats and a u32 (16), three halves and a u16 (8),
  // and two halves (4).
  m.stream_strides = {28};
  ByteBuilder s0, s1;
  for (std::uint32_t y = 0; y <= rows; ++y) {
    for (std::uint32_t x = 0; x < columns && y * columns + x < vertices; ++x) {
      s0.f32(static_cast<float>(x)).f32(static_cast<float>(y)).f32(0.25f).u32(0);
      s0.half(0).half(0).half(1).u16(0);
      s0.half(static_cast<float>(x) / static_cast<float>(cells))
          .half(static_cast<float>(y) / static_cast<float>(std::max(rows, 1u)));
      // Each 8-byte stream 1 entry gives 255 to the first slot and 0 to the rest, binding the
      // vertex fully to bone 0.
      if (bones > 0) s1.u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    }
  }
  m.streams = {s0.bytes};
  if (bones > 0) {
    m.elements.push_back(FakeElement{1, 4, 0, "WEIGHTS"});
    m.elements.push_back(FakeElement{1, 5, 0, "BONES"});
    m.stream_strides.push_back(8);
    m.streams.push_back(s1.bytes);
  }
  m.mesh_vertex_counts = {vertices};
  for (std::uint32_t t = 0; t < triangles; ++t) {
    const std::uint32_t cell = t / 2;
    const std::uint32_t x = cell % cells;
    const std::uint32_t y = cell / cells;
    const auto v = [&](std::uint32_t dx, std::uint32_t dy) {
      return static_cast<std::uint16_t>((y + dy) * columns + x + dx);
    };
    // Cell t / 2 is split along its diagonal. Even triangles take corners (0,0), (1,0), (1,1), and
    // odd triangles take (0,0), (1,1), (0,1).
    if (t % 2 == 0) {
      m.indices.insert(m.indices.end(), {v(0, 0), v(1, 0), v(1, 1)});
    } else {
      m.indices.insert(m.indices.end(), {v(0, 0), v(1, 1), v(0, 1)});
    }
  }
  // Faces are split over `used` parts, or over all materials when `used` is 0, with at least one
  // part. Each part takes triangles / parts faces and the last takes the remainder: 8 over 2 gives
  // 4 and 4. The fourth FakePart field is the first index, three per triangle.
  const auto parts = static_cast<std::uint32_t>(std::max<std::size_t>(used != 0 ? used : materials.size(), 1));
  std::uint32_t first = 0;
  for (std::uint32_t p = 0; p < parts; ++p) {
    const std::uint32_t count = p + 1 == parts ? triangles - first : triangles / parts;
    m.parts.push_back(FakePart{p, 0, 0, first * 3, count});
    first += count;
  }
  m.palettes = {{0}};

  std::vector<FakeMember> members{FakeMember{"modeldata.mdl", model_data(m)}};
  // The material map member is written only when the model names materials.
  if (!materials.empty()) members.push_back(FakeMember{"materialmap.bin", material_map(materials)});
  return fake_asset(key_seed, std::move(name), std::move(type), std::move(members));
}

FakeAsset walk_animation(std::uint32_t key_seed, std::string name) {
  FakeAnimation a;
  a.framerate = 30.0f;
  a.duration = 0.1f;
  a.tracks = {"hips"};
  a.curves = {FakeCurve{0, false, 0, {0, 1, 2}}, FakeCurve{0, false, 1, {0}}, FakeCurve{0, false, 2, {5}},
              FakeCurve{0, false, 4, {0, 0.5f, 1}}, FakeCurve{0, true, 0, {3, 4}}};
  return fake_asset(key_seed, std::move(name), "Motion", {FakeMember{"animdata.mot", animation_data(a)}});
}

}  // namespace

// The list is built on first use and the same reference is returned afterwards. It holds a
// parent-climbing path, a root path, a drive path and a double-backslash share path.
const std::vector<std::string>& escaping_names() {
  static const std::vector<std::string> names = {"../../x", "/etc/x", "C:\\x", "\\\\server\\x"};
  return names;
}

FakeAsset rgba_image_asset(std::uint32_t key_seed, std::string name, std::uint32_t size, std::uint8_t seed) {
  // A single level of `size` rows, each 4 × `size` bytes.
  return fake_asset(key_seed, std::move(name), "Texture",
                    image_members(FakeImage{28, size, size, 1}, size, 4ull * size, seed));
}

FakeAsset grid_model_asset(std::uint32_t key_seed, std::string name, std::uint32_t triangles,
                           const std::vector<FakeMaterialRef>& materials, std::size_t used) {
  // Grid models made here are static meshes with no bones.
  return grid_model(key_seed, std::move(name), "StaticMesh", triangles, materials, 0, used);
}

FakeAsset material_asset(std::uint32_t key_seed, std::string name,
                         const std::vector<FakeTextureParameter>& textures) {
  return fake_asset(key_seed, std::move(name), "MaterialInstance",
                    {FakeMember{"Instance.dat", material_instance(textures, std::nullopt)}});
}

FakeGame sample_export_game() {
  FakeIndex index;
  index.file_name = "@sample.csv";
  auto& a = index.assets;
  // Two levels stored: the reader takes the largest.
  FakeAsset icon = fake_asset(Sample::ICON, "ui/icon.img", "Texture",
                              {FakeMember{"Image.img", image_header(FakeImage{28, 8, 8, 2})},
                               FakeMember{"mip0.img", image_mip(8, 32, 11)},
                               FakeMember{"mip1.img", image_mip(4, 16, 12)}});
  a.push_back(std::move(icon));
  a.push_back(fake_asset(Sample::BODY_COL, "chr/hero/tex/body_col", "Texture",
                         image_members(FakeImage{71, 8, 8, 1}, 2, 16, 21)));
  a.push_back(fake_asset(Sample::BODY_NRM, "chr/hero/tex/body_nrm", "Texture",
                         image_members(FakeImage{83, 8, 8, 1}, 2, 32, 31)));
  // This asset has mip data but no "Image.img" member.
  a.push_back(fake_asset(Sample::MISSING, "ui/missing.img", "Texture", {FakeMember{"mip0.img", Bytes(64, 1)}}));
  a.push_back(rgba_image_asset(Sample::ESCAPE_IMG, "../../esc_img", 4, 41));
  a.push_back(material_asset(Sample::SKIN, "mtl/hero_skin.mat",
                             {{"BaseColorMap", make_key(Sample::BODY_COL)}, {"NormalMap", make_key(Sample::BODY_NRM)}}));
  a.push_back(material_asset(Sample::CLOTH, "mtl/hero_cloth.mat", {{"AAAx", make_key(Sample::ICON)}}));
  // Key seed 999 belongs to no asset in this install.
  a.push_back(material_asset(Sample::UNUSED, "mtl/textureless.mat", {{"AAAx", make_key(999)}}));
  // 8 triangles split over two materials give each material 4 triangles. The 2 bones make this the
  // only skinned model.
  a.push_back(grid_model(Sample::BODY, "chr/hero/body.mdl", "SkeletalMesh", 8,
                         {{"skin", make_key(Sample::SKIN)}, {"cloth", make_key(Sample::CLOTH)}}, 2));
  a.push_back(grid_model(Sample::CRATE, "props/crate", "StaticMesh", 2, {{"cloth", make_key(Sample::CLOTH)}}, 0));
  a.push_back(walk_animation(Sample::WALK, "anim/hero/walk"));
  a.push_back(raw_asset(Sample::BANG, "sound/bang",
                        {FakeMember{"a:b", Bytes{1, 2, 3}}, FakeMember{"c", Bytes{4, 5}, false}}));
  // Seeds run ESCAPES + 0 through ESCAPES + 3, one raw file per escaping name.
  for (std::size_t i = 0; i < escaping_names().size(); ++i) {
    a.push_back(raw_asset(Sample::ESCAPES + static_cast<std::uint32_t>(i), escaping_names()[i],
                          {FakeMember{"data.bin", Bytes(5, static_cast<std::uint8_t>(i))}}));
  }
  FakeGame game;
  game.indices.push_back(std::move(index));
  return game;
}

FakeGame mixed_export_game(std::uint32_t count) {
  constexpr std::uint32_t SHARED = 4;
  FakeIndex index;
  index.file_name = "@mixed.csv";
  auto& a = index.assets;
  std::vector<FakeMaterialRef> shared_materials;
  // Shared textures use seeds 900..903 and shared materials use 950..953. Material k takes texture
  // k as its base color and texture (k + 1) % 4 as its normal map, so each texture is used by two
  // materials.
  for (std::uint32_t k = 0; k < SHARED; ++k) {
    a.push_back(rgba_image_asset(900 + k, fmt::format("shared/tex_{}", k), 16, static_cast<std::uint8_t>(k)));
    a.push_back(material_asset(950 + k, fmt::format("shared/mat_{}.mat", k),
                               {{"BaseColorMap", make_key(900 + k)}, {"NormalMap", make_key(900 + (k + 1) % SHARED)}}));
    shared_materials.push_back({fmt::format("mat_{}", k), make_key(950 + k)});
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t seed = 1000 + i;
    // Kinds repeat every five assets. Models use 64 triangles over shared materials i % 4 and (i +
    // 1) % 4, so models and materials reach the same few textures.
    switch (i % 5) {
      case 0:
        a.push_back(rgba_image_asset(seed, fmt::format("mixed/img_{}", i), 32, static_cast<std::uint8_t>(i)));
        break;
      case 1:
        a.push_back(grid_model(seed, fmt::format("mixed/model_{}", i), "StaticMesh", 64,
                               {shared_materials[i % SHARED], shared_materials[(i + 1) % SHARED]}, 0));
        break;
      case 2:
        a.push_back(material_asset(seed, fmt::format("mixed/mat_{}.mat", i),
                                   {{"BaseColorMap", make_key(900 + i % SHARED)}}));
        break;
      case 3: a.push_back(walk_animation(seed, fmt::format("mixed/anim_{}", i))); break;
      default:
        a.push_back(raw_asset(seed, fmt::format("mixed/raw_{}", i),
                              {FakeMember{"data.bin", Bytes(256, static_cast<std::uint8_t>(i))},
                               FakeMember{"extra.bin", Bytes(16, 7), false}}));
        break;
    }
  }
  FakeGame game;
  game.indices.push_back(std::move(index));
  return game;
}

std::unique_ptr<GameAssetManager> load_export_game(const std::filesystem::path& folder, const FakeGame& game) {
  // The thread pool is started before the manager loads anything.
  vantor::threads::init_thread_pool();
  const WrittenGame written = write_fake_game(folder, game);
  auto manager = std::make_unique<GameAssetManager>();
  vantor::app::Settings settings;
  settings.load_settings = vantor::app::LoadSettings::LOAD_MODELS | vantor::app::LoadSettings::LOAD_IMAGES |
                           vantor::app::LoadSettings::LOAD_MATERIALS | vantor::app::LoadSettings::LOAD_ANIMATIONS |
                           vantor::app::LoadSettings::LOAD_RAW_FILES;
  // Only the first written index is loaded. A returned error is rethrown as std::runtime_error
  // carrying its text.
  if (const auto error = manager->load_files(settings, {written.indices.front()})) throw std::runtime_error(*error);
  return manager;
}

}  // namespace duskreaver::testing
