#pragma once
// The material reader: a material asset's "Instance.dat" (texture parameters and an optional
// parent material) or "Material.dat" (a key list and texture parameters that index it) become a
// Material whose texture references name image assets of the game by id, each with a usage
// found from its parameter's name. When asked, the referenced images are exported too.
//
// Both members share one frame: the section count at 8, then (type, offset) pairs from 12; a
// section's content starts 4 bytes after its offset. Instance sections: 3 textures (count,
// 4 bytes, parameter offsets; a parameter's name at +24 then the image's 16-byte key), 0 the
// parent's key. Material sections: 10 image keys (count, 4 bytes, key offsets; a key at +44),
// 15 textures (as section 3, with a u32 index into the key list instead of a key).
//
// Limits: a parent chain is cut at the first material seen twice on it and after 64 parents;
// a material's own references come before its parent's of the same usage.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <vantor/model/model.h>

#include "material_member.h"
#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

struct ExportContext;

// The most parents a material chain follows.
inline constexpr std::size_t MATERIAL_PARENT_DEPTH = 64;

// What a material read that exports its textures does when one of them cannot be exported.
enum class TextureFailures : std::uint8_t {
  Skip,    // the texture is left out and the read succeeds (the textures of a model's materials)
  Report,  // the other textures are still exported, then the first failure is the result (the
           // export of the material itself)
};

// The material of `entry`. With `export_textures`, each referenced image (also those of its
// parents) is exported into the material's images folder (`images_folder`, else
// output/materials/<name>, created first); `failures` says what a texture that fails does.
ReaderResult<vantor::model::Material> load_material_asset(const ResourceEntry& entry,
                                                          const ExportContext& context,
                                                          const std::optional<std::filesystem::path>& images_folder,
                                                          bool export_textures,
                                                          TextureFailures failures = TextureFailures::Skip);

// The file name a texture reference gets for an image asset named `name`: its last component
// (after '/' or '\') without its last extension.
std::string texture_file_stem(std::string_view name);

}  // namespace duskreaver
