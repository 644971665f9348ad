/*
 * Builds a Material from a material asset. load finds and parses the asset's member and turns each
 * parameter that names an image asset into a texture reference. When asked, it also exports those
 * images. It then recurses into the parent material and merges in what the parent provides. A
 * Chain is carried through the recursion: it holds the ids on the current parent path, to stop
 * loops and limit depth, and the first failed texture export, which load_material_asset either
 * reports or drops according to its failures argument.
 */
#include "material_asset.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <vantor/core/hash.h>
#include <vantor/model/file_name_sanitizer.h>

#include "export_routines.h"
#include "material_member.h"

namespace duskreaver {

namespace model = vantor::model;
namespace fs = std::filesystem;

namespace {

struct Chain {
  // Each id is pushed before a recursive call and popped after it, so the list holds exactly the
  // path from the root to the material being read.
  std::vector<AssetId> ids;                     // the materials being read, outermost first
  std::optional<ReaderError> texture_failure;  // the first texture export that failed
};

ReaderResult<model::Material> load(const ResourceEntry& entry, const ExportContext& context, const AssetMap& map,
                                   const std::optional<fs::path>& images_folder, bool export_textures,
                                   Chain& chain) {
  const ResourceMember* member = nullptr;
  // Any "Instance.dat" wins over a "Material.dat", whatever their order among the members, and the
  // first member of the wanted name is taken.
  for (const char* wanted : {"Instance.dat", "Material.dat"}) {
    for (const ResourceMember& m : entry.members) {
      if (m.name == wanted) {
        member = &m;
        break;
      }
    }
    if (member) break;
  }
  if (member == nullptr) return fail(ReaderError::missing_member("Instance.dat"));
  auto bytes = read_member(entry, *member);
  if (!bytes) return fail(std::move(bytes.error()));
  auto parsed = parse_material_member(std::move(*bytes), member->name == "Instance.dat");
  if (!parsed) return fail(std::move(parsed.error()));

  auto folder = material_export_folder(context.settings, entry.name, images_folder, export_textures);
  if (!folder) return fail(std::move(folder.error()));

  model::Material material;
  material.name = entry.name;
  material.textures.reserve(16);
  for (const MaterialParameter& parameter : parsed->parameters) {
    const Asset* image = map.find(parameter.image);
    if (image == nullptr || image->kind() != AssetKind::Image) continue;
    const ResourceEntry image_entry = image->entry();
    if (export_textures) {
      auto exported = export_image_asset(image_entry, context, *folder);
      // Only the first failure is kept, and the reference is inserted even when its export failed.
      if (!exported && !chain.texture_failure) chain.texture_failure = std::move(exported.error());
    }
    material.insert_texture(
        model::MaterialTextureRef{texture_file_stem(image_entry.name), parameter.usage, {}, parameter.image});
  }

  if (parsed->parent) {
    // A chain that comes back to a material on it, or runs too deep, ends here.
    const AssetId parent_id = *parsed->parent;
    const bool seen = std::find(chain.ids.begin(), chain.ids.end(), parent_id) != chain.ids.end();
    const Asset* parent = map.find(parent_id);
    // The root already counts as one id, so the test lets parents be pushed until 64 are on the
    // path, the limit MATERIAL_PARENT_DEPTH sets.
    if (!seen && chain.ids.size() <= MATERIAL_PARENT_DEPTH && parent != nullptr &&
        parent->kind() == AssetKind::Material) {
      chain.ids.push_back(parent_id);
      auto inherited = load(parent->entry(), context, map, images_folder, export_textures, chain);
      chain.ids.pop_back();
      // A parent that fails to load is dropped silently, and the material keeps only its own
      // references.
      if (inherited) material.merge(std::move(*inherited));  // own references stay first
    }
  }
  return material;
}

}  // namespace

std::string texture_file_stem(std::string_view name) {
  return fs::path(std::string(vantor::model::windows_file_name(name))).stem().string();
}

ReaderResult<model::Material> load_material_asset(const ResourceEntry& entry, const ExportContext& context,
                                                  const std::optional<fs::path>& images_folder,
                                                  bool export_textures, TextureFailures failures) try {
  const auto map = context.assets->read();
  // The root's id is the XXH3-64 of its key, as parsed keys are hashed, so a parent chain that
  // leads back to the root stops there.
  Chain chain{{vantor::xxh3_64(entry.key.data(), entry.key.size())}, std::nullopt};
  auto material = load(entry, context, *map, images_folder, export_textures, chain);
  // Report only replaces a successful read with the first export failure; a read that failed keeps
  // its own error.
  if (material && chain.texture_failure && failures == TextureFailures::Report) {
    return fail(std::move(*chain.texture_failure));
  }
  return material;
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(0));
}

}  // namespace duskreaver
