#include "tile_stream.h"

#include <cstring>
#include <memory>
#include <new>

#include "byte_cursor.h"
#include "gdeflate/gdeflate.h"

namespace duskreaver {

namespace {

std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

struct DecompressorDeleter {
  void operator()(Decompressor* d) const { gdeflate_free_decompressor(d); }
};

}  // namespace

ReaderResult<vantor::BulkBytes> decompress_tile_stream(std::span<const std::uint8_t> data,
                                                               std::uint32_t unpacked_size) try {
  if (data.size() < 2) return fail(ReaderError::unexpected_eof(2, "tile stream"));
  if (data[0] != TILE_STREAM_ID || data[1] != TILE_STREAM_MAGIC) {
    return fail(ReaderError::invalid_data(std::uint64_t{data[0]} | std::uint64_t{data[1]} << 8,
                                          "tile stream id"));
  }
  if (data.size() < TILE_STREAM_HEADER_SIZE) {
    return fail(ReaderError::unexpected_eof(TILE_STREAM_HEADER_SIZE, "tile stream"));
  }
  const unsigned tile_count = data[2] | unsigned{data[3]} << 8;
  const std::size_t table_end = TILE_STREAM_HEADER_SIZE + 4 * std::size_t{tile_count};
  if (tile_count > 0 && data.size() < table_end) {
    return fail(ReaderError::unexpected_eof(table_end, "tile offsets"));
  }
  const std::uint8_t* table = data.data() + TILE_STREAM_HEADER_SIZE;

  // Cut the tiles: each starts where the previous one ended; the table gives only sizes.
  std::vector<InputPage> pages;
  pages.reserve(tile_count);  // at most 65535, backed by the table's bytes checked above
  std::size_t cut = table_end;
  std::uint64_t stored = 0;
  for (unsigned i = 0; i < tile_count; ++i) {
    std::uint32_t size;
    if (i == 0) {
      size = load_u32(table + 4 * (tile_count > 1 ? 1 : 0));
    } else if (i + 1 < tile_count) {
      size = load_u32(table + 4 * (i + 1)) - load_u32(table + 4 * i);  // wraps, as u32
    } else {
      size = load_u32(table);
    }
    const std::size_t start = cut < data.size() ? cut : data.size();
    if (data.size() - start < size) return fail(ReaderError::unexpected_eof(size, "tile"));
    pages.push_back(InputPage{data.data() + start, size});
    cut = start + size;
    stored += size;
  }
  if (pages.empty()) return fail(ReaderError::decompression(GDEFLATE_BAD_DATA));  // no tiles

  // A size from a file never sizes an allocation beyond what the tiles could decode to.
  if (unpacked_size > stored * MAX_EXPANSION) {
    return fail(ReaderError::invalid_data(unpacked_size, "unpacked size"));
  }
  // The tiles fill the output from its start; only the tail they leave is zeroed.
  vantor::BulkBytes output = vantor::uninitialized_bulk(unpacked_size);

  std::unique_ptr<Decompressor, DecompressorDeleter> decompressor(gdeflate_alloc_decompressor());
  if (!decompressor) return fail(ReaderError::decompression(0));
  std::size_t produced = 0;
  const DecompressResult r = gdeflate_decompress(decompressor.get(), pages.data(), pages.size(),
                                                 output.data(), output.size(), &produced);
  if (r != GDEFLATE_SUCCESS) return fail(ReaderError::decompression(r));
  if (produced < output.size()) std::memset(output.data() + produced, 0, output.size() - produced);
  return output;
} catch (const std::bad_alloc&) {
  return fail(ReaderError::out_of_memory(unpacked_size));
}

}  // namespace duskreaver
