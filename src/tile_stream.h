#pragma once
// The GDeflate tile-stream container: id 4, magic 0xFB, a u16 tile count, a skipped u32, a table
// of u32 tile offsets (entry 0: stored size of the last tile; entry i >= 1: start of tile i from
// tile 0) and the tiles back to back, each one GDeflate page.
//
// Limits: the unpacked size is a u32; it may not exceed what the tile data could possibly
// decode to (MAX_EXPANSION bytes per stored byte), so a damaged size never sizes an allocation.

#include <cstdint>
#include <span>

#include <vantor/core/bulk_buffer.h>

#include "reader_error.h"

namespace duskreaver {

inline constexpr std::uint8_t TILE_STREAM_ID = 4;
inline constexpr std::uint8_t TILE_STREAM_MAGIC = 0xFB;
inline constexpr std::size_t TILE_STREAM_HEADER_SIZE = 8;
// The most output one stored byte can give: a 65538-byte match costs at least 18 bits.
inline constexpr std::uint64_t MAX_EXPANSION = 65538 * 8 / 18 + 1;

// Decodes a tile stream into exactly `unpacked_size` bytes; bytes no tile wrote stay 0.
ReaderResult<vantor::BulkBytes> decompress_tile_stream(std::span<const std::uint8_t> data,
                                                               std::uint32_t unpacked_size);

}  // namespace duskreaver
