#pragma once
// Test support: file-system failures that a test's own folder cannot otherwise produce, made by
// replacing the C library's link() and rename() in the test program (file_system_faults.cpp).
// std::filesystem::create_hard_link and rename call these through the dynamic linker, so a
// test sees the library's handling of a file system without hard links, or of a rename that
// fails, without a special mount.
//
// Limits: one `FileSystemFaults` at a time, and it applies to every thread. Calls that do not
// match it (other paths, and every call while none lives) go to the C library unchanged.

#include <filesystem>

namespace duskreaver::testing {

class FileSystemFaults {
 public:
  // While this lives: with `refuse_links`, link() of a file inside `folder` fails with EPERM,
  // as on FAT file systems. With `unreturnable` set, the file that is at that path now cannot
  // be renamed onto that path again (EIO) once it has left it (moved, or replaced with a link
  // kept elsewhere).
  FileSystemFaults(const std::filesystem::path& folder, bool refuse_links,
                   const std::filesystem::path& unreturnable = {});
  ~FileSystemFaults();
  FileSystemFaults(const FileSystemFaults&) = delete;
  FileSystemFaults& operator=(const FileSystemFaults&) = delete;

  // How many link() calls and how many renames back were refused while this lives: a test that
  // means to reach a fallback checks that its fault was in fact met.
  int refused_links() const;
  int refused_returns() const;
};

}  // namespace duskreaver::testing
