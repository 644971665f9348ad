#include "vantor/core/buffered_writer.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "vantor/core/pending_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

static_assert(std::endian::native == std::endian::little,
              "the writers store numbers in machine order and expect little-endian");

Result<BufferedFileWriter> BufferedFileWriter::create(const std::filesystem::path& path) {
  int fd = -1;
  {
    const WriteGate gate;
    if (!gate.open()) return fail_io(ECANCELED, path.string());
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) return fail_io(errno, path.string());
  return BufferedFileWriter(fd, path);
}

namespace {

// A file name for the temporary beside `target`, different on every call: the target's name
// (cut so that the whole stays within the usual 255-byte limit), the process id, a counter and
// a random word.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t salt = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  std::string name = target.filename().native();
  if (name.size() > 180) name.resize(180);
  const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  return target.parent_path() /
         fmt::format(".{}.{}-{}-{:016x}.tmp", name, static_cast<long>(::getpid()), n, salt ^ (n * 0x9E3779B97F4A7C15ull));
}

// Gives the open file `fd` the owner and group `owner` where the process may. Where the whole
// change is refused (only root may give a file away), the group alone is tried (a file's owner may
// give it one of their groups); a refusal leaves the file as it is, without an error.
void give_owner(int fd, const FileOwner& owner) noexcept {
  if (::fchown(fd, owner.uid, owner.gid) == 0) return;
  (void)::fchown(fd, static_cast<::uid_t>(-1), owner.gid);
}

}  // namespace

Result<BufferedFileWriter> BufferedFileWriter::create_replacing(const std::filesystem::path& target,
                                                                ReplaceSync sync,
                                                                std::optional<std::filesystem::perms> permissions,
                                                                std::optional<FileOwner> owner) {
  if (!target.has_filename()) return fail(ErrorKind::InvalidArgument, 0, target.string());
  // The umask can only take bits from the creation mode: the temporary never allows more than asked.
  const auto mode = permissions ? static_cast<::mode_t>(*permissions & std::filesystem::perms::all) : ::mode_t{0644};
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path temporary = temporary_name(target);
    int fd = -1;
    {
      // Made and recorded in one step, so that the end of writes finds it.
      WriteGate gate;
      if (!gate.open()) return fail_io(ECANCELED, target.string());
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) gate.track(temporary);
    }
    if (fd >= 0) {
      BufferedFileWriter writer(fd, target, std::move(temporary));
      writer.sync_ = sync == ReplaceSync::Sync;
      // The owner before the bits: a change of owner may clear mode bits (set-user-ID and
      // set-group-ID), and the bits set next are then still exactly the given ones.
      if (owner) give_owner(fd, *owner);
      // Given bits are set exactly, also those the umask took; a failure removes the temporary.
      if (permissions && ::fchmod(fd, mode) != 0) {
        const int error = errno;
        return fail_io(error, target.string());
      }
      return writer;
    }
    if (errno != EEXIST || attempt == 100) return fail_io(errno, target.string());
  }
}

Result<void> write_file_replacing(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                  ReplaceSync sync, std::optional<std::filesystem::perms> permissions,
                                  std::optional<FileOwner> owner) {
  auto writer = BufferedFileWriter::create_replacing(target, sync, permissions, owner);
  if (!writer) return std::unexpected(std::move(writer.error()));
  writer->write(bytes);
  return writer->finish();
}

BufferedFileWriter::BufferedFileWriter(int fd, std::filesystem::path path,
                                       std::filesystem::path temporary) noexcept
    : fd_(fd),
      path_(std::move(path)),
      temporary_(std::move(temporary)),
      buffer_(new unsigned char[WRITER_BUFFER_SIZE]) {}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      finished_(other.finished_),
      sync_(other.sync_),
      used_(std::exchange(other.used_, 0)),
      flushed_(other.flushed_),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      buffer_(std::move(other.buffer_)) {}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    finished_ = other.finished_;
    sync_ = other.sync_;
    used_ = std::exchange(other.used_, 0);
    flushed_ = other.flushed_;
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

BufferedFileWriter::~BufferedFileWriter() { discard(); }

void BufferedFileWriter::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    untrack_pending(temporary_);
  }
  temporary_.clear();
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
      // A replacing writer's data must be on disk before the rename makes it the target's.
      if (!temporary_.empty() && sync_ && error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
      if (::close(fd_) != 0 && error_ == 0) error_ = errno;
      fd_ = -1;
    } else if (error_ == 0) {
      error_ = EBADF;
    }
    if (!temporary_.empty()) {
      if (error_ == 0) {
        // Once writes have ended the temporary is gone and the target stays as it was.
        const WriteGate gate;
        if (!gate.open()) {
          error_ = ECANCELED;
        } else if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
          error_ = errno;
        }
      }
      if (error_ != 0) ::unlink(temporary_.c_str());
      untrack_pending(temporary_);
      temporary_.clear();
    }
  }
  if (error_ != 0) return fail_io(error_, path_.string());
  return {};
}

}  // namespace vantor
