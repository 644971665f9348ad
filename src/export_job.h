#pragma once
// The export job of one asset: its status goes "Exporting..." and then "Exported" or "Error",
// the asset is read with the game readers and written into the output tree by its kind, and
// progress is reported before and after. Placeholders, unsupported assets and ids with no asset
// are only counted.

#include "asset.h"
#include "asset_exporter.h"
#include "reader_error.h"

namespace duskreaver {

// Writes the files of `asset` into the output tree by its kind: an image as the settings'
// image file type, a model in every chosen format with its materials' textures, a material's
// textures, an animation as Cast, a raw file's members as stored. A material fails when any of
// its textures could not be written; a model does not fail for its materials' textures.
ReaderResult<void> export_asset_files(const Asset& asset, const ExportContext& context);

// The job of the asset `id`: holds the asset map's read lock for its whole run and changes only
// the asset's status word. A failure of any kind (also running out of memory) becomes the
// status "Error"; the export goes on.
void export_asset(const ExportContext& context, ExportProgress& progress, AssetId id);

}  // namespace duskreaver
