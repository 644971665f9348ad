#pragma once
// The two member formats of material assets, parsed without looking anything up: "Instance.dat"
// (texture parameters with their image keys, and an optional parent key) and "Material.dat" (a
// key list and texture parameters that index it). See material_asset.h for the layout.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/core/bulk_buffer.h>
#include <vantor/core/shared_types.h>
#include <vantor/model/model.h>

#include "reader_error.h"

namespace duskreaver {

struct MaterialParameter {
  std::string name;
  vantor::model::TextureUsage usage = vantor::model::TextureUsage::Unknown;
  vantor::AssetId image = 0;  // XXH3-64 of the image's key
};

struct MaterialMember {
  std::vector<MaterialParameter> parameters;  // in stored order
  // The parent's id: an instance's first parent section, read only when it has textures.
  std::optional<vantor::AssetId> parent;
};

// The usage of a texture parameter by its exact name; any other name is Unknown.
vantor::model::TextureUsage texture_usage_for_parameter(std::string_view name) noexcept;

// Parses the bytes of "Instance.dat" (`instance`) or "Material.dat".
ReaderResult<MaterialMember> parse_material_member(vantor::BulkBytes bytes, bool instance);

}  // namespace duskreaver
