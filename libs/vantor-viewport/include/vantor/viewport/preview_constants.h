#pragma once
// The vertex sizes of the preview's GPU vertex formats and the preview's fixed colours.

#include <cstdint>

namespace vantor::viewport {

// Bytes per vertex of each GPU vertex format (all floats, little-endian, no padding).
inline constexpr std::uint32_t MESH_VERTEX_SIZE = 32;   // position, normal, uv
inline constexpr std::uint32_t GRID_VERTEX_SIZE = 24;   // position, colour
inline constexpr std::uint32_t BONE_VERTEX_SIZE = 12;   // position
inline constexpr std::uint32_t QUAD_VERTEX_SIZE = 20;   // position, uv
inline constexpr std::uint32_t GRID_VERTEX_COUNT = 244;

// The colour of the bones and of the grid's centre lines.
inline constexpr float BONE_COLOR[3] = {0.153f, 0.608f, 0.831f};

}  // namespace vantor::viewport
