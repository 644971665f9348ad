// The model reader's part that consults the game's other assets: materials built from their
// material assets, in parallel on the worker pool. The geometry lives in model_asset.cpp.

#include <vantor/threads/parallel.h>

#include "export_routines.h"
#include "asset_map.h"
#include "model_asset.h"

namespace duskreaver {

namespace model = vantor::model;

std::vector<model::Material> build_model_materials(const std::vector<ModelMaterialReference>& references,
                                                  const AssetMap& assets, const ExportContext& context,
                                                  const std::optional<std::filesystem::path>& model_folder) {
  return vantor::threads::parallel_map(
      references.size(),
      [&](std::size_t i) {
        const ModelMaterialReference& r = references[i];
        const Asset* asset = assets.find(r.id);
        if (asset == nullptr || asset->kind() != AssetKind::Material) return model::Material{r.name, {}, {}};
        model::Material m = export_material(context.settings, asset->entry(),
                                            ExportMaterialOptions{model_folder, model_folder.has_value()}, context);
        m.name = r.name;
        return m;
      },
      1);
}

ReaderResult<model::Model> load_model_asset(const ResourceEntry& entry, const ExportContext& context,
                                            const std::optional<std::filesystem::path>& model_folder) {
  auto geometry = read_model_geometry(entry);
  if (!geometry) return fail(std::move(geometry.error()));
  const auto assets = context.assets->read();
  std::vector<model::Material> materials =
      geometry->material_map ? build_model_materials(*geometry->material_map, *assets, context, model_folder)
                             : unbuilt_materials(*geometry);
  return assemble_model(std::move(*geometry), std::move(materials));
}

}  // namespace duskreaver
