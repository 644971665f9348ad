#pragma once
// Value types that cross library borders: the key of an asset and the settings enumerations
// that the image and preview libraries read.

#include <cstdint>

namespace vantor {

// The 64-bit key of an asset: XXH3-64 (seed 0) of its 16-byte database key. 0 means "no image".
using AssetId = std::uint64_t;

// How exported normal maps are processed (the settings' `image_normal_map_processing`).
enum class ImageNormalMapProcessing : std::uint8_t { None = 0, OpenGl = 1, DirectX = 2 };

// The mouse scheme of the preview viewport (the settings' `preview_controls`).
enum class PreviewControls : std::uint8_t { Maya = 0, Blender = 1 };

}  // namespace vantor
