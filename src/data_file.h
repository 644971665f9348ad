#pragma once
// A read-only file handle for the game's data files: positioned reads of exactly the bytes
// asked for, checked against the file's size before anything is allocated.

#include <cstdint>
#include <filesystem>

#include <vantor/core/bulk_buffer.h>

#include "reader_error.h"

namespace duskreaver {

class DataFile {
 public:
  // Opens `path` for reading (others may read, write and delete it meanwhile).
  static ReaderResult<DataFile> open(const std::filesystem::path& path);

  DataFile(DataFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  DataFile& operator=(DataFile&&) = delete;
  DataFile(const DataFile&) = delete;
  ~DataFile();

  std::uint64_t size() const { return size_; }

  // Exactly `count` bytes from `offset`; the end of the file first is UnexpectedEof.
  ReaderResult<vantor::BulkBytes> read_exact(std::uint64_t offset,
                                                     std::uint64_t count) const;

  // Every byte from `offset` to the end of the file (none when `offset` lies past it).
  ReaderResult<vantor::BulkBytes> read_to_end(std::uint64_t offset) const;

 private:
  DataFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The whole contents of the file at `path`.
ReaderResult<vantor::BulkBytes> read_whole_file(const std::filesystem::path& path);

}  // namespace duskreaver
