#pragma once
// A file writer with an 8 KiB buffer, as every writer of the program uses.
//
// Errors are sticky: the first failing write is remembered, later writes do nothing, and
// `finish` (the explicit final flush and close) returns it. A writer that is destroyed without
// `finish` closes its file and drops unflushed bytes: call `finish` to learn whether the file is
// whole. Limits: one writer per thread; sizes are 64-bit.
//
// A replacing writer (`create_replacing`) never leaves its target cut short: it writes to a new
// temporary file beside the target, and only a successful `finish` (flush, fsync, close) renames
// that file over the target in one step. A failure at any point, or a writer dropped without
// `finish`, removes the temporary and leaves whatever the target held before. The rename
// replaces a symbolic link at the target rather than the file it points to; the new file gets
// the same permissions a plain writer gives (0644 less the umask), or exactly the permission bits
// the caller gives, which the temporary has from its creation on. It belongs to the process,
// or to the owner and group the caller gives, set right after its creation where the process may
// set them: root may; another process may only give a file one of its own groups. What the system
// refuses stays the process's, without an error. The sync before the rename (which keeps the new
// contents across a power loss) can be left out for files that can be made again, such as
// exports: the rename alone still never shows a reader half a file.
//
// Once the program has ended writes (`end_pending_writes`, pending_writes.h), no writer opens a
// file or renames one into place (they fail with ECANCELED), and the temporaries of replacing
// writers still under way are gone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "vantor/core/error.h"

namespace vantor {

inline constexpr std::size_t WRITER_BUFFER_SIZE = 8192;

// Whether a replacing writer syncs its temporary to disk before renaming it over the target.
enum class ReplaceSync : std::uint8_t {
  Sync,  // the new contents survive a power loss (the settings file)
  None,  // no sync, which costs milliseconds per file; for output that can be made again
};

// A file's owner and group, as numeric ids.
struct FileOwner {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

class BufferedFileWriter {
 public:
  // Creates (or truncates) `path` for writing; the error names the path.
  static Result<BufferedFileWriter> create(const std::filesystem::path& path);
  // Starts replacing `target` (created if missing): writes go to a temporary file in the same
  // folder, which `finish` renames over `target` (after a sync unless `sync` is None). With
  // `permissions` the new file has exactly those bits (of perms::all), whatever the umask; it is
  // never readable by more than they allow. With `owner` it belongs to that owner and group where
  // the process may give them (a refusal is no error). Errors name `target`.
  static Result<BufferedFileWriter> create_replacing(const std::filesystem::path& target,
                                                     ReplaceSync sync = ReplaceSync::Sync,
                                                     std::optional<std::filesystem::perms> permissions = std::nullopt,
                                                     std::optional<FileOwner> owner = std::nullopt);

  BufferedFileWriter(BufferedFileWriter&& other) noexcept;
  BufferedFileWriter& operator=(BufferedFileWriter&& other) noexcept;
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
  ~BufferedFileWriter();

  // Appends `size` bytes; on a failure the error is kept for `finish`.
  void write(const void* data, std::size_t size) {
    if (size <= WRITER_BUFFER_SIZE - used_) {
      if (size == 0) return;  // `data` may be null then (an empty array's data())
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
      return;
    }
    write_slow(data, size);
  }
  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(std::span<const std::byte> bytes) { write(bytes.data(), bytes.size()); }
  void write_u8(std::uint8_t v) { write(&v, 1); }
  // Little-endian integers and floats (the machine is little-endian; checked at compile time).
  void write_u16(std::uint16_t v) { write(&v, 2); }
  void write_u32(std::uint32_t v) { write(&v, 4); }
  void write_u64(std::uint64_t v) { write(&v, 8); }
  void write_f32(float v) { write(&v, 4); }
  void write_f64(double v) { write(&v, 8); }

  // Bytes accepted so far (written or buffered).
  std::uint64_t position() const noexcept { return flushed_ + used_; }
  // False once a write has failed.
  bool ok() const noexcept { return error_ == 0; }

  // Flushes the buffer and closes the file; returns the first failure of any write, the flush
  // or the close. A replacing writer also syncs the file to disk (unless made without) and
  // renames it over its target, or removes it on any failure. Calling it twice returns the same result.
  Result<void> finish();

 private:
  BufferedFileWriter(int fd, std::filesystem::path path, std::filesystem::path temporary = {}) noexcept;
  void write_slow(const void* data, std::size_t size);
  void discard() noexcept;  // closes the file and removes an unfinished temporary
  void flush_buffer();
  void write_all(const void* data, std::size_t size);

  int fd_ = -1;
  int error_ = 0;
  bool finished_ = false;
  bool sync_ = true;  // a replacing writer syncs before its rename
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
  std::filesystem::path path_;       // the file the caller named (the target when replacing)
  std::filesystem::path temporary_;  // the temporary being written while replacing, else empty
  std::unique_ptr<unsigned char[]> buffer_;
};

// Replaces the file at `target` with `bytes` as a replacing writer does: afterwards the file
// holds either its old contents or all of `bytes`, never a part. `permissions` and `owner` as for
// `create_replacing`.
Result<void> write_file_replacing(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                  ReplaceSync sync = ReplaceSync::Sync,
                                  std::optional<std::filesystem::perms> permissions = std::nullopt,
                                  std::optional<FileOwner> owner = std::nullopt);
inline Result<void> write_file_replacing(const std::filesystem::path& target, std::string_view text,
                                         ReplaceSync sync = ReplaceSync::Sync,
                                         std::optional<std::filesystem::perms> permissions = std::nullopt,
                                         std::optional<FileOwner> owner = std::nullopt) {
  return write_file_replacing(target, std::as_bytes(std::span(text.data(), text.size())), sync, permissions, owner);
}

}  // namespace vantor
