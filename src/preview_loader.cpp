/*
 * Turns one asset into the AssetPreview the panel shows, choosing by the asset's status word, the
 * raw flag and the asset kind: raw member bytes, a decoded image, a scaled model with one optional
 * image per shown material, or a material's images. Image references are resolved through the
 * asset map and loaded in parallel with parallel_map, one task per reference. Any std::exception
 * thrown while reading is caught in load_asset_preview, so every call still returns a preview,
 * Failed at worst.
 */
#include "preview_loader.h"

#include <vantor/model/file_name_sanitizer.h>
#include <vantor/threads/parallel.h>

#include <exception>

#include "image_asset.h"
#include "material_asset.h"
#include "model_asset.h"

namespace duskreaver {

using vantor::app::AssetPreview;
using vantor::model::MaterialTextureRef;
using vantor::model::TextureUsage;
using vantor::texture::Image;

std::string preview_name(std::string_view asset_name) {
  return std::string(vantor::model::windows_file_name(asset_name));
}

namespace {

// The image asset `id` names, loaded; none when it is missing, no image or unreadable.
std::optional<Image> load_image_by_id(const AssetMap& assets, AssetId id) {
  // A missing id and an id of another asset kind both yield no image, the same as a decode failure
  // below.
  const Asset* asset = assets.find(id);
  if (asset == nullptr || asset->kind() != AssetKind::Image) return std::nullopt;
  auto image = load_image_asset(asset->entry());
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace

// The output has exactly one slot per input reference, so slot i still belongs to the i-th
// material; an absent reference skips the lookup entirely.
std::vector<std::optional<Image>> load_referenced_images(
    const AssetMap& assets, std::span<const std::optional<MaterialTextureRef>> textures) {
  return vantor::threads::parallel_map(
      textures.size(),
      [&](std::size_t i) -> std::optional<Image> {
        if (!textures[i]) return std::nullopt;
        return load_image_by_id(assets, textures[i]->asset_id);
      },
      1);
}

// All images load in parallel first, then the loop keeps only the ones that loaded, with their
// usage, in input order; the result can therefore be shorter than `textures`, and its positions no
// longer match the input's.
std::vector<std::pair<TextureUsage, Image>> load_referenced_images(
    const AssetMap& assets, std::span<const MaterialTextureRef> textures) {
  auto loaded = vantor::threads::parallel_map(
      textures.size(), [&](std::size_t i) { return load_image_by_id(assets, textures[i].asset_id); },
      1);
  std::vector<std::pair<TextureUsage, Image>> images;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i]) images.emplace_back(textures[i].usage, std::move(*loaded[i]));
  }
  return images;
}

namespace {

// Only the first member is shown; an entry with no members or an unreadable first member gives
// Failed, and the member's bytes are copied into a plain byte vector for the preview.
AssetPreview raw_preview(const Asset& asset, std::string name) {
  const ResourceEntry entry = asset.entry();
  if (entry.members.empty()) return AssetPreview::Failed{};
  auto bytes = read_member(entry, entry.members.front());
  if (!bytes) return AssetPreview::Failed{};
  return AssetPreview::Raw{std::move(name), std::vector<std::uint8_t>(bytes->begin(), bytes->end())};
}

AssetPreview model_preview(const Asset& asset, std::string name, const ExportContext& context) {
  // Passing no model folder means the materials are built without exporting any textures.
  auto model = load_model_asset(asset.entry(), context, std::nullopt);
  if (!model) return AssetPreview::Failed{};
  model->scale(PREVIEW_MODEL_SCALE);
  // `shown` holds one texture pointer per element, null where there is no texture; each becomes an
  // optional copy so the image list lines up with it one to one.
  auto shown = model->deduplicate_materials();
  if (!shown) return AssetPreview::Failed{};
  std::vector<std::optional<MaterialTextureRef>> textures;
  textures.reserve(shown->size());
  for (const MaterialTextureRef* texture : *shown) {
    textures.push_back(texture ? std::optional<MaterialTextureRef>(*texture) : std::nullopt);
  }
  // The images are looked up under a read guard that lasts until the preview is built.
  const auto assets = context.assets->read();
  auto images = load_referenced_images(*assets, textures);
  return AssetPreview::Model{std::move(name), std::move(*model), std::move(images)};
}

AssetPreview material_preview(const Asset& asset, std::string name, const ExportContext& context) {
  auto material = load_material_asset(asset.entry(), context, std::nullopt, false);
  if (!material) return AssetPreview::Failed{};
  std::vector<MaterialTextureRef> textures;
  // unique_textures collapses repeated references, so each image is loaded at most once.
  for (const MaterialTextureRef& texture : vantor::model::unique_textures(material->textures)) {
    // A reference without a second name and without an image names nothing to show.
    if (texture.alternate_name.empty() && texture.asset_id == 0) continue;
    textures.push_back(texture);
  }
  const auto assets = context.assets->read();
  return AssetPreview::Material{std::move(name), load_referenced_images(*assets, textures)};
}

}  // namespace

AssetPreview load_asset_preview(const Asset& asset, bool raw, const ExportContext& context) {
  // Placeholder and unsupported assets are answered NotSupported before any member is read, so
  // they never count as Failed.
  const std::uint32_t status = asset.status_word();
  if (status == static_cast<std::uint32_t>(AssetStatus::Placeholder) ||
      status == static_cast<std::uint32_t>(AssetStatus::NotSupported)) {
    return AssetPreview::NotSupported{};
  }
  std::string name = preview_name(asset.name());
  try {
    // The raw flag overrides the asset kind, and a RawFile asset is always shown raw.
    if (raw || asset.kind() == AssetKind::RawFile) return raw_preview(asset, std::move(name));
    switch (asset.kind()) {
      case AssetKind::Image: {
        auto image = load_image_asset(asset.entry());
        if (!image) return AssetPreview::Failed{};
        return AssetPreview::Image{std::move(name), std::move(*image)};
      }
      case AssetKind::Model: return model_preview(asset, std::move(name), context);
      case AssetKind::Material: return material_preview(asset, std::move(name), context);
      case AssetKind::Animation: return AssetPreview::NotSupported{};
      // RawFile was already handled above; breaking here leads to the final Failed.
      case AssetKind::RawFile: break;
    }
  } catch (const std::exception&) {
    // An asset too big for this machine's memory, or a system failure while reading it, fails
    // like a damaged one: the request is still answered.
  }
  // Reached after a caught exception or for a kind the switch does not return for.
  return AssetPreview::Failed{};
}

}  // namespace duskreaver
