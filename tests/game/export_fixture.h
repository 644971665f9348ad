#pragma once
// Fake installs for export and preview tests and benchmarks: every asset kind the export
// writes, built with the member builders, so that a test loads a real install through the
// asset manager and exports or previews it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "duskreaver.h"
#include "fake_game.h"
#include "fake_members.h"

namespace duskreaver::testing {

// Key seeds of the sample install's assets.
struct Sample {
  static constexpr std::uint32_t ICON = 1;         // "ui/icon.img": RGBA8 8 x 8, two levels
  static constexpr std::uint32_t BODY_COL = 2;     // "chr/hero/tex/body_col": BC1 8 x 8
  static constexpr std::uint32_t BODY_NRM = 3;     // "chr/hero/tex/body_nrm": BC5 8 x 8
  static constexpr std::uint32_t MISSING = 4;      // "ui/missing.img": no header, a placeholder
  static constexpr std::uint32_t ESCAPE_IMG = 5;   // "../../esc_img": RGBA8 4 x 4
  static constexpr std::uint32_t SKIN = 10;        // "mtl/hero_skin.mat": body_col, body_nrm
  static constexpr std::uint32_t CLOTH = 11;       // "mtl/hero_cloth.mat": icon
  static constexpr std::uint32_t UNUSED = 12;      // "mtl/textureless.mat": a reference to nothing
  static constexpr std::uint32_t BODY = 20;        // "chr/hero/body.mdl": two bones, skin and cloth
  static constexpr std::uint32_t CRATE = 21;       // "props/crate": no bones, cloth
  static constexpr std::uint32_t WALK = 30;        // "anim/hero/walk": one track and the root
  static constexpr std::uint32_t BANG = 40;        // "sound/bang": members "a:b" and "c"
  static constexpr std::uint32_t ESCAPES = 41;     // 41-44: raw files with escaping names
};

// The raw files' names that try to leave the output folder, seeds ESCAPES + i.
const std::vector<std::string>& escaping_names();

// The sample install: the assets of `Sample`, in one index.
FakeGame sample_export_game();

// One RGBA8 image asset of `size` x `size` with a single level, its pixels from `seed`.
FakeAsset rgba_image_asset(std::uint32_t key_seed, std::string name, std::uint32_t size,
                           std::uint8_t seed);

// A model asset of one mesh with `triangles` (an even count) triangles (a grid of quads), no
// bones, whose faces
// are split evenly over the first `used` materials of `materials` (names and material asset
// keys; all of them when `used` is 0).
FakeAsset grid_model_asset(std::uint32_t key_seed, std::string name, std::uint32_t triangles,
                           const std::vector<FakeMaterialRef>& materials, std::size_t used = 0);

// A material instance asset referencing the images `textures` (parameter name, image key).
FakeAsset material_asset(std::uint32_t key_seed, std::string name,
                         const std::vector<FakeTextureParameter>& textures);

// `count` assets of every kind in turn (images, models, materials, animations, raw files) whose
// models and materials share a few textures, so that identical textures are exported by
// several jobs at once. Key seeds from 1000 on.
FakeGame mixed_export_game(std::uint32_t count);

// Writes `game` into `folder` and loads it, every kind listed (raw files too), into a new
// manager on the worker pool; throws when the load fails.
std::unique_ptr<GameAssetManager> load_export_game(const std::filesystem::path& folder, const FakeGame& game);

}  // namespace duskreaver::testing
