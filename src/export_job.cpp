#include "export_job.h"

#include <exception>

#include "animation_asset.h"
#include "export_routines.h"
#include "material_asset.h"
#include "model_asset.h"

namespace duskreaver {

ReaderResult<void> export_asset_files(const Asset& asset, const ExportContext& context) {
  const vantor::app::Settings& settings = context.settings;
  const ResourceEntry entry = asset.entry();
  switch (asset.kind()) {
    case AssetKind::Image:
      return export_image_asset(entry, context, std::nullopt);
    case AssetKind::Model: {
      auto folder = model_export_folder(settings, entry.name);
      if (!folder) return fail(std::move(folder.error()));
      auto model = load_model_asset(entry, context, *folder);
      if (!model) return fail(std::move(model.error()));
      return export_model(settings, entry.name, *model, ExportModelOptions{*folder, 100.0f});
    }
    case AssetKind::Material: {
      // Only the material's textures are written; the material itself is not kept. A texture
      // that could not be written fails the material.
      auto material = load_material_asset(entry, context, std::nullopt, true, TextureFailures::Report);
      if (!material) return fail(std::move(material.error()));
      return {};
    }
    case AssetKind::Animation: {
      auto animation = load_animation_asset(entry);
      if (!animation) return fail(std::move(animation.error()));
      return export_animation(settings, entry.name, *animation,
                              ExportAnimationOptions{std::nullopt, 100.0f});
    }
    case AssetKind::RawFile:
      return export_raw_file(settings, entry);
  }
  return {};
}

void export_asset(const ExportContext& context, ExportProgress& progress, AssetId id) {
  const auto assets = context.assets->read();
  const Asset* asset = assets->find(id);
  const auto finish = [&] {
    const std::uint64_t done = progress.done.fetch_add(1, std::memory_order_acq_rel) + 1;
    send_progress(context, done, progress.total.load(std::memory_order_acquire));
  };
  if (asset == nullptr) return finish();
  const std::uint32_t status = asset->status_word();
  if (status == static_cast<std::uint32_t>(AssetStatus::Placeholder) ||
      status == static_cast<std::uint32_t>(AssetStatus::NotSupported)) {
    return finish();
  }

  asset->set_status(AssetStatus::Exporting);
  send_progress(context, progress.done.load(std::memory_order_acquire),
                progress.total.load(std::memory_order_acquire));
  bool exported = false;
  try {
    exported = export_asset_files(*asset, context).has_value();
  } catch (const std::exception&) {
    // Too big for this machine, or a folder the system would not read: this asset fails, the
    // export goes on and still ends with its final report.
    exported = false;
  }
  asset->set_status(exported ? AssetStatus::Exported : AssetStatus::Error);
  finish();
}

}  // namespace duskreaver
