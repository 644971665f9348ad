#include "vantor/core/buffered_writer.h"

#include <bit>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vantor {

static_assert(std::endian::native == std::endian::little,
              "the writers store numbers in machine order and expect little-endian");

Result<BufferedFileWriter> BufferedFileWriter::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail_io(errno, path.string());
  return BufferedFileWriter(fd, path);
}

BufferedFileWriter::BufferedFileWriter(int fd, std::filesystem::path path) noexcept
    : fd_(fd), path_(std::move(path)), buffer_(new unsigned char[WRITER_BUFFER_SIZE]) {}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      finished_(other.finished_),
      used_(std::exchange(other.used_, 0)),
      flushed_(other.flushed_),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)) {}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    finished_ = other.finished_;
    used_ = std::exchange(other.used_, 0);
    flushed_ = other.flushed_;
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

BufferedFileWriter::~BufferedFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void BufferedFileWriter::write_all(const void* data, std::size_t size) {
  auto* p = static_cast<const unsigned char*>(data);
  while (size > 0 && error_ == 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return;
    }
    if (n == 0) {
      error_ = EIO;
      return;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    flushed_ += static_cast<std::uint64_t>(n);
  }
}

void BufferedFileWriter::flush_buffer() {
  if (used_ == 0) return;
  std::size_t n = used_;
  used_ = 0;
  write_all(buffer_.get(), n);
}

void BufferedFileWriter::write_slow(const void* data, std::size_t size) {
  if (error_ != 0 || fd_ < 0) {
    if (error_ == 0) error_ = EBADF;
    return;
  }
  // Fill the buffer up, flush it, then either buffer the rest or write it straight through.
  auto* p = static_cast<const unsigned char*>(data);
  std::size_t room = WRITER_BUFFER_SIZE - used_;
  std::memcpy(buffer_.get() + used_, p, room);
  used_ += room;
  p += room;
  size -= room;
  flush_buffer();
  if (size >= WRITER_BUFFER_SIZE) {
    write_all(p, size);
  } else if (error_ == 0) {
    std::memcpy(buffer_.get(), p, size);
    used_ = size;
  }
}

Result<void> BufferedFileWriter::finish() {
  if (!finished_) {
    finished_ = true;
    if (fd_ >= 0) {
      if (error_ == 0) flush_buffer();
      if (::close(fd_) != 0 && error_ == 0) error_ = errno;
      fd_ = -1;
    } else if (error_ == 0) {
      error_ = EBADF;
    }
  }
  if (error_ != 0) return fail_io(error_, path_.string());
  return {};
}

}  // namespace vantor
