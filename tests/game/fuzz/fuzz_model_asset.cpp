// Fuzzes the model reader: the first two bytes give the length of "materialmap.bin" (0: no
// such member), which follows; the rest is "modeldata.mdl". A model the reader accepts must
// also pass the checks every model writer relies on, once its meshes are merged.

#include <cstdint>
#include <optional>

#include "model_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t map_size = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 2);
  std::optional<vantor::BulkBytes> map;
  if (map_size > 0) map = vantor::BulkBytes(data + 2, data + 2 + map_size);
  auto geometry = duskreaver::parse_model_geometry(vantor::BulkBytes(data + 2 + map_size, data + size),
                                                   std::move(map));
  if (!geometry) return 0;
  if (!vantor::model::validate_model(geometry->model)) __builtin_trap();
  auto materials = duskreaver::unbuilt_materials(*geometry);
  const auto model = duskreaver::assemble_model(std::move(*geometry), std::move(materials));
  if (model && !vantor::model::validate_model(*model)) __builtin_trap();
  return 0;
}
