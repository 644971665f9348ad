/*
 * Turns an image asset into a single-level texture Image. The mip count and descriptor in the
 * "Image.img" header give the format and the level-0 size, and the mip members, found by name,
 * offer the levels. The first offered level that reads successfully is copied row by row into one
 * frame. load_image_asset collects the header and the members, then hands them to
 * parse_image_asset through a callback, so the parsing core works on bytes alone. Source rows are
 * padded to 256 bytes, and frame rows are packed at format_row_pitch.
 */
#include "image_asset.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace duskreaver {

namespace texture = vantor::texture;

namespace {

constexpr std::uint32_t FORMAT_LIMIT = 119;  // DXGI formats are below this
constexpr std::uint64_t ROW_ALIGNMENT = 256;

std::uint32_t load_u32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Formats whose rows are counted in 4 x 4 blocks; format_block_width and format_row_pitch both
// depend on this range test.
bool is_block_format(std::uint32_t f) { return (f >= 70 && f <= 84) || (f >= 94 && f <= 99); }

// Bits per pixel of an uncompressed format, chosen by range. It returns 0 for format 0, for the
// block formats and for any unlisted value, and that gives such a format a row pitch of 0.
std::uint32_t bits_per_pixel(std::uint32_t f) {
  if (f == 0) return 0;
  if (f <= 4) return 128;
  if (f <= 8) return 96;
  if (f <= 22) return 64;
  if (f <= 47) return 32;
  if (f <= 59) return 16;
  if (f <= 65) return 8;
  if (f == 66) return 1;
  if (f <= 69) return 32;
  if (f == 85 || f == 86) return 16;
  if (f >= 87 && f <= 93) return 32;
  if (f == 100 || f == 101) return 32;
  if (f == 102) return 64;
  if (f == 103) return 12;
  if (f == 104 || f == 105) return 24;
  if (f == 106) return 12;
  if (f == 107) return 32;
  if (f == 108 || f == 109) return 64;
  if (f == 110) return 12;
  if (f >= 111 && f <= 113) return 8;
  if (f >= 114 && f <= 117) return 16;
  if (f == 118) return 24;
  return 0;
}

// The level of a member named exactly "mip{level}.img" (the level written as the template
// writes it: decimal, no sign, no leading zero).
std::optional<std::uint32_t> mip_level_of(std::string_view name) {
  if (!name.starts_with("mip") || !name.ends_with(".img")) return std::nullopt;
  // Removes the 3-byte prefix and the 4-byte suffix; both tests together need at least 7
  // characters, so the length cannot underflow. Example: "mip12.img" gives "12", while "mip01.img"
  // and "mip.img" give nothing.
  const std::string_view digits = name.substr(3, name.size() - 7);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::uint32_t level = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // Rejects any value past 32 bits, which from_chars reports as out of range, and any trailing
  // non-digit.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return level;
}

// `side` halved `times` times, each halving only while the side is 2 or more (0 stays 0).
std::uint32_t halved(std::uint32_t side, std::uint32_t times) {
  if (side < 2) return side;
  // Shifting a 32-bit value by 32 or more is undefined, so those counts go straight to 1. Example:
  // 1000 halved 3 times is 125, and 3 halved 5 times is 1.
  return times >= 32 ? 1 : std::max<std::uint32_t>(1, side >> times);
}

}  // namespace

std::uint32_t format_block_width(std::uint32_t format) noexcept {
  return is_block_format(format) ? 4 : 1;
}

std::uint64_t format_row_pitch(std::uint32_t format, std::uint32_t width) noexcept {
  if (is_block_format(format)) {
    const std::uint64_t block_bytes =
        (format <= 72 || (format >= 79 && format <= 81)) ? 8 : 16;
    // Blocks take 8 bytes for formats 70-72 and 79-81, and 16 for the other block formats.
    // Example: width 10 in an 8-byte format is (10 + 3) / 4 = 3 blocks, so 24 bytes.
    return (std::uint64_t{width} + 3) / 4 * block_bytes;
  }
  // Rounded up to whole bytes: width 10 at 32 bits is 40 bytes, and at 1 bit it is 2 bytes.
  return (std::uint64_t{width} * bits_per_pixel(format) + 7) / 8;
}

std::vector<MipMember> mip_members(const ResourceEntry& entry, std::uint32_t mip_count) {
  std::vector<MipMember> out;
  for (const ResourceMember& m : entry.members) {
    const auto level = mip_level_of(m.name);
    if (!level || *level >= mip_count) continue;
    // read_member_by_name takes the first member of a name; so do we.
    if (std::any_of(out.begin(), out.end(), [&](const MipMember& x) { return x.level == *level; }))
      continue;
    out.push_back({*level, &m});
  }
  // Ascending level means the largest image comes first, which is the order in which
  // parse_image_asset tries the levels.
  std::sort(out.begin(), out.end(),
            [](const MipMember& a, const MipMember& b) { return a.level < b.level; });
  return out;
}

ReaderResult<std::uint32_t> image_mip_count(std::span<const std::uint8_t> header) {
  if (header.size() < 8) return fail(ReaderError::unexpected_eof(8, "Image.img"));
  // The count is the u32 at offset 4; parse_image_asset reads it again through this function, so
  // both callers apply the same length check.
  return load_u32(header, 4);
}

ReaderResult<texture::Image> parse_image_asset(std::span<const std::uint8_t> header,
                                               std::span<const std::uint32_t> levels,
                                               const ReadLevel& read_level) {
  const auto mip_count = image_mip_count(header);
  if (!mip_count) return fail(mip_count.error());
  // The descriptor follows n 8-byte entries; the game computes that offset in 32 bits.
  const std::uint64_t d = 8 + ((8 * std::uint64_t{*mip_count}) & 0xFFFFFFFFu);
  // Example: 3 mips put the descriptor at 32, so height is read at 44, width at 48 and format at
  // 160, and the header must hold 164 bytes.
  if (header.size() < d + 132) return fail(ReaderError::unexpected_eof(d + 132, "Image.img"));
  std::uint32_t height = load_u32(header, d + 12);
  std::uint32_t width = load_u32(header, d + 16);
  const std::uint32_t format = load_u32(header, d + 128);
  // This test runs before the zero-mip test, so an unknown format is reported even for an asset
  // with no levels.
  if (format >= FORMAT_LIMIT) {
    return fail(ReaderError::image(texture::TextureError::unsupported_format(
        static_cast<texture::ImageFormat>(format), "not a DXGI format")));
  }
  if (*mip_count == 0) return fail(ReaderError::missing_member("mip0.img"));

  // The largest level the asset offers; failures only move on to the next level.
  std::optional<vantor::BulkBytes> pixels;
  // Levels are tried in the order given. A level at or past the count, or one whose read fails, is
  // skipped; for the first good level, width and height are halved to that level's size.
  for (std::uint32_t level : levels) {
    if (level >= *mip_count) continue;
    auto bytes = read_level(level);
    if (!bytes) continue;
    pixels = std::move(*bytes);
    width = halved(width, level);
    height = halved(height, level);
    break;
  }
  if (!pixels) return fail(ReaderError::missing_member("mip{}.img"));

  const std::uint32_t block = format_block_width(format);
  // Sides are rounded up to whole blocks in 64 bits, so a side near 2^32 cannot wrap. Example:
  // width 10 in a block format becomes 12.
  const std::uint64_t aligned_width = (std::uint64_t{width} + block - 1) / block * block;
  const std::uint64_t aligned_height = (std::uint64_t{height} + block - 1) / block * block;
  if (aligned_width > std::numeric_limits<std::uint32_t>::max() ||
      aligned_height > std::numeric_limits<std::uint32_t>::max()) {
    return fail(ReaderError::image(texture::TextureError::invalid_dimensions(width, height)));
  }
  const std::uint64_t pitch = format_row_pitch(format, static_cast<std::uint32_t>(aligned_width));
  auto image = texture::Image::create(static_cast<texture::ImageFormat>(format),
                                      static_cast<std::uint32_t>(aligned_width),
                                      static_cast<std::uint32_t>(aligned_height), 1);
  if (!image) return fail(ReaderError::image(std::move(image.error())));

  // Every row must be in the member before the frame is made: row k lies at k x stride.
  const std::uint64_t rows = aligned_height / block;
  // Each source row starts on a 256-byte boundary, so a 24-byte row still takes 256 bytes.
  const std::uint64_t stride = (pitch + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
  const std::uint64_t have = pixels->size();
  // The last row starts at (rows - 1) x stride and needs pitch bytes; the test divides instead of
  // multiplying, so it cannot overflow. Example: 3 rows with stride 256 and pitch 24 need 536
  // bytes, and (536 - 24) / 256 = 2 passes.
  if (pitch > have || (rows > 1 && (have - pitch) / stride < rows - 1)) {
    return fail(ReaderError::unexpected_eof(pitch, "mip rows"));
  }
  auto frame = image->create_frame();
  if (!frame) return fail(ReaderError::image(std::move(frame.error())));
  texture::ImageFrame& out = **frame;
  for (std::uint64_t k = 0; k < rows; ++k) {
    // Frame rows are packed at pitch while member rows sit at stride; if the frame is shorter than
    // the rows, the loop copies what fits and then fails.
    const std::uint64_t at = k * pitch;
    const std::uint64_t room = at < out.size() ? out.size() - at : 0;
    const std::uint64_t n = std::min(pitch, room);
    if (n > 0) std::memcpy(out.data() + at, pixels->data() + k * stride, n);
    if (n < pitch) return fail(ReaderError::write_zero(pitch, "image frame"));
  }
  return std::move(*image);
}

ReaderResult<texture::Image> load_image_asset(const ResourceEntry& entry) try {
  auto header = read_member_by_name(entry, "Image.img");
  if (!header) return fail(std::move(header.error()));
  const auto mip_count = image_mip_count(*header);
  if (!mip_count) return fail(mip_count.error());
  const std::vector<MipMember> offered = mip_members(entry, *mip_count);
  std::vector<std::uint32_t> levels;
  for (const MipMember& m : offered) levels.push_back(m.level);
  // The callback only ever receives levels taken from offered, so the search always finds the
  // member of that level.
  return parse_image_asset(*header, levels, [&](std::uint32_t level) {
    const auto it = std::find_if(offered.begin(), offered.end(),
                                 [&](const MipMember& m) { return m.level == level; });
    return read_member(entry, *it->member);
  });
} catch (const std::bad_alloc&) {
  // An allocation failure anywhere in the read becomes an out-of-memory error instead of an
  // exception.
  return fail(ReaderError::out_of_memory(0));
}

}  // namespace duskreaver
