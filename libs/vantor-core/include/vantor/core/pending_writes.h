#pragma once
// Writes under way that the end of the process must not leave behind.
//
// Whole-file writers write to a temporary name and rename it into place; staged writers fill a
// temporary folder and then move its files into place. Until then such a temporary is pending.
// When the program ends while jobs still write (the main window closed or a signal), it calls
// `end_pending_writes` once: every pending temporary is removed, and from then on no buffered
// writer opens a file, no temporary is made and nothing is renamed into place, so no temporary
// appears afterwards and no file under a final name is left half written.
//
// Every creation of a file or temporary and every rename into place runs while holding a
// `WriteGate`, which the end waits for: each such step has either happened before the end (and
// its temporary is then known and removed) or does not happen at all. Many gates can be held at
// once; the end takes the gate alone.
//
// Limits: a gate must not be taken by a thread that already holds one. Folders that only hold
// finished files are not pending and are kept.

#include <filesystem>
#include <shared_mutex>

namespace vantor {

class WriteGate {
 public:
  // Waits while the end of writes runs; afterwards `open()` says whether writes may go on.
  WriteGate();
  WriteGate(const WriteGate&) = delete;
  WriteGate& operator=(const WriteGate&) = delete;

  // False once writes have ended: the holder must not create or rename anything.
  bool open() const noexcept;

  // Records `path` (a temporary file, or a folder removed with all it holds) as pending.
  void track(const std::filesystem::path& path);

 private:
  std::shared_lock<std::shared_mutex> lock_;
};

// Forgets the pending `path` (moved into place or removed by its writer). Needs no gate.
void untrack_pending(const std::filesystem::path& path) noexcept;

// Ends writes for the rest of the process and removes every pending temporary. Waits for the
// gates held at the moment; safe to call more than once and from any thread (not from a signal
// handler).
void end_pending_writes() noexcept;

}  // namespace vantor
