/*
 * Wraps a POSIX file descriptor for positioned reads. open records the file size once from fstat.
 * read_exact checks each request against that size before allocating, then fills the buffer with
 * pread until every byte has arrived.
 */
#include "data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace duskreaver {

ReaderResult<DataFile> DataFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ReaderError::os(errno, path.string()));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    const int e = errno;
    ::close(fd);
    return fail(ReaderError::os(e, path.string()));
  }
  // Opening a directory read-only can succeed, so directories are refused here.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(ReaderError::os(EISDIR, path.string()));
  }
  return DataFile(fd, static_cast<std::uint64_t>(st.st_size));
}

// A moved-from handle holds -1, so its descriptor is not closed twice.
DataFile::~DataFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Comparing count with size_ - offset avoids computing offset + count, which could overflow.
ReaderResult<vantor::BulkBytes> DataFile::read_exact(std::uint64_t offset,
                                                             std::uint64_t count) const {
  // The offset plus the size must lie inside the file before a byte is allocated.
  if (offset > size_ || count > size_ - offset) return fail(ReaderError::unexpected_eof(count));
  vantor::BulkBytes out;
  try {
    out = vantor::uninitialized_bulk(count);  // every byte is read into below
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(count));
  }
  std::uint64_t done = 0;
  // pread may return fewer bytes than asked; the loop resumes at offset + done and retries after
  // EINTR.
  while (done < count) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ReaderError::os(errno));
    }
    if (n == 0) return fail(ReaderError::unexpected_eof(count));  // the file shrank
    done += static_cast<std::uint64_t>(n);
  }
  return out;
}

ReaderResult<vantor::BulkBytes> DataFile::read_to_end(std::uint64_t offset) const {
  if (offset >= size_) return vantor::BulkBytes{};
  return read_exact(offset, size_ - offset);
}

ReaderResult<vantor::BulkBytes> read_whole_file(const std::filesystem::path& path) {
  auto file = DataFile::open(path);
  if (!file) return fail(std::move(file.error()));
  return file->read_to_end(0);
}

}  // namespace duskreaver
