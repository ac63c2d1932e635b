/*
 * Builds a lock in two layers: LockImpl reports pthread errors, and Lock records the owning thread
 * on top of it. Acquire and a successful Try take the mutex first and then mark the owner, while
 * Release clears the mark first and then unlocks. A failed check only writes a record and returns,
 * so callers learn of a refused acquire from the result.
 */
#include "quic/base/lock.h"

#include <cerrno>
#include <cstring>

#include "quic/base/logging.h"

namespace base {
namespace internal {

LockImpl::LockImpl() {
  pthread_mutexattr_t attributes;
  int rv = pthread_mutexattr_init(&attributes);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
  rv = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
  rv = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
  // The mutex takes its protocol and type from the attributes here, so both must be set before.
  // Destroying the attributes afterwards does not affect it.
  rv = pthread_mutex_init(&native_handle_, &attributes);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
  rv = pthread_mutexattr_destroy(&attributes);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
}

LockImpl::~LockImpl() {
  int rv = pthread_mutex_destroy(&native_handle_);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
}

bool LockImpl::Lock() {
  int rv = pthread_mutex_lock(&native_handle_);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
  return rv == 0;
}

void LockImpl::Unlock() {
  int rv = pthread_mutex_unlock(&native_handle_);
  QUIC_DCHECK_EQ(rv, 0) << ". " << std::strerror(rv);
}

bool LockImpl::Try() {
  int rv = pthread_mutex_trylock(&native_handle_);
  // EBUSY only means the lock is taken, so it yields false without a record; other errors are
  // reported.
  QUIC_DCHECK(rv == 0 || rv == EBUSY) << ". " << std::strerror(rv);
  return rv == 0;
}

}  // namespace internal

Lock::Lock() : lock_() {}

Lock::~Lock() { QUIC_DCHECK(owning_thread_ref_.is_null()); }

bool Lock::Acquire() {
  if (!lock_.Lock()) {
    // The mutex refused: this thread already holds it. Report it like the
    // owner bookkeeping would and leave the owner untouched.
    QUIC_DCHECK(owning_thread_ref_.is_null());
    return false;
  }
  CheckUnheldAndMark();
  return true;
}

void Lock::Release() {
  // Cleared while the mutex is still held: after the unlock another thread may mark itself, and a
  // late clear would wipe that mark.
  CheckHeldAndUnmark();
  lock_.Unlock();
}

bool Lock::Try() {
  bool rv = lock_.Try();
  if (rv) CheckUnheldAndMark();
  return rv;
}

void Lock::AssertAcquired() const {
  QUIC_DCHECK(owning_thread_ref_ == PlatformThread::CurrentRef());
}

void Lock::CheckHeldAndUnmark() {
  QUIC_DCHECK(owning_thread_ref_ == PlatformThread::CurrentRef());
  owning_thread_ref_ = PlatformThreadRef();
}

void Lock::CheckUnheldAndMark() {
  QUIC_DCHECK(owning_thread_ref_.is_null());
  owning_thread_ref_ = PlatformThread::CurrentRef();
}

}  // namespace base
