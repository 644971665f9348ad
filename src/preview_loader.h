#pragma once
// Preview loading: one table row becomes the AssetPreview that the preview panel shows (raw
// bytes, an image, a model with one texture per material, or a material's images), read
// through the game readers and sent back through the controller with its request id.
//
// Every request gets exactly one answer, also for a row that is no longer shown or an id with
// no asset (both answer Failed). Models are scaled for the viewport and keep only the materials
// their meshes use; of each material only the image the viewport draws (Albedo, else Diffuse) is
// loaded. Referenced images load in parallel on the worker pool; one that is missing or fails
// to load is left out. Nothing is cached: every preview reads and decodes again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vantor/app/asset_preview.h>
#include <vantor/app/controller.h>
#include <vantor/app/settings.h>
#include <vantor/model/model.h>
#include <vantor/texture/image.h>

#include "asset_exporter.h"
#include "asset_map.h"

namespace duskreaver {

// The scale that brings a model into the viewport's units.
inline constexpr float PREVIEW_MODEL_SCALE = 39.37f;

// The name a preview shows: the last component of the asset name read as a Windows path ("body"
// for "chr/pl0100/body"), empty when there is none.
std::string preview_name(std::string_view asset_name);

// The image of each texture reference (none for an absent reference, an id that is no image
// asset, or an image that fails to load), in input order.
std::vector<std::optional<vantor::texture::Image>> load_referenced_images(
    const AssetMap& assets, std::span<const std::optional<vantor::model::MaterialTextureRef>> textures);

// The usage and image of each reference whose image loads, in input order.
std::vector<std::pair<vantor::model::TextureUsage, vantor::texture::Image>> load_referenced_images(
    const AssetMap& assets, std::span<const vantor::model::MaterialTextureRef> textures);

// The preview of `asset` (as its first member's bytes when `raw`), read through `context`
// (whose asset map the caller holds read-locked).
vantor::app::AssetPreview load_asset_preview(const Asset& asset, bool raw,
                                             const ExportContext& context);

}  // namespace duskreaver
