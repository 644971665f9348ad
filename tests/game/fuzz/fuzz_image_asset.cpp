// Fuzzes the image reader: the first two bytes give the length of "Image.img", the third the
// level whose mip member holds the rest (levels 0 to 3 are offered; the others fail to read).

#include <cstdint>
#include <vector>

#include "image_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t header_size = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 3);
  const std::uint32_t level = data[2] % 4;
  const std::vector<std::uint8_t> header(data + 3, data + 3 + header_size);
  const vantor::BulkBytes mip(data + 3 + header_size, data + size);
  const std::uint32_t levels[] = {0, 1, 2, 3};
  const auto r = duskreaver::parse_image_asset(
      header, levels, [&](std::uint32_t l) -> duskreaver::ReaderResult<vantor::BulkBytes> {
        if (l != level) return duskreaver::fail(duskreaver::ReaderError::decompression(1));
        return mip;
      });
  // A read image is one frame of one level, exactly as large as the record says.
  if (r && (r->frames.size() != 1 || r->mipmaps != 1 || r->frames[0].size() != r->frame_byte_size()))
    __builtin_trap();
  return 0;
}
