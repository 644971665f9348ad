/*
 * Two ByteWriter sinks. MemoryWriter appends to a byte vector, optionally capped at a limit, and
 * BufferedFileSink forwards to a file. Both report failures as I/O errors with an errno code.
 */
#include "vantor/texture/byte_writer.h"

#include <cerrno>

namespace vantor::texture {

vantor::Result<void> MemoryWriter::write(const void* data, std::size_t size) {
  // Over the cap, the bytes that still fit are kept, and then the write fails with ENOSPC.
  if (limited_ && size > limit_ - bytes_.size()) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + (limit_ - bytes_.size()));
    return vantor::fail_io(ENOSPC, "memory writer limit");
  }
  if (size == 0) return {};
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return {};
}

vantor::Result<void> BufferedFileSink::write(const void* data, std::size_t size) {
  if (!file_.ok()) return vantor::fail_io(EIO, "buffered file writer");
  file_.write(data, size);
  if (!file_.ok()) return vantor::fail_io(EIO, "buffered file writer");
  return {};
}

}  // namespace vantor::texture
