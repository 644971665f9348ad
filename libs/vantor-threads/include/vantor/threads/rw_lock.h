#pragma once
// A reader-writer lock that never blocks a read behind a waiting writer while other reads are
// held, and a value guarded by it.
//
// The asset tables rely on this: a thread holding a read lock may take another read lock of the
// same table (itself, or through a pool thread it waits for) while a writer waits; a lock that
// queued the nested read behind the writer would deadlock. std::shared_mutex promises nothing
// here, so this is a POSIX rwlock of the reader-preferring kind, set explicitly.
//
// Limits: a writer can wait as long as reads keep overlapping. A thread must not take the write
// lock while it holds a read lock of the same lock, nor lock twice for writing. Misuse and
// failures of the underlying lock end the program.

#include <pthread.h>

#include <utility>

namespace vantor::threads {

// The lock itself; meets the standard SharedMutex requirements (lock, lock_shared, ...).
class RawRwLock {
 public:
  RawRwLock();
  ~RawRwLock();
  RawRwLock(const RawRwLock&) = delete;
  RawRwLock& operator=(const RawRwLock&) = delete;

  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  pthread_rwlock_t lock_;
};

template <class T>
class RwLock;

// Shared access to the value of an RwLock for as long as the guard lives.
template <class T>
class ReadGuard {
 public:
  ReadGuard(ReadGuard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
  ReadGuard& operator=(ReadGuard&&) = delete;
  ReadGuard(const ReadGuard&) = delete;
  ~ReadGuard() {
    if (owner_) owner_->lock_.unlock_shared();
  }

  const T& operator*() const { return owner_->value_; }
  const T* operator->() const { return &owner_->value_; }

 private:
  friend class RwLock<T>;
  explicit ReadGuard(const RwLock<T>& owner) : owner_(&owner) { owner_->lock_.lock_shared(); }
  const RwLock<T>* owner_;
};

// Exclusive access to the value of an RwLock for as long as the guard lives.
template <class T>
class WriteGuard {
 public:
  WriteGuard(WriteGuard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
  WriteGuard& operator=(WriteGuard&&) = delete;
  WriteGuard(const WriteGuard&) = delete;
  ~WriteGuard() {
    if (owner_) owner_->lock_.unlock();
  }

  T& operator*() const { return owner_->value_; }
  T* operator->() const { return &owner_->value_; }

 private:
  friend class RwLock<T>;
  explicit WriteGuard(RwLock<T>& owner) : owner_(&owner) { owner_->lock_.lock(); }
  RwLock<T>* owner_;
};

// A value of type T behind a RawRwLock: read() and write() lock and return a guard.
template <class T>
class RwLock {
 public:
  template <class... Args>
  explicit RwLock(Args&&... args) : value_(std::forward<Args>(args)...) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  // Waits for shared access; never waits behind a queued writer while reads are held.
  ReadGuard<T> read() const { return ReadGuard<T>(*this); }
  // Waits for exclusive access.
  WriteGuard<T> write() { return WriteGuard<T>(*this); }

 private:
  friend class ReadGuard<T>;
  friend class WriteGuard<T>;
  mutable RawRwLock lock_;
  T value_;
};

}  // namespace vantor::threads
