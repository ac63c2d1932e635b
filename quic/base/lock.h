// A non-recursive lock with owner bookkeeping, and its scope guard.
#ifndef QUIC_BASE_LOCK_H_
#define QUIC_BASE_LOCK_H_

#include <pthread.h>

#include "quic/base/platform_thread.h"

namespace base {
namespace internal {

// One error-checking mutex with priority inheritance: a second acquire by the
// owner is refused and reported instead of deadlocking.
class LockImpl {
 public:
  LockImpl();
  ~LockImpl();
  LockImpl(const LockImpl&) = delete;
  LockImpl& operator=(const LockImpl&) = delete;

  // False when the mutex refused the acquire (the caller must not go on as owner).
  bool Lock();
  void Unlock();
  bool Try();
  static bool PriorityInheritanceAvailable() { return true; }

 private:
  pthread_mutex_t native_handle_;
};

}  // namespace internal

class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Returns false when the acquire was refused (the calling thread already holds it).
  bool Acquire();
  void Release();
  bool Try();
  void AssertAcquired() const;

 private:
  void CheckHeldAndUnmark();
  void CheckUnheldAndMark();

  PlatformThreadRef owning_thread_ref_;
  internal::LockImpl lock_;
};

class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock), held_(lock_.Acquire()) {}
  ~AutoLock() {
    if (!held_) return;
    lock_.AssertAcquired();
    lock_.Release();
  }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  bool held() const { return held_; }

 private:
  Lock& lock_;
  bool held_;
};

}  // namespace base

#endif  // QUIC_BASE_LOCK_H_
