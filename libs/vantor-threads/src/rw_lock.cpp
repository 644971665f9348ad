#include "vantor/threads/rw_lock.h"

#include <cerrno>
#include <exception>

namespace vantor::threads {

namespace {

// A failing lock call means misuse (a second write lock on one thread, a read lock under one's
// own write lock) or exhausted resources: nothing sensible can go on.
void check(int result) {
  if (result != 0) std::terminate();
}

}  // namespace

RawRwLock::RawRwLock() {
  pthread_rwlockattr_t attr;
  check(pthread_rwlockattr_init(&attr));
  // Explicitly the reader-preferring kind: a read lock is granted while other reads are held,
  // even with a writer waiting (PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP would queue it).
  check(pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_READER_NP));
  check(pthread_rwlock_init(&lock_, &attr));
  pthread_rwlockattr_destroy(&attr);
}

RawRwLock::~RawRwLock() { pthread_rwlock_destroy(&lock_); }

void RawRwLock::lock() { check(pthread_rwlock_wrlock(&lock_)); }

bool RawRwLock::try_lock() {
  const int result = pthread_rwlock_trywrlock(&lock_);
  if (result == EBUSY) return false;
  check(result);
  return true;
}

void RawRwLock::unlock() { check(pthread_rwlock_unlock(&lock_)); }

void RawRwLock::lock_shared() { check(pthread_rwlock_rdlock(&lock_)); }

bool RawRwLock::try_lock_shared() {
  const int result = pthread_rwlock_tryrdlock(&lock_);
  if (result == EBUSY || result == EAGAIN) return false;
  check(result);
  return true;
}

void RawRwLock::unlock_shared() { check(pthread_rwlock_unlock(&lock_)); }

}  // namespace vantor::threads
