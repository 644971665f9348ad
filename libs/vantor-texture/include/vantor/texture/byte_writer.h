#pragma once
// The byte sink the image writers write to: write-all semantics (each write takes every byte
// or fails with an input/output error). Writers only append; a writer that needs to move back
// in its output (the TIFF encoder) builds that part in memory first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"

namespace vantor::texture {

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Appends all `size` bytes or fails.
  virtual vantor::Result<void> write(const void* data, std::size_t size) = 0;
  vantor::Result<void> write(std::span<const std::uint8_t> bytes) {
    return write(bytes.data(), bytes.size());
  }
};

// Keeps everything in memory; with a limit it fails the write that would pass it (for tests of
// write failures), keeping the bytes that fit.
class MemoryWriter final : public ByteWriter {
 public:
  MemoryWriter() = default;
  explicit MemoryWriter(std::size_t limit) : limit_(limit), limited_(true) {}
  using ByteWriter::write;
  vantor::Result<void> write(const void* data, std::size_t size) override;
  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  std::vector<std::uint8_t> take() noexcept { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t limit_ = 0;
  bool limited_ = false;
};

// Forwards to a file's 8 KiB buffered writer. A failed write is reported at once as an Io
// error; the writer's `finish` still gives the operating system's first failure.
class BufferedFileSink final : public ByteWriter {
 public:
  explicit BufferedFileSink(vantor::BufferedFileWriter& file) : file_(file) {}
  using ByteWriter::write;
  vantor::Result<void> write(const void* data, std::size_t size) override;

 private:
  vantor::BufferedFileWriter& file_;
};

}  // namespace vantor::texture
