#pragma once
// The image reader: an image asset's "Image.img" (mip count, size of mip 0, DXGI format) and
// its mip members "mip{i}.img" become one Image of one level, the largest level the asset
// stores. Mip rows lie at multiples of 256 bytes; block-compressed formats store rows of 4 x 4
// blocks.
//
// Limits: only mip members that exist are tried (a huge mip count costs nothing); sizes and
// pitches are computed in 64 bits; a mip member must hold every row before the frame is made,
// and a frame must fit the image record's 32-bit frame size.

#include <cstdint>
#include <functional>
#include <span>

#include <vantor/texture/image.h>

#include "reader_error.h"
#include "resource_file.h"

namespace duskreaver {

// Bytes of one row (of pixels, or of 4 x 4 blocks for block-compressed formats) of `width`
// pixels of DXGI format `format`.
std::uint64_t format_row_pitch(std::uint32_t format, std::uint32_t width) noexcept;

// 4 for the block-compressed formats (70-84, 94-99), else 1.
std::uint32_t format_block_width(std::uint32_t format) noexcept;

// The image asset of `entry`, one frame of one level.
ReaderResult<vantor::texture::Image> load_image_asset(const ResourceEntry& entry);

// The levels an image asset offers: the mip members of levels below `mip_count`, in level order
// (the first member of each name only).
struct MipMember {
  std::uint32_t level = 0;
  const ResourceMember* member = nullptr;
};
std::vector<MipMember> mip_members(const ResourceEntry& entry, std::uint32_t mip_count);

// The reader's core over bytes: `header` is "Image.img"; `read_level(level)` gives the bytes of
// the mip member of that level or an error (any error moves on to the next offered level).
using ReadLevel = std::function<ReaderResult<vantor::BulkBytes>(std::uint32_t level)>;
ReaderResult<vantor::texture::Image> parse_image_asset(std::span<const std::uint8_t> header,
                                                       std::span<const std::uint32_t> levels,
                                                       const ReadLevel& read_level);

// The mip count of an "Image.img" (unexpected end of data when shorter than 8 bytes).
ReaderResult<std::uint32_t> image_mip_count(std::span<const std::uint8_t> header);

}  // namespace duskreaver
